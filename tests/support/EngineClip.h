// A generated clip opened over the real engine, as the panels' engine tests use it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "support/FrameCodedClip.h"

class NRTimelineObject;

namespace engineclip {

// A fresh object factory and the clip object over a clip made with `options`; null when either
// could not be made.
std::shared_ptr<NRTimelineObject> open(const FrameCodedClip::Options& options);

// The pixels of source frame 0 as the clip renders it now; empty when it does not render.
std::vector<uint8_t> renderedPixels(NRTimelineObject& clip);

}  // namespace engineclip
