#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Platform/MainQueue.h"
#include "Platform/ModalRunner.h"
#include "support/HangGuard.h"

namespace {

struct ModalRunnerTest : ::testing::Test {
    QtModalRunner runner;
    QWidget outer;
    QWidget inner;
    QStringList log;
};

}  // namespace

TEST_F(ModalRunnerTest, NestedRunsEndInnermostFirstWithQueuedWorkDeliveredInside) {
    int ended = 0;
    runner.addRunsEndedHandler([&] {
        ++ended;
        log << "runs ended";
    });
    MainQueue::async([&] {
        log << "inside outer";
        EXPECT_EQ(runner.modalWindow(), &outer);
        MainQueue::async([&] {
            log << "inside inner";
            EXPECT_EQ(runner.modalWindow(), &inner);
            runner.stopModalWithCode(7);
        });
        const int innerCode = runner.runModalForWindow(&inner);
        log << QString("inner returned %1").arg(innerCode);
        EXPECT_TRUE(runner.isModalRunActive());
        EXPECT_EQ(runner.modalWindow(), &outer);
        runner.stopModal();
    });
    const int outerCode = runner.runModalForWindow(&outer);
    log << QString("outer returned %1").arg(outerCode);

    EXPECT_EQ(outerCode, ModalRunner::kStopResponse);
    EXPECT_FALSE(runner.isModalRunActive());
    EXPECT_EQ(ended, 1);  // only when the outermost run ended
    const QStringList expected = {"inside outer", "inside inner", "inner returned 7", "runs ended",
                                  "outer returned -1000"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(outer.windowModality(), Qt::ApplicationModal);
}

// Two jobs queued together: the first ends the inner run, the second is meant for the outer one.
// The inner loop delivers the rest of its batch before it returns; the second job must still
// reach the outer run, not be lost on the inner one (the outer run would never end), and it runs
// outside the inner run, as on a platform whose ended loop dispatches nothing more.
TEST_F(ModalRunnerTest, WorkQueuedBehindTheInnerRunsEndReachesTheOuterRun) {
    QWidget* seenBySecond = nullptr;
    MainQueue::async([&] {
        MainQueue::async([&] {
            MainQueue::async([&] { runner.stopModalWithCode(7); });
            MainQueue::async([&] {
                seenBySecond = runner.modalWindow();
                runner.stopModal();
            });
        });
        log << QString("inner returned %1").arg(runner.runModalForWindow(&inner));
    });
    // A guard, so that the old fault fails the test instead of hanging it; it goes with the
    // outer window, at the end of the test.
    QTimer::singleShot(kHangGuardMs, &outer, [&] { runner.stopModalWithCode(99); });
    log << QString("outer returned %1").arg(runner.runModalForWindow(&outer));
    EXPECT_EQ(log.join(", ").toStdString(), "inner returned 7, outer returned -1000");
    EXPECT_EQ(seenBySecond, &outer);
}

// A job ends the running run and, in the same call, opens another (an export window that closes
// and shows its result alert). The new run is running: the main queue's work reaches it as any
// running run, although the ended run beneath has not returned yet.
TEST_F(ModalRunnerTest, WorkQueuedWhileARunOpenedAfterAnEndIsUpRunsInIt) {
    QObject context;
    QWidget* seenByWork = nullptr;
    MainQueue::async([&] {
        runner.abortModal();
        QWidget second;
        MainQueue::async([&] {
            seenByWork = runner.modalWindow();
            log << "work";
        });
        // Posted behind the work, outside the main queue: it ends the second run whatever
        // happened, so that a fault fails the test instead of hanging it.
        QMetaObject::invokeMethod(
            &context,
            [&] {
                log << (seenByWork == &second ? "work ran in the second run"
                                              : "work did not run in the second run");
                runner.stopModalWithCode(7);
            },
            Qt::QueuedConnection);
        log << QString("second returned %1").arg(runner.runModalForWindow(&second));
    });
    log << QString("first returned %1").arg(runner.runModalForWindow(&outer));
    MainQueue::drain();
    EXPECT_EQ(log.join(", ").toStdString(),
              "work, work ran in the second run, second returned 7, first returned -1001");
}

// The same, with a second run that only queued work ends (an alert that waits for its reply on
// the main queue): it ends, with the code of that work, and the work queued behind the first
// run's end still reaches the run beneath once the first run has returned.
TEST_F(ModalRunnerTest, ARunOpenedAfterAnEndThatOnlyQueuedWorkEndsDoesEnd) {
    QObject context;
    QWidget* seenByStop = nullptr;
    QWidget* seenByLast = nullptr;
    MainQueue::async([&] {
        MainQueue::async([&] {
            runner.stopModalWithCode(5);  // ends the inner run
            QWidget second;
            MainQueue::async([&] {
                seenByStop = runner.modalWindow();
                runner.stopModalWithCode(6);
            });
            QMetaObject::invokeMethod(
                &context,
                [&] {
                    if (runner.modalWindow() == &second && seenByStop != &second) {
                        log << "guard";
                        runner.stopModalWithCode(99);
                    }
                },
                Qt::QueuedConnection);
            log << QString("second returned %1").arg(runner.runModalForWindow(&second));
            // Meant for the outer run, behind the inner run's end.
            MainQueue::async([&] {
                seenByLast = runner.modalWindow();
                runner.stopModal();
            });
        });
        log << QString("inner returned %1").arg(runner.runModalForWindow(&inner));
    });
    QTimer::singleShot(kHangGuardMs, &outer, [&] { runner.stopModalWithCode(99); });
    log << QString("outer returned %1").arg(runner.runModalForWindow(&outer));
    MainQueue::drain();
    EXPECT_EQ(log.join(", ").toStdString(),
              "second returned 6, inner returned 5, outer returned -1000");
    EXPECT_EQ(seenByLast, &outer);
    EXPECT_FALSE(runner.isModalRunActive());
}

// However a run's loop is left, the run comes off the stack and its hold of the main queue goes
// with it. Checked directly once the run has returned: nothing is left to end, so a leaked hold
// fails the test at once instead of stalling a run that waits for the queue's work.
TEST_F(ModalRunnerTest, AnExceptionOutOfARunLeavesNoHoldBehind) {
    MainQueue::async([&] {
        runner.abortModal();  // ended: its loop holds the queue until it returns
        throw std::runtime_error("out of the run");
    });
    EXPECT_THROW(runner.runModalForWindow(&inner), std::runtime_error);
    EXPECT_FALSE(runner.isModalRunActive());
    EXPECT_EQ(runner.modalWindow(), nullptr);

    bool ran = false;
    MainQueue::async([&] { ran = true; });
    // Delivered as any posted work is (drain() would run it even while held).
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(ran) << "the main queue is still held";
    if (!ran) {
        // A leaked hold would stall every later test in this process.
        MainQueue::release();
        QCoreApplication::sendPostedEvents();
    }
}

// The same out of a run nested in another: the outer run is the modal one again and gets the
// queue's work. Its window is the test's own, and destroying it ends its run whatever the
// runner's stack holds, so a fault fails the test instead of hanging it.
TEST_F(ModalRunnerTest, AnExceptionOutOfANestedRunLeavesTheOuterRunRunning) {
    QObject context;
    auto* outerWindow = new QWidget;
    const QWidget* const outerShown = outerWindow;
    QWidget* seenAfterThrow = nullptr;
    QWidget* seenByWork = nullptr;
    MainQueue::async([&] {
        MainQueue::async([&] {
            runner.abortModal();
            throw std::runtime_error("out of the run");
        });
        EXPECT_THROW(runner.runModalForWindow(&inner), std::runtime_error);
        seenAfterThrow = runner.modalWindow();
        MainQueue::async([&] {
            seenByWork = runner.modalWindow();
            runner.stopModalWithCode(7);
        });
        // Posted behind the work, outside the main queue.
        QMetaObject::invokeMethod(
            &context,
            [&] {
                if (!seenByWork)
                    delete std::exchange(outerWindow, nullptr);
            },
            Qt::QueuedConnection);
    });
    const int code = runner.runModalForWindow(outerWindow);
    const bool workRan = seenByWork != nullptr;
    EXPECT_EQ(seenAfterThrow, outerShown);
    EXPECT_TRUE(workRan) << "the main queue is still held";
    EXPECT_EQ(seenByWork, outerShown);
    EXPECT_EQ(code, 7);
    EXPECT_FALSE(runner.isModalRunActive());
    delete outerWindow;
    if (!workRan) {
        // A leaked hold would stall every later test in this process.
        MainQueue::release();
        QCoreApplication::sendPostedEvents();
    }
}

TEST_F(ModalRunnerTest, AbortAndEndsWithoutARun) {
    runner.stopModal();  // no run: nothing happens
    MainQueue::async([&] { runner.abortModal(); });
    EXPECT_EQ(runner.runModalForWindow(&outer), ModalRunner::kAbortResponse);
    EXPECT_EQ(runner.runModalForWindow(nullptr), ModalRunner::kAbortResponse);

    // A window that goes away during its run ends it.
    auto* doomed = new QWidget;
    MainQueue::async([doomed] { delete doomed; });
    EXPECT_EQ(runner.runModalForWindow(doomed), ModalRunner::kAbortResponse);
    EXPECT_FALSE(runner.isModalRunActive());
}

TEST_F(ModalRunnerTest, SessionContinuesUntilStoppedAndEndsOnEnd) {
    int ended = 0;
    runner.addRunsEndedHandler([&] { ++ended; });
    const ModalRunner::ModalSession session = runner.beginModalSession(&outer);
    ASSERT_NE(session, 0u);
    EXPECT_TRUE(outer.isVisible());
    EXPECT_TRUE(runner.isModalRunActive());
    EXPECT_EQ(runner.runModalSession(session), ModalRunner::kContinueResponse);
    runner.stopModalWithCode(1);
    EXPECT_EQ(runner.runModalSession(session), 1);
    EXPECT_EQ(ended, 0);
    runner.endModalSession(session);
    EXPECT_FALSE(runner.isModalRunActive());
    EXPECT_EQ(ended, 1);
    runner.endModalSession(session);  // unknown now: nothing
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(runner.beginModalSession(nullptr), 0u);
}

TEST_F(ModalRunnerTest, HeldWorkWaitsForTheOutermostRunAndForTheNextRunItsCallerOpens) {
    // The export flow: the settings window's run ends with OK and its caller at once runs the
    // progress window; work asked for meanwhile runs only after both.
    MainQueue::async([&] {
        runner.performWhenNoModalRun([&] { log << "held work"; });
        runner.stopModal();
    });
    runner.runModalForWindow(&outer);
    log << "first run over";
    MainQueue::async([&] {
        log << "second run";
        runner.stopModal();
    });
    runner.runModalForWindow(&inner);
    log << "second run over";
    MainQueue::drain();
    const QStringList expected = {"first run over", "second run", "second run over", "held work"};
    EXPECT_EQ(log, expected);

    // With no run active it runs on the main queue, not inline.
    runner.performWhenNoModalRun([&] { log << "at once"; });
    EXPECT_EQ(log.back(), "held work");
    MainQueue::drain();
    EXPECT_EQ(log.back(), "at once");
}
