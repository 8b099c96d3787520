#include "Platform/ModalRunner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <utility>

#include "Platform/KeyboardReturn.h"
#include "Platform/MainQueue.h"

// ---- shared part -----------------------------------------------------------------------------

ModalRunner::Token ModalRunner::addRunsEndedHandler(std::function<void()> handler) {
    const Token token = nextToken_++;
    if (handler)
        runsEndedHandlers_.push_back({token, std::move(handler)});
    return token;
}

void ModalRunner::removeRunsEndedHandler(Token token) {
    std::erase_if(runsEndedHandlers_, [token](const Handler& h) { return h.token == token; });
}

void ModalRunner::performWhenNoModalRun(std::function<void()> fn) {
    if (!fn)
        return;
    held_.push_back(std::move(fn));
    if (held_.size() == 1 && !isModalRunActive())
        postRunHeld();
}

void ModalRunner::postRunHeld() {
    MainQueue::async([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock())
            runHeld();
    });
}

void ModalRunner::notifyRunsEnded() {
    if (isModalRunActive())
        return;
    // Copies: a handler may add or remove handlers.
    const std::vector<Handler> handlers = runsEndedHandlers_;
    for (const Handler& h : handlers) {
        const bool stillThere = std::any_of(runsEndedHandlers_.begin(), runsEndedHandlers_.end(),
                                            [&](const Handler& x) { return x.token == h.token; });
        if (stillThere)
            h.fn();
    }
    // Later, so that the caller of the run that ended goes on first: when it opens the next run
    // straight away, the held work waits for that one too.
    if (!held_.empty())
        postRunHeld();
}

void ModalRunner::runHeld() {
    // Held work runs one at a time; work that opens a run of its own leaves the rest held until
    // that run has ended.
    while (!held_.empty() && !isModalRunActive()) {
        std::function<void()> fn = std::move(held_.front());
        held_.erase(held_.begin());
        fn();
    }
}

namespace {

std::shared_ptr<ModalRunner>& slot() {
    static std::shared_ptr<ModalRunner> runner;
    return runner;
}

}  // namespace

ModalRunner& ModalRunner::current() {
    auto& s = slot();
    if (!s)
        s = std::make_shared<QtModalRunner>();
    return *s;
}

void ModalRunner::setCurrent(std::shared_ptr<ModalRunner> runner) {
    slot() = std::move(runner);
}

// ---- Qt runner -------------------------------------------------------------------------------

struct QtModalRunner::Entry {
    QPointer<QWidget> window;
    QEventLoop* loop = nullptr;  // null for a session, and once the run's loop has returned
    ModalSession session = 0;
    bool ended = false;
    int code = kContinueResponse;
    QMetaObject::Connection destroyed;
    // The keyboard of the window that had it when the run began, handed back when it ends.
    KeyboardReturn keyboard;
};

namespace {

void makeApplicationModal(QWidget* window) {
    if (!window->isVisible())
        window->setWindowModality(Qt::ApplicationModal);
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

QtModalRunner::~QtModalRunner() {
    if (std::exchange(holdsMainQueue_, false))
        MainQueue::release();
}

int QtModalRunner::runModalForWindow(QWidget* window) {
    if (!window)
        return kAbortResponse;
    auto entry = std::make_shared<Entry>();
    entry->window = window;
    entry->keyboard = KeyboardReturn::ofActiveWindow();
    stack_.push_back(entry);
    QEventLoop loop;
    entry->loop = &loop;
    // However the loop is left, exceptions included, the run comes off the stack and no hold of
    // the main queue outlives it.
    struct Unwind {
        QtModalRunner& runner;
        Entry& entry;
        ~Unwind() {
            QObject::disconnect(entry.destroyed);
            entry.loop = nullptr;
            runner.popEntry(&entry);
            runner.updateMainQueueHold();
        }
    };
    int code = kAbortResponse;
    {
        Unwind unwind{*this, *entry};
        updateMainQueueHold();
        // A run whose window goes away could never be ended by it.
        entry->destroyed =
            QObject::connect(window, &QObject::destroyed, &loop, [this, e = entry.get()] {
                if (!e->ended)
                    endEntry(*e, kAbortResponse);
            });
        makeApplicationModal(window);
        if (!entry->ended)
            loop.exec(QEventLoop::DialogExec);
        code = entry->ended ? entry->code : kAbortResponse;
    }
    entry->keyboard.giveBack();
    if (stack_.empty())
        notifyRunsEnded();
    return code;
}

void QtModalRunner::stopModalWithCode(int code) {
    if (stack_.empty())
        return;
    // The innermost run still running is the top one: a run opened over an ended one sits above
    // it. An ended top is still delivering its own window's late events, which must not end the
    // run beneath.
    Entry& top = *stack_.back();
    if (top.ended)
        return;
    endEntry(top, code);
}

void QtModalRunner::endEntry(Entry& entry, int code) {
    entry.ended = true;
    entry.code = code;
    updateMainQueueHold();
    if (entry.loop)
        entry.loop->exit(0);
}

void QtModalRunner::updateMainQueueHold() {
    const bool hold = !stack_.empty() && stack_.back()->ended && stack_.back()->loop;
    if (hold == holdsMainQueue_)
        return;
    holdsMainQueue_ = hold;
    if (hold)
        MainQueue::hold();
    else
        MainQueue::release();
}

QWidget* QtModalRunner::modalWindow() const {
    return stack_.empty() ? nullptr : stack_.back()->window.data();
}

ModalRunner::ModalSession QtModalRunner::beginModalSession(QWidget* window) {
    if (!window)
        return 0;
    auto entry = std::make_shared<Entry>();
    entry->window = window;
    entry->keyboard = KeyboardReturn::ofActiveWindow();
    entry->session = nextSession_++;
    stack_.push_back(entry);
    updateMainQueueHold();
    makeApplicationModal(window);
    return entry->session;
}

int QtModalRunner::runModalSession(ModalSession session) {
    auto it = std::find_if(stack_.begin(), stack_.end(),
                           [session](const auto& e) { return e->session == session; });
    if (session == 0 || it == stack_.end())
        return kAbortResponse;
    std::shared_ptr<Entry> entry = *it;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return entry->ended ? entry->code : kContinueResponse;
}

void QtModalRunner::endModalSession(ModalSession session) {
    auto it = std::find_if(stack_.begin(), stack_.end(),
                           [session](const auto& e) { return e->session == session; });
    if (session == 0 || it == stack_.end())
        return;
    std::shared_ptr<Entry> entry = *it;
    popEntry(entry.get());
    updateMainQueueHold();
    entry->keyboard.giveBack();
    if (stack_.empty())
        notifyRunsEnded();
}

void QtModalRunner::popEntry(const Entry* entry) {
    std::erase_if(stack_, [entry](const auto& e) { return e.get() == entry; });
}
