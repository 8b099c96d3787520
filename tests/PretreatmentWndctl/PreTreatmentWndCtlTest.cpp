/*
 * Drives the pre-render progress window through a FakeModalRunner installed by the fixture.
 * showWindowInModal hands the window to the runner's onRun hook, which plays the user's part, and
 * the codes that stopped the run collect in stops. A counting delegate records cancelPreTreatment
 * calls. The tests cover the initial texts and percent formatting, and that each way of closing
 * cancels once, ends the run with kAbortResponse and resets the display. They also check that
 * later progress is ignored, that a new run clears the cancel, and centring on a parent frame.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <functional>
#include <memory>

#include "Platform/ModalRunner.h"
#include "PretreatmentWndctl/PreTreatmentWndCtl.h"
#include "Tools/ImageButton.h"
#include "support/FakeModalRunner.h"

namespace {

struct CountingDelegate : PreTreatmentWndCtlDelegate {
    void cancelPreTreatment() override { ++cancels; }
    int cancels = 0;
};

class PreRenderWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        runner = std::make_shared<FakeModalRunner>();
        ModalRunner::setCurrent(runner);
        ctl.setDelegate(&delegate);
    }
    void TearDown() override {
        // The delegate and the runner are cleared so nothing later reaches this fixture's objects.
        ctl.setDelegate(nullptr);
        ModalRunner::setCurrent(nullptr);
    }
    QString percentText() { return ctl._progressLabel->text(); }

    std::shared_ptr<FakeModalRunner> runner;
    CountingDelegate delegate;
    PreTreatmentWndCtl ctl;
};

}  // namespace

TEST_F(PreRenderWindowTest, SetUpAndPercentTexts) {
    ASSERT_TRUE(ctl.window());
    // No title of its own, so the window system shows the application's name (not a blank).
    EXPECT_EQ(ctl.window()->windowTitle(), "");
    // Before any report, the label shows 0% without a decimal.
    EXPECT_EQ(percentText(), "0%");
    EXPECT_EQ(ctl._tipLabel->text(),
              "Creating preview renders is necessary for smooth playback, please wait...");
    EXPECT_EQ(ctl._cancelButton->title(), "Cancel");
    struct Case {
        double value;
        const char* text;
        int bar;
    };
    // The label shows one decimal while the bar rounds, so 42.5 gives 43.
    for (const Case& c : {Case{100, "100.0%", 100}, Case{7, "7.0%", 7}, Case{0, "0.0%", 0},
                          Case{42.5, "42.5%", 43}}) {
        ctl.setProgress(c.value);
        EXPECT_EQ(percentText(), c.text);
        EXPECT_EQ(ctl._progressIndicator->value(), c.bar);
        EXPECT_EQ(ctl.progress(), c.value);
    }
}

TEST_F(PreRenderWindowTest, EveryKindOfCloseCancelsOnceAndEndsTheRun) {
    const std::function<void(PreTreatmentWndCtl&)> closes[] = {
        [](PreTreatmentWndCtl& c) { c._cancelButton->click(); },
        [](PreTreatmentWndCtl& c) { c.window()->close(); },  // the title bar's close button
        [](PreTreatmentWndCtl& c) { QTest::keyClick(c.window(), Qt::Key_Escape); },
    };
    for (const auto& close : closes) {
        CountingDelegate counting;
        PreTreatmentWndCtl window;
        window.setDelegate(&counting);
        int code = 0;
        // This runs in place of the modal loop, so the closes happen while the window is modal.
        runner->onRun = [&](QWidget* w) {
            EXPECT_EQ(w, window.window());
            window.setProgress(30);
            close(window);
            close(window);  // a second close tells nobody again
        };
        window.showWindowInModal();
        // Takes the last code the runner was stopped with, or 0 if none.
        code = runner->stops.empty() ? 0 : runner->stops.back();
        EXPECT_EQ(counting.cancels, 1);
        EXPECT_TRUE(window.isCancel());
        EXPECT_EQ(code, ModalRunner::kAbortResponse);
        EXPECT_FALSE(window.window()->isVisible());
        // Cancelling resets both the label and the bar.
        EXPECT_EQ(window._progressLabel->text(), "0%");
        EXPECT_EQ(window._progressIndicator->value(), 0);

        // A report arriving after the cancel changes nothing.
        window.setProgress(50);
        EXPECT_EQ(window._progressLabel->text(), "0%");
        EXPECT_EQ(window._progressIndicator->value(), 0);
        // progress() still holds the last accepted value, 30.
        EXPECT_EQ(window.progress(), 30);
        // The local delegate is detached before it goes out of scope.
        window.setDelegate(nullptr);
    }
}

TEST_F(PreRenderWindowTest, RunningAgainClearsTheCancelAndProgressShowsWhileRunning) {
    ctl.loadWindow();
    // Cancelling before a run sets the flag, which the next showWindowInModal clears.
    ctl._cancelButton->click();
    EXPECT_TRUE(ctl.isCancel());
    runner->onRun = [this](QWidget*) {
        EXPECT_FALSE(ctl.isCancel());
        ctl.setProgress(12.34);
        EXPECT_EQ(percentText(), "12.3%");
        ctl.endModal();
    };
    ctl.showWindowInModal();
    EXPECT_EQ(runner->stops, std::vector<int>({ModalRunner::kAbortResponse}));
    // Only the click before the run counted; endModal does not call the delegate.
    EXPECT_EQ(delegate.cancels, 1);
}

TEST_F(PreRenderWindowTest, CentresOnTheParentFrameSetBeforeLoading) {
    // x = 100 + (1000 - 400) / 2 = 400 and y = 100 + (600 - 200) / 2 = 300.
    EXPECT_EQ(PreTreatmentWndCtl::centredOrigin(QRect(100, 100, 1000, 600), QSize(400, 200)),
              QPoint(400, 300));
    PreTreatmentWndCtl placed;
    // The frame is set before window() builds the window, so the build places it.
    placed.setParentWindowFrame(QRect(100, 100, 1000, 600));
    QWidget* w = placed.window();
    EXPECT_EQ(w->pos(), PreTreatmentWndCtl::centredOrigin(QRect(100, 100, 1000, 600), w->size()));

    PreTreatmentWndCtl unplaced;  // no parent frame: where the window was built
    EXPECT_EQ(unplaced.window()->pos(), QPoint(0, 0));
}
