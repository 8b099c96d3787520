/*
 * Helpers for the link tests: fast timings, a socket pair, a wait that pumps the main queue, and
 * recorders for calls, notifications and log lines. RecordingTarget and NotificationCounter can be
 * written from link threads while the test thread reads them, hence the mutex and the atomic.
 * LogCapture keeps its lines in process-wide statics, so they persist across captures until
 * clear() is called.
 */
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/NotificationCenter.h"
#include "Process/LinkTimings.h"
#include "Process/RMIProtocol.h"
#include "support/HangGuard.h"

// Small fixtures shared by the link tests.
namespace linktest {

// Timings that let every time-out pass in milliseconds.
inline LinkTimings shortTimings() {
    // Pauses and polls are 1 to 10 ms, while send and heartbeat time-outs are 2000 ms, so many 10
    // ms heartbeat pauses fit inside one heartbeat time-out.
    LinkTimings t;
    t.threadStartPause = LinkTimings::Ms(1);
    t.sendIdlePoll = LinkTimings::Ms(5);
    t.enqueueRetryPause = LinkTimings::Ms(1);
    t.receiveTimeout = LinkTimings::Ms(50);
    t.sendTimeout = LinkTimings::Ms(2000);
    t.heartbeatTimeout = LinkTimings::Ms(2000);
    t.heartbeatPause = LinkTimings::Ms(10);
    return t;
}

// A connected pair of local stream sockets, closed at scope exit unless released.
struct SocketPair {
    int a = -1;
    int b = -1;
    SocketPair() {
        int fds[2];
        // If socketpair fails, both descriptors stay -1, nothing is closed, and callers must check
        // before use.
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
            a = fds[0];
            b = fds[1];
        }
    }
    ~SocketPair() {
        if (a >= 0)
            ::close(a);
        if (b >= 0)
            ::close(b);
    }
    // Ownership of a passes to the caller, who must close it; b is still closed by the destructor.
    int releaseA() { return std::exchange(a, -1); }
};

// Polls `done` while delivering the main queue, for up to `timeout`. Waits for events, never for
// a time-out.
inline bool waitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = kHangGuard) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Each pass delivers events posted to this thread; the 1 ms sleep keeps the loop from
        // spinning.
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Records the calls a connection performs.
class RecordingTarget : public RMITarget {
  public:
    // Only a reference to the protocol is kept, so the protocol must outlive the target.
    explicit RecordingTarget(const RMIProtocol& protocol) : protocol_(protocol) {}
    const RMIProtocol& implementedProtocol() const override { return protocol_; }
    void performCall(const RMICall& call) override {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(call);
    }
    std::vector<RMICall> calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    int count(const QString& selector) const {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        // The comparison adds 1 for each matching selector and 0 otherwise.
        for (const RMICall& c : calls_)
            n += c.selector == selector;
        return n;
    }

  private:
    const RMIProtocol& protocol_;
    mutable std::mutex mutex_;
    std::vector<RMICall> calls_;
};

// Counts the posts of one notification from one sender.
class NotificationCounter {
  public:
    // The callback captures this, so the counter must stay alive until its destructor removes the
    // observer.
    NotificationCounter(const QString& name, const void* sender) {
        token_ = NotificationCenter::defaultCenter().addObserver(
            this, name, sender, [this](const Notification&) { ++count_; });
    }
    ~NotificationCounter() { NotificationCenter::defaultCenter().removeObserver(token_); }
    int count() const { return count_.load(); }

  private:
    NotificationCenter::Token token_ = 0;
    std::atomic<int> count_{0};
};

// Collects the log lines written while it exists.
class LogCapture {
  public:
    // The handler applies to the whole process and does not pass messages on to the previous one;
    // captures must end in the reverse order of creation, or a stale handler is restored.
    LogCapture() { previous_ = qInstallMessageHandler(&LogCapture::handler); }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    static bool contains(const QString& text) {
        std::lock_guard<std::mutex> lock(mutex());
        for (const QString& line : lines()) {
            if (line.contains(text))
                return true;
        }
        return false;
    }
    static void clear() {
        std::lock_guard<std::mutex> lock(mutex());
        lines().clear();
    }

  private:
    // Messages can arrive from any thread, so the shared list is only touched under the mutex.
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message) {
        std::lock_guard<std::mutex> lock(mutex());
        lines() << message;
    }
    // Function-local statics give one mutex and one list for the whole process, created on first
    // use.
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static QStringList& lines() {
        static QStringList l;
        return l;
    }
    QtMessageHandler previous_ = nullptr;
};

}  // namespace linktest
