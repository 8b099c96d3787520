#include "Kest/KestTimelineFacets.h"

#include "Kest/KestPreRenderTask.h"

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
IUnknown* makeTaskFacet(std::shared_ptr<KestTimelineState> state) {
    return static_cast<IKestTask*>(new KestPreRenderTask(std::move(state)));
}

}  // namespace kest
