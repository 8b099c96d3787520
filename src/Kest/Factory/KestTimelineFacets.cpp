/*
 * Builds each timeline facet as a new engine object that holds a copy of the timeline's shared
 * state. Each object is cast to its own interface before it is returned as IUnknown, so the caller
 * gets that interface's base pointer.
 */
#include "Kest/Factory/KestTimelineFacets.h"

#include "Kest/Edit/KestLightRoomProcessor.h"
#include "Kest/Edit/KestMarkBook.h"
#include "Kest/Edit/KestRepair.h"
#include "Kest/Playback/KestPreRenderTask.h"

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
