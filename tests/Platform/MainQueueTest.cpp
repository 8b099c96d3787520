#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/MainQueue.h"
#include "Platform/SerialQueue.h"
#include "support/HangGuard.h"

TEST(MainQueue, RunsInOrderAndAlsoInsideNestedEventLoop) {
    std::vector<int> order;
    MainQueue::async([&] {
        order.push_back(1);
        // A modal run: later jobs must be delivered while it is active, in order.
        QEventLoop nested;
        MainQueue::async([&] { order.push_back(3); });
        MainQueue::async([&] { nested.quit(); });
        nested.exec();
        order.push_back(4);
    });
    MainQueue::async([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty()) << "async never runs inline";

    QEventLoop loop;
    MainQueue::async([&] { loop.quit(); });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST(MainQueue, JobsFromOtherThreadsRunOnMainThread) {
    bool onMain = false;
    std::thread t([&] { MainQueue::async([&] { onMain = MainQueue::isMainThread(); }); });
    t.join();
    MainQueue::drain();
    EXPECT_TRUE(onMain);
}

TEST(SerialQueue, RunsJobsOneAfterAnotherOffTheMainThread) {
    SerialQueue queue("test");
    std::vector<int> order;
    std::atomic<bool> offMain{true};
    for (int i = 0; i < 50; ++i) {
        queue.async([&, i] {
            if (MainQueue::isMainThread())
                offMain = false;
            order.push_back(i);
        });
    }
    queue.waitUntilIdle();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_TRUE(offMain);
}

TEST(MainQueue, HeldWorkWaitsForTheLastReleaseAndKeepsItsOrder) {
    QStringList log;
    MainQueue::hold();
    MainQueue::hold();
    MainQueue::async([&] { log << "a"; });
    MainQueue::async([&] { log << "b"; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.isEmpty());
    MainQueue::release();
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.isEmpty()) << "one hold is left";
    MainQueue::release();
    MainQueue::async([&] { log << "c"; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.size() == 3; }, kHangGuardMs));
    EXPECT_EQ(log, QStringList({"a", "b", "c"}));
    MainQueue::release();  // unmatched: nothing happens
    MainQueue::async([&] { log << "d"; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.size() == 4; }, kHangGuardMs));
}

// Work queued while the queue itself is let go at exit (a queued job holds a player whose engine
// thread still reports, and letting the job go ends that player) is dropped, not left in a queue
// that no longer exists: under LeakSanitizer the process then exits cleanly.
TEST(MainQueueDeathTest, WorkQueuedWhileTheQueueIsLetGoAtExitIsDropped) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct Reporter {
                ~Reporter() {
                    MainQueue::async([report = std::make_shared<std::string>(64, 'x')] {});
                }
            };
            MainQueue::async([reporter = std::make_shared<Reporter>()] {});
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
