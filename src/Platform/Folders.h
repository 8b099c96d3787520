#pragma once

#include <QString>

// The Linux places of the design's folders. Any thread.
namespace Folders {

QString home();
// "Application Support": $XDG_DATA_HOME (~/.local/share).
QString applicationSupport();
// "Caches": $XDG_CACHE_HOME (~/.cache).
QString caches();
// $XDG_CONFIG_HOME (~/.config).
QString config();
// The XDG user folders.
QString movies();
QString documents();
QString downloads();
QString desktop();
QString pictures();
QString music();

// The per-user temporary folder: <system temp>/VantrelOrvaneTool-<uid>, mode 0700, owned by the
// user. Made when missing; an existing one that is not a real folder, belongs to someone else or
// is open to group or others is refused: the answer is then empty and nothing is written there.
QString temporary();
// The same check on any folder (made with mode 0700 when missing). Answers whether it may be used.
bool ensurePrivateFolder(const QString& path);
// Tests: the folder under which temporary() lives (empty restores the system's).
void setTemporaryBase(const QString& base);

// This process's own folder inside temporary(): "<pid>-<start time>" (the start time in clock
// ticks after boot, as the kernel reports it, so a reused process id names another folder).
// Private like its parent; made when missing; empty when temporary() is refused. The first
// call in a process removes what dead tool processes left (removeLeftoverTemporaries).
// Everything the process writes to the temporary folder goes here, so that it can be removed
// as a whole when the process ends.
QString processTemporary();
// Removes this process's folder with all it holds (the process is about to end). Any thread.
void removeProcessTemporary();
// Removes the folders in temporary() whose process no longer runs: a "<pid>-<start>" name whose
// process is gone or started at another time. A running process's folder, and anything with
// another name, is left alone. Any thread; answers how many folders went.
int removeLeftoverTemporaries();
// The folder name of process `pid` ("<pid>-<start>"); empty when that process does not run.
QString processFolderName(qint64 pid);

}  // namespace Folders
