#include "Platform/MainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <deque>
#include <mutex>
#include <utility>

namespace {

class MainQueueState {
  public:
    // At exit: the jobs left are let go here, outside the lock. Letting one go may end an object
    // whose thread still queues work (a player holding its engine thread); such work is dropped,
    // as it would otherwise go into a queue that no longer exists.
    ~MainQueueState() {
        std::deque<std::function<void()>> left;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
            left.swap(jobs_);
        }
        left.clear();
    }

    void push(std::function<void()> fn) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!closed_) {
                jobs_.push_back(std::move(fn));
                fn = nullptr;
            }
        }
        if (fn)
            return;  // closed: `fn` goes here, outside the lock (its captures may queue again)
        post();
    }

    // One posted call per job; each call runs the oldest job, so order holds even when a job
    // opens a nested event loop that delivers the following calls.
    void post() {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app, [this] { runPosted(); }, Qt::QueuedConnection);
        }
    }

    bool runOne() {
        std::function<void()> job;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (jobs_.empty())
                return false;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
        return true;
    }

    void hold() { ++holds_; }

    void release() {
        if (holds_ == 0 || --holds_ > 0)
            return;
        // The calls that came while held are owed to the jobs still queued.
        for (int owed = std::exchange(owed_, 0); owed > 0; --owed)
            post();
    }

  private:
    void runPosted() {
        if (holds_ > 0) {
            ++owed_;
            return;
        }
        runOne();
    }

    std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;
    bool closed_ = false;  // guarded by mutex_: let go at exit
    // Main thread only.
    int holds_ = 0;
    int owed_ = 0;
};

MainQueueState& state() {
    static MainQueueState s;
    return s;
}

}  // namespace

void MainQueue::async(std::function<void()> fn) {
    if (fn)
        state().push(std::move(fn));
}

void MainQueue::drain() {
    while (state().runOne()) {
    }
}

void MainQueue::hold() {
    state().hold();
}

void MainQueue::release() {
    state().release();
}

bool MainQueue::isMainThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
