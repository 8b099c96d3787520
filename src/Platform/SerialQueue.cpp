/*
 * Runs queued jobs in order on one worker thread. async appends under the mutex and wakes the
 * worker, which takes one job at a time and runs it unlocked. busy_ marks the running job, so
 * waitUntilIdle returns only with an empty deque and nothing running. After stopping_ is set, the
 * worker still drains every queued job before it exits.
 */
#include "Platform/SerialQueue.h"

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {
    // thread_ is the last member declared, so every other member is initialised before run starts.
    thread_ = std::thread([this] { run(); });
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void SerialQueue::async(std::function<void()> fn) {
    if (!fn)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(fn));
    }
    wake_.notify_one();
}

void SerialQueue::waitUntilIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

bool SerialQueue::isCurrent() const {
    return std::this_thread::get_id() == thread_.get_id();
}

void SerialQueue::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty())
            break;  // stopping, nothing left
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        // Unlocked while the job runs, so a job may call async without deadlocking.
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        if (jobs_.empty())
            idle_.notify_all();
    }
    idle_.notify_all();
}
