#pragma once

// A timeline's pre-render task (IKestTask): makes what smooth playback at the render size needs.
//  - The preview copy (KestPreviewCopy.h): every source frame at the render picture size
//    (KestTimelineState::renderPictureSize), all-intra, in a file of the engine's temporary
//    folder (kKestDirectory_Temporary, else the system's). It is handed to the timeline state
//    when finished; the player's renderer reads it from then on while its size is the render
//    picture size.
//  - With stabilisation on, the motion analysis (KestMotionDetector.h), stored in the state's
//    effect settings; made in the same pass, from frames at the detector's analysis size (a
//    second reader of the clip unless the copy's size is that size).
// GetState answers 0 when both are current for the render size and settings now in the state;
// a change of the render size, or stabilisation switched on without an analysis, makes it
// answer non-zero again (the next Start makes what is missing).
//
// Reports: Progress 0..100 in whole percents as frames are done, then Finished; Stopped, Paused,
// Failed as IKestTaskDelegate.h says. Stop and Pause return after the work has ended and its
// last report was sent; nothing is sent after they return. A stopped, paused or failed copy
// starts again from its first frame on the next Start (the analysis too); the unfinished file is
// removed. A failure (Failed with its enumTaskFailure) changes nothing else of the state; a write
// past the file-size limit fails like a full disk (SIGXFSZ is ignored). Discard also drops a
// finished copy from the state (its file goes with its last reader); the motion analysis stays,
// being part of the effect settings.
//
// Thread contract: operations on the main thread; GetState any thread; reports on the task's own
// thread.

#include <cstdint>
#include <memory>

#include "Kest/Edit/KestTimelineState.h"
#include "Kest/Runtime/IKestTask.h"
#include "Kest/Runtime/KestObject.h"

namespace kest {

class KestPreRenderTask final : public KestObject<IKestTask> {
  public:
    explicit KestPreRenderTask(std::shared_ptr<KestTimelineState> state);

    HRESULT SetTaskDelegate(uint32_t id, IKestTaskDelegate* delegate, void* context) override;
    uint32_t GetTaskID() override;
    HRESULT Start() override;
    HRESULT Pause() override;
    HRESULT Stop() override;
    int32_t GetState() override;
    HRESULT Discard() override;

    struct Core;

  private:
    ~KestPreRenderTask() override;
    std::shared_ptr<Core> core_;
};

}  // namespace kest
