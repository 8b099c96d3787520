#include "Kest/KestTimelineFacets.h"

#include "Kest/KestLightRoomProcessor.h"
#include "Kest/KestMarkBook.h"
#include "Kest/KestPreRenderTask.h"
#include "Kest/KestRepair.h"

namespace kest {

IUnknown* makeMarkBookFacet(std::shared_ptr<KestTimelineState> state) {
    return static_cast<IKestMarkBook*>(new KestMarkBook(std::move(state)));
}
IUnknown* makeRepairFacet(std::shared_ptr<KestTimelineState> state) {
    return static_cast<IKestRepair*>(new KestRepair(std::move(state)));
}
IUnknown* makeLightRoomFacet(std::shared_ptr<KestTimelineState> state) {
    return static_cast<IKestLightRoomProcessor*>(new KestLightRoomProcessor(std::move(state)));
}
IUnknown* makeTaskFacet(std::shared_ptr<KestTimelineState> state) {
    return static_cast<IKestTask*>(new KestPreRenderTask(std::move(state)));
}

}  // namespace kest
