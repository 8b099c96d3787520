#pragma once

// Rendered pictures into the encoder's 4:2:0 frames at the output size, centred with black bars
// where they do not cover it. RGBA pictures are converted with Rec.601 limited range, the
// inverse of the frame source's conversion, so a picture that makes the round trip keeps its
// colours; 4:2:0 frames (already limited range) are placed as they are, or shared without a
// copy when they fill the output. Any thread.

#include <cstddef>

#include "Kest/Media/KestFFmpeg.h"
#include "Kest/Media/KestPicture.h"
#include "Kest/Media/KestVideoFrame.h"
#include "Kest/Runtime/KestUnknown.h"

namespace kest {

// Writes `picture` centred into `frame` (YUV420P, allocated, at the output size, even sides);
// where the picture does not cover the frame it is black. A picture larger than the frame is
// cut to it.
void toYuv420(const KestPicture& picture, AVFrame* frame);

// The same for a Yuv420p `picture`: its planes copied centred into `frame`, black around them.
void placeYuv420(const KestVideoFrame& picture, AVFrame* frame);

// A read-only YUV420P frame showing `picture`'s planes without a copy; it keeps `picture` alive
// while it or a reference to it exists. Null when `picture` is not Yuv420p.
FramePtr frameSharing(const KestVideoFramePtr& picture);

}  // namespace kest
