#include "Platform/ModalRunner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <utility>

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
    QEventLoop* loop = nullptr;  // null for a session
    ModalSession session = 0;
    bool ended = false;
    int code = kContinueResponse;
    QMetaObject::Connection destroyed;
    // Ended while its loop still runs: the main queue is held until the loop has returned.
    bool holdsMainQueue = false;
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

int QtModalRunner::runModalForWindow(QWidget* window) {
    if (!window)
        return kAbortResponse;
    auto entry = std::make_shared<Entry>();
    entry->window = window;
    stack_.push_back(entry);
    QEventLoop loop;
    entry->loop = &loop;
    // A run whose window goes away could never be ended by it.
    entry->destroyed = QObject::connect(window, &QObject::destroyed, &loop, [e = entry.get()] {
        if (!e->ended)
            endEntry(*e, kAbortResponse);
    });
    makeApplicationModal(window);
    if (!entry->ended)
        loop.exec(QEventLoop::DialogExec);
    QObject::disconnect(entry->destroyed);
    entry->loop = nullptr;
    if (std::exchange(entry->holdsMainQueue, false))
        MainQueue::release();
    const int code = entry->ended ? entry->code : kAbortResponse;
    popEntry(entry.get());
    if (stack_.empty())
        notifyRunsEnded();
    return code;
}

void QtModalRunner::stopModalWithCode(int code) {
    if (stack_.empty())
        return;
    Entry& top = *stack_.back();
    if (top.ended)
        return;
    endEntry(top, code);
}

void QtModalRunner::endEntry(Entry& entry, int code) {
    entry.ended = true;
    entry.code = code;
    if (!entry.loop)
        return;
    // Its loop returns only after the rest of the current batch of events: the main queue's work
    // waits for the run beneath, as none of it belongs to this run any more.
    if (!entry.holdsMainQueue) {
        entry.holdsMainQueue = true;
        MainQueue::hold();
    }
    entry.loop->exit(0);
}

QWidget* QtModalRunner::modalWindow() const {
    return stack_.empty() ? nullptr : stack_.back()->window.data();
}

ModalRunner::ModalSession QtModalRunner::beginModalSession(QWidget* window) {
    if (!window)
        return 0;
    auto entry = std::make_shared<Entry>();
    entry->window = window;
    entry->session = nextSession_++;
    stack_.push_back(entry);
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
    if (stack_.empty())
        notifyRunsEnded();
}

void QtModalRunner::popEntry(const Entry* entry) {
    std::erase_if(stack_, [entry](const auto& e) { return e.get() == entry; });
}
