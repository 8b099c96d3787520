#include "Platform/MainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <deque>
#include <mutex>

namespace {

class MainQueueState {
  public:
    void push(std::function<void()> fn) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(std::move(fn));
        }
        if (QCoreApplication* app = QCoreApplication::instance()) {
            // One posted call per job; each call runs the oldest job, so order holds even when
            // a job opens a nested event loop that delivers the following calls.
            QMetaObject::invokeMethod(
                app, [this] { runOne(); }, Qt::QueuedConnection);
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

  private:
    std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;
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

bool MainQueue::isMainThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
