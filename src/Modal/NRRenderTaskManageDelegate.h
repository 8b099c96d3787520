#pragma once

// Receives a clip's pre-render progress and end. Both methods are optional (default: nothing).
// The manager receives them from its task objects on the engine thread; the manager's own
// delegate (the main window) receives them on the main thread.

#include <memory>

class NRMediaObject;

class NRRenderTaskManageDelegate {
  public:
    virtual ~NRRenderTaskManageDelegate() = default;
    // The clip's task progress, the engine's value (0 .. 100) unchanged.
    virtual void NRRenderObject(const std::shared_ptr<NRMediaObject>& /*object*/,
                                double /*taskProgressChanged*/) {}
    virtual void NRRenderObjectTaskFinished(const std::shared_ptr<NRMediaObject>& /*object*/) {}
};
