#pragma once

// Makers of a timeline's facets. Each answers a new object carrying one reference, sharing the
// timeline's state, or null when the engine has no such facet.

#include <memory>

#include "Kest/Edit/KestTimelineState.h"
#include "Kest/Runtime/KestUnknown.h"

namespace kest {

IUnknown* makeMarkBookFacet(std::shared_ptr<KestTimelineState> state);
IUnknown* makeRepairFacet(std::shared_ptr<KestTimelineState> state);
IUnknown* makeLightRoomFacet(std::shared_ptr<KestTimelineState> state);
IUnknown* makeTaskFacet(std::shared_ptr<KestTimelineState> state);

}  // namespace kest
