#pragma once

// RGBA pictures into the encoder's 4:2:0 frames: Rec.601 limited range, the inverse of the
// frame source's conversion, so a picture that makes the round trip keeps its colours. Any
// thread.

#include <cstddef>

#include "Kest/Media/KestPicture.h"
#include "Kest/Runtime/KestUnknown.h"

struct AVFrame;

namespace kest {

// Writes `picture` centred into `frame` (YUV420P, allocated, at the output size, even sides);
// where the picture does not cover the frame it is black. A picture larger than the frame is
// cut to it.
void toYuv420(const KestPicture& picture, AVFrame* frame);

}  // namespace kest
