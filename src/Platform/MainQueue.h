#pragma once

#include <functional>

// Work moved to the Qt main (GUI) thread, run first in first out. Delivery goes through Qt's
// posted events, so it also happens inside nested event loops (modal runs, QDialog::exec).
class MainQueue {
  public:
    // Any thread. Runs fn later on the main thread; never runs it inline.
    static void async(std::function<void()> fn);

    // Main thread. Runs everything queued so far (and what those jobs queue), then returns.
    // For tests and shutdown; normal delivery needs no call.
    static void drain();

    // Any thread. Whether the caller is on the main thread.
    static bool isMainThread();

    // Main thread. While held (counted), queued work waits instead of running: a modal run that
    // has been ended still delivers the rest of its batch of posted events before its loop
    // returns, and work meant for the run beneath (a stop, a report) must not run inside it.
    // The last release delivers what waited, in order. drain() runs regardless.
    static void hold();
    static void release();
};
