#pragma once

// Receives a clip's pre-render progress, end and failure. Every method is optional (default:
// nothing). The manager receives them from its task objects on the engine thread; the manager's
// own delegate (the main window) receives them on the main thread.

#include <memory>

class NRMediaObject;

// Why a pre-render failed.
enum class NRRenderTaskFailure {
    Unknown,
    WriteFailed,      // the preview file could not be written (disk full, file-size limit)
    UnreadableFrame,  // the clip or one of its frames could not be read
};

class NRRenderTaskManageDelegate {
  public:
    virtual ~NRRenderTaskManageDelegate() = default;
    // The clip's task progress, the engine's value (0 .. 100) unchanged.
    virtual void NRRenderObject(const std::shared_ptr<NRMediaObject>& /*object*/,
                                double /*taskProgressChanged*/) {}
    virtual void NRRenderObjectTaskFinished(const std::shared_ptr<NRMediaObject>& /*object*/) {}
    // The task could not go on; it has ended, and its next start begins again.
    virtual void NRRenderObjectTaskFailed(const std::shared_ptr<NRMediaObject>& /*object*/,
                                          NRRenderTaskFailure /*reason*/) {}
};
