#pragma once

#include <chrono>
#include <ctime>
#include <functional>

// Every wait of the link in one place. standard() holds the values the link runs with; tests
// shrink them so that time-outs pass in milliseconds.
struct LinkTimings {
    using Ms = std::chrono::milliseconds;

    Ms threadStartPause{100};    // between starting the client's send, receive, heartbeat threads
    Ms sendIdlePoll{300};        // send thread: queue empty or its lock busy
    Ms enqueueRetryPause{100};   // after each failed try of the send-queue lock
    int enqueueTries = 5;        // tries of the send-queue lock before a call is dropped
    Ms receiveTimeout{2000};     // every receive thread's socket
    Ms sendTimeout{5000};        // every send thread's socket (bounds the acknowledgement waits)
    Ms heartbeatTimeout{60000};  // every heartbeat thread's socket
    Ms heartbeatPause{1000};     // server: after each answered heartbeat
    std::chrono::seconds acceptAgeLimit{30};  // oldest peer socket file accepted
    std::function<std::time_t()> now;         // clock of the age check; empty: the system clock

    static LinkTimings standard() { return LinkTimings{}; }
    std::time_t currentTime() const { return now ? now() : std::time(nullptr); }
};
