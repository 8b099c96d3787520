#pragma once

#include <string>

// The files the engine writes for the user. Any thread.
//
// Unfinished files (an export's output under its temporary name): a process that ends at once
// runs no destructor and joins no thread, so it removes them through removeUnfinishedFiles(), or
// a half-written movie would stay beside the user's files.
//
// A write past the process's file-size limit (RLIMIT_FSIZE) would raise SIGXFSZ, whose default
// ends the process: making an unfinished file sets it to be ignored, so the write fails with EFBIG
// and the export reports a failure like a full disk. The pre-render's preview copy does the same.
namespace kest {

// Sets SIGXFSZ to be ignored, so a write past the file-size limit fails with EFBIG.
void ignoreFileSizeSignal();

// Makes a new empty file from the mkstemp `pattern` (ending in "XXXXXX") with the mode a newly
// made file has (0666 less the umask), and keeps it as unfinished; sets SIGXFSZ to be ignored.
// Answers its path; empty with errno set when it cannot be made.
std::string makeUnfinishedFile(const std::string& pattern);
// The file was renamed into place or removed by its writer: it is no longer kept.
void forgetUnfinishedFile(const std::string& path);
// Removes every unfinished file (a writer still holding one open goes on into a removed file) and
// forgets them. Answers how many were removed.
int removeUnfinishedFiles();

}  // namespace kest
