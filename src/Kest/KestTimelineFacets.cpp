/*
 * Each of the four facet factories ignores the timeline state it is given and returns null.
 */
#include "Kest/KestTimelineFacets.h"

namespace kest {

IUnknown* makeMarkBookFacet(std::shared_ptr<KestTimelineState>) {
    return nullptr;
}
IUnknown* makeRepairFacet(std::shared_ptr<KestTimelineState>) {
    return nullptr;
}
IUnknown* makeLightRoomFacet(std::shared_ptr<KestTimelineState>) {
    return nullptr;
}
IUnknown* makeTaskFacet(std::shared_ptr<KestTimelineState>) {
    return nullptr;
}

}  // namespace kest
