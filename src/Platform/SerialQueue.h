#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// A background queue that runs its jobs one after another on its own thread. The queue is
// unbounded: its users (imports, engine set-up) add a handful of jobs at a time.
class SerialQueue {
  public:
    explicit SerialQueue(std::string label = {});
    // Runs the jobs already queued, then joins the thread.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Any thread.
    void async(std::function<void()> fn);
    // Any thread but the queue's own. Blocks until every job queued before this call has run.
    void waitUntilIdle();
    // Any thread. Whether the caller runs on this queue.
    bool isCurrent() const;
    const std::string& label() const { return label_; }

  private:
    void run();

    std::string label_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
