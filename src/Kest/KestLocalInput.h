#pragma once

// Opening a local file with libavformat, for the engine's probe and readers only.

#include <string>

#include "Kest/KestFFmpeg.h"

namespace kest {

// Opens the absolute path of a regular file (checked by KestMediaProbe::localFilePath) with the
// "file" protocol only and a list of container formats that read nothing but the file itself
// (no playlists, concatenation or image sequences). Null on failure, with a log line.
FormatContextPtr openLocalInput(const std::string& absolutePath);

// Frame index of a presentation time stamp (see KestMediaProbe.h for the rule).
int64_t frameIndexOfPts(int64_t pts, int64_t startPts, AVRational timeBase, AVRational frameRate);
// Presentation time stamp of frame `index`, the inverse of frameIndexOfPts.
int64_t ptsOfFrameIndex(int64_t index, int64_t startPts, AVRational timeBase, AVRational frameRate);

}  // namespace kest
