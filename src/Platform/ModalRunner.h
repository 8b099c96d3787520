#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Application-modal runs. A run shows its window application-modal and blocks its caller in a
// nested event loop until the innermost run is stopped; posted events and MainQueue work keep
// being delivered meanwhile. A modal session (begin, run once, end) makes a window modal without
// blocking. Stop, abort and any other code end the innermost run or session only.
//
// The process has one instance (the Qt one unless tests replace it). Main thread only.
class ModalRunner {
  public:
    // The platform's responses: OK stops a run, Cancel and the close button abort it, and a
    // session that has not been stopped answers "continue".
    static constexpr int kStopResponse = -1000;
    static constexpr int kAbortResponse = -1001;
    static constexpr int kContinueResponse = -1002;

    // Identifies a modal session; 0 is no session.
    using ModalSession = std::uint64_t;
    using Token = std::uint64_t;

    virtual ~ModalRunner() = default;

    // Shows `window` application-modal and returns the code its run was ended with. A window
    // already shown keeps its modality (a sheet run modally stays a sheet). The window stays
    // shown afterwards (its owner orders it out). A null window answers kAbortResponse at
    // once; a window destroyed during its run ends the run with kAbortResponse.
    virtual int runModalForWindow(QWidget* window) = 0;
    // Ends the innermost run or session with `code`; nothing happens when none is active.
    virtual void stopModalWithCode(int code) = 0;
    void stopModal() { stopModalWithCode(kStopResponse); }
    void abortModal() { stopModalWithCode(kAbortResponse); }

    // Whether a run or a session is active, and the innermost one's window (null when none).
    virtual bool isModalRunActive() const = 0;
    virtual QWidget* modalWindow() const = 0;

    // A session for `window`: shows it application-modal and returns at once (0 for a null
    // window). runModalSession handles pending events once and answers kContinueResponse until
    // the session has been stopped, then the code it was stopped with. endModalSession ends it
    // (an unknown or 0 session does nothing); the window stays shown.
    virtual ModalSession beginModalSession(QWidget* window) = 0;
    virtual int runModalSession(ModalSession session) = 0;
    virtual void endModalSession(ModalSession session) = 0;

    // Called every time the outermost run or session ends (no run or session is left), in the
    // order added, before the run's caller goes on. Handlers may add or remove handlers.
    Token addRunsEndedHandler(std::function<void()> handler);
    void removeRunsEndedHandler(Token token);
    // Runs `fn` on the main queue when no run is active there, else holds it until the outermost
    // run has ended and its caller has gone on without opening another; held functions keep
    // their order.
    void performWhenNoModalRun(std::function<void()> fn);

    // The process's instance; setCurrent(nullptr) restores the Qt one.
    static ModalRunner& current();
    static void setCurrent(std::shared_ptr<ModalRunner> runner);

  protected:
    // Implementations call this when their last run or session has ended.
    void notifyRunsEnded();

  private:
    void runHeld();
    void postRunHeld();

    struct Handler {
        Token token;
        std::function<void()> fn;
    };
    std::vector<Handler> runsEndedHandlers_;
    std::vector<std::function<void()>> held_;
    Token nextToken_ = 1;
    // Queued work checks it, so that a replaced runner is never reached.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The Qt implementation: nested QEventLoops, one per run.
//
// An ended run's loop still delivers the rest of its batch of posted events before it returns.
// While the innermost entry is such a run, the main queue is held, so that work queued behind
// its end (a stop or a report meant for the run beneath) waits for the run beneath. A run or
// session opened on top of it (an alert shown right after a window's run has ended) is running,
// so the main queue's work reaches it as it reaches any running run, and a stop ends it.
class QtModalRunner final : public ModalRunner {
  public:
    ~QtModalRunner() override;
    int runModalForWindow(QWidget* window) override;
    void stopModalWithCode(int code) override;
    bool isModalRunActive() const override { return !stack_.empty(); }
    QWidget* modalWindow() const override;
    ModalSession beginModalSession(QWidget* window) override;
    int runModalSession(ModalSession session) override;
    void endModalSession(ModalSession session) override;

  private:
    struct Entry;
    void popEntry(const Entry* entry);
    // Marks the run ended with `code` and ends its loop, if it has one.
    void endEntry(Entry& entry, int code);
    // Holds the main queue exactly while the innermost entry is an ended run whose loop has not
    // returned yet; called after every change of the stack or of an entry.
    void updateMainQueueHold();

    std::vector<std::shared_ptr<Entry>> stack_;
    ModalSession nextSession_ = 1;
    bool holdsMainQueue_ = false;
};
