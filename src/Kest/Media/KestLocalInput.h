#pragma once

// Opening a local file with libavformat, for the engine's probe and readers only.

#include <functional>
#include <string>
#include <string_view>

#include "Kest/Media/KestFFmpeg.h"

namespace kest {

// Opens the absolute path of a regular file (checked by KestMediaProbe::localFilePath) with the
// "file" protocol only and a list of container formats that read nothing but the file itself
// (no playlists, concatenation or image sequences). Null on failure, with a log line.
FormatContextPtr openLocalInput(const std::string& absolutePath);

// A local file reduced to one video stream, with its decoder open. Both null on failure.
struct VideoInput {
    FormatContextPtr fmt;
    CodecContextPtr dec;  // pkt_timebase is the stream's time base
};

// Opens `absolutePath` (as openLocalInput), discards every stream but `videoStream` and opens
// a decoder for it. `configure` sets the caller's threading and skip options before the decoder
// opens. A decoder that will not open is logged as "Kest: <logPrefix>cannot open the video
// decoder: ...".
VideoInput openVideoInput(const std::string& absolutePath, int videoStream,
                          const std::function<void(AVCodecContext&)>& configure,
                          std::string_view logPrefix);

// Frame index of a presentation time stamp (see KestMediaProbe.h for the rule).
int64_t frameIndexOfPts(int64_t pts, int64_t startPts, AVRational timeBase, AVRational frameRate);
// Presentation time stamp of frame `index`, the inverse of frameIndexOfPts.
int64_t ptsOfFrameIndex(int64_t index, int64_t startPts, AVRational timeBase, AVRational frameRate);

}  // namespace kest
