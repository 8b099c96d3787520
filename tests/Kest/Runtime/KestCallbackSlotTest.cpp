/*
 * Tests for KestCallbackSlot, which holds one function pointer with its context. call() invokes
 * that pair and returns whether one was set, and set() replaces or clears it. The tests fix two
 * rules. A callback may clear its own slot while it runs without deadlocking. set(nullptr,
 * nullptr) from another thread returns only after a call already in progress has finished.
 */
#include "Kest/Runtime/KestCallbackSlot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using Fn = int32_t (*)(void* context, int value);
using Slot = kest::KestCallbackSlot<Fn>;

struct Counter {
    Slot* slot = nullptr;
    int calls = 0;
    int last = 0;
    // A plain function with a void* context, matching Fn, so a Counter can be handed to the slot
    // as the context.
    static int32_t count(void* context, int value) {
        auto* self = static_cast<Counter*>(context);
        ++self->calls;
        self->last = value;
        return 0;
    }
    static int32_t clearItself(void* context, int value) {
        count(context, value);
        // slot must point at the slot that is calling; the Counter is built with it for this
        // reason.
        static_cast<Counter*>(context)->slot->set(nullptr, nullptr);  // must not deadlock
        return 0;
    }
};

}  // namespace

TEST(KestCallbackSlot, ACallbackMayReplaceItselfDuringItsCall) {
    Slot slot;
    Counter counter{&slot};
    EXPECT_FALSE(slot.call(1)) << "nothing set";
    slot.set(&Counter::clearItself, &counter);
    // clearItself runs once and empties the slot, so the next call finds nothing and returns
    // false. That leaves calls at 1 and last at 7.
    EXPECT_TRUE(slot.call(7));
    EXPECT_FALSE(slot.call(8));
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(counter.last, 7);
}

TEST(KestCallbackSlot, ClearingWaitsForACallOnAnotherThread) {
    using namespace std::chrono_literals;
    struct Blocker {
        std::mutex m;
        std::condition_variable cv;
        bool entered = false;
        bool cleared = false;
        bool clearedDuringCall = false;
        // Runs on the engine thread. It flags entry, then waits up to 100 ms for `cleared`, and
        // records whether the clearing arrived while it was still inside.
        static int32_t call(void* context, int) {
            auto* self = static_cast<Blocker*>(context);
            std::unique_lock<std::mutex> lock(self->m);
            self->entered = true;
            self->cv.notify_all();
            // A clearing that does not wait returns within this time.
            self->cv.wait_for(lock, 100ms, [&] { return self->cleared; });
            self->clearedDuringCall = self->cleared;
            return 0;
        }
    } blocker;
    Slot slot;
    slot.set(&Blocker::call, &blocker);
    std::thread engine([&] { slot.call(1); });
    {
        std::unique_lock<std::mutex> lock(blocker.m);
        // Ensures the callback is already running before the slot is cleared.
        blocker.cv.wait(lock, [&] { return blocker.entered; });
    }
    // If set waits for the running call, it returns only after the callback's 100 ms wait has
    // timed out with cleared still false. A set that did not wait would let cleared become true
    // inside that window.
    slot.set(nullptr, nullptr);
    {
        std::lock_guard<std::mutex> lock(blocker.m);
        blocker.cleared = true;
        blocker.cv.notify_all();
    }
    engine.join();
    EXPECT_FALSE(blocker.clearedDuringCall);
}
