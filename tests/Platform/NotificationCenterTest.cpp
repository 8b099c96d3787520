/*
 * Checks how NotificationCenter delivers posts: by name and by sender, while observers are added
 * and removed during a delivery, when observers are removed by owner, and when a removal runs on
 * another thread during a delivery. Each test makes its own center, so no observers carry over
 * between tests. The last test uses one mutex and condition variable to make a removal start while
 * a delivery on another thread is still inside its handler. It then records whether the removal
 * returned before that handler finished.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "Platform/NotificationCenter.h"

TEST(NotificationCenter, DeliversByNameAndSenderWithObject) {
    NotificationCenter center;
    int a = 0, b = 0;
    int senderA = 0, senderB = 0;
    QVariant seen;
    // Inside a TEST body, this is the test object, which serves here as the observer's owner.
    center.addObserver(this, "N", &senderA, [&](const Notification& n) {
        ++a;
        seen = n.object;
    });
    // A null sender matches any sender, so b counts both posts named "N" while a counts only the
    // post from senderA. The third argument arrives as n.object.
    center.addObserver(this, "N", nullptr, [&](const Notification&) { ++b; });
    center.postNotification("N", &senderA, 7);
    center.postNotification("N", &senderB);
    center.postNotification("Other", &senderA);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(seen.toInt(), 7);
}

TEST(NotificationCenter, ObserverMayRemoveItselfAndOthersDuringDelivery) {
    NotificationCenter center;
    int first = 0, second = 0, third = 0;
    NotificationCenter::Token t1 = 0, t3 = 0;
    t1 = center.addObserver(nullptr, "N", nullptr, [&](const Notification&) {
        ++first;
        center.removeObserver(t1);  // itself
        center.removeObserver(t3);  // a later one: not called this time
    });
    center.addObserver(nullptr, "N", nullptr, [&](const Notification&) {
        ++second;
        center.addObserver(nullptr, "N", nullptr, [&](const Notification&) { ++third; });
    });
    t3 = center.addObserver(nullptr, "N", nullptr, [&](const Notification&) { ++third; });
    center.postNotification("N");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(third, 0) << "removed before its turn; added ones wait for the next post";
    // On this post the observer added during the first post runs, so third becomes 1. The one that
    // second adds now waits for a later post.
    center.postNotification("N");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(third, 1);
}

TEST(NotificationCenter, RemoveByOwnerAndName) {
    NotificationCenter center;
    int owner = 0;
    int calls = 0;
    center.addObserver(&owner, "A", nullptr, [&](const Notification&) { ++calls; });
    center.addObserver(&owner, "B", nullptr, [&](const Notification&) { ++calls; });
    // Removing by owner and name leaves that owner's "B" observer; removing by owner alone then
    // removes all of that owner's observers.
    center.removeObserver(&owner, "A");
    center.postNotification("A");
    center.postNotification("B");
    EXPECT_EQ(calls, 1);
    center.removeObserver(&owner);
    center.postNotification("B");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, RemovalWaitsForADeliveryOnAnotherThread) {
    using namespace std::chrono_literals;
    NotificationCenter center;
    std::mutex m;
    std::condition_variable cv;
    bool entered = false;
    bool removalReturned = false;
    bool removalReturnedDuringDelivery = false;
    int calls = 0;
    // The handler holds m while it waits, but wait_for releases m, so the remover can still take
    // it. A removal that does not wait for the delivery would set removalReturned within the 100
    // ms.
    const auto token = center.addObserver(this, "N", nullptr, [&](const Notification&) {
        std::unique_lock<std::mutex> lock(m);
        ++calls;
        entered = true;
        cv.notify_all();
        // A removal that does not wait returns within this time.
        cv.wait_for(lock, 100ms, [&] { return removalReturned; });
        removalReturnedDuringDelivery = removalReturned;
    });
    std::thread poster([&] { center.postNotification("N"); });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return entered; });
    }
    // The remover starts only after the handler has signalled that it is running.
    std::thread remover([&] {
        center.removeObserver(token);
        std::lock_guard<std::mutex> lock(m);
        removalReturned = true;
        cv.notify_all();
    });
    poster.join();
    remover.join();
    EXPECT_FALSE(removalReturnedDuringDelivery);
    // The observer was removed, so this post calls nothing and calls stays 1.
    center.postNotification("N");
    EXPECT_EQ(calls, 1);
}
