#pragma once

// A client's callback and its context, as the player holds them. The callback is called with no
// lock held, so it may call back into its owner, also to replace or clear itself. set() returns
// only when no call is in progress on another thread, so a context that was just replaced or
// cleared is no longer used; a call on the setting thread itself (a callback replacing itself)
// is not waited for.
//
// Thread contract: any thread. `Fn` is a function pointer whose first parameter is the context.

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kest {

template <typename Fn>
class KestCallbackSlot {
  public:
    void set(Fn fn, void* context) {
        const std::thread::id self = std::this_thread::get_id();
        std::unique_lock<std::mutex> lock(mutex_);
        fn_ = fn;
        context_ = context;
        idle_.wait(lock, [&] {
            return std::all_of(running_.begin(), running_.end(),
                               [&](std::thread::id id) { return id == self; });
        });
    }

    // Calls the callback, when one is set; answers whether it did.
    template <typename... Args>
    bool call(Args&&... args) {
        const std::thread::id self = std::this_thread::get_id();
        std::unique_lock<std::mutex> lock(mutex_);
        if (!fn_)
            return false;
        const Fn fn = fn_;
        void* const context = context_;
        running_.push_back(self);
        lock.unlock();
        fn(context, std::forward<Args>(args)...);
        lock.lock();
        running_.erase(std::find(running_.begin(), running_.end(), self));
        idle_.notify_all();
        return true;
    }

  private:
    std::mutex mutex_;
    std::condition_variable idle_;
    Fn fn_ = nullptr;                       // guarded by mutex_
    void* context_ = nullptr;               // guarded by mutex_
    std::vector<std::thread::id> running_;  // guarded by mutex_; one entry per call in progress
};

}  // namespace kest
