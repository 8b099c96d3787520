// The paused preview over the real engine and a shaky clip: once a motion analysis has been
// stored (by an export's first pass, or by a pre-render whose window has gone), the picture at the
// playhead is the steadied one at once, with no step of the player.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <atomic>
#include <cstdlib>
#include <functional>

#include "Modal/NRRenderTaskManage.h"
#include "Modal/NRTimelineObject.h"
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"
#include "Platform/MainQueue.h"
#include "Platform/NotificationCenter.h"
#include "ShakyClip.h"
#include "Tools/ImageButton.h"
#include "Tools/QLCustomPopupButton.h"
#include "Tools/QLCustomSliderCell.h"
#include "ViewController/ExportWindowCtrl/VideoExportWindowController.h"
#include "ViewController/OVPlayViewCtrl/OVPlayViewCtrl.h"
#include "ViewController/RepairViewCtrl/RepairViewController.h"
#include "support/HangGuard.h"
#include "support/TempDir.h"

namespace {

constexpr int kPlayhead = 30;

// Mean difference of the grey levels of two pictures of one size.
double meanGreyDifference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return sum / (double(a.width()) * a.height());
}

// Counts, while it lives, the "changed 1" posts: the main window's cue to draw the paused
// picture again.
class RedrawRequests {
  public:
    RedrawRequests()
        : token_(NotificationCenter::defaultCenter().addObserver(
              this, NRTimelineEditParamChangedNotification, nullptr, [this](const Notification& n) {
                  if (n.object.toInt() == 1)
                      ++count_;
              })) {}
    ~RedrawRequests() { NotificationCenter::defaultCenter().removeObserver(token_); }
    RedrawRequests(const RedrawRequests&) = delete;
    RedrawRequests& operator=(const RedrawRequests&) = delete;

    int count() const { return count_.load(); }

  private:
    std::atomic<int> count_{0};  // before token_: counted from the first delivery
    NotificationCenter::Token token_;
};

struct Road {
    const char* name;
    // Runs the analysis; returns once the work has been seen to end, which happens after the
    // analysis was stored and its report queued on the main queue.
    std::function<void(OrvaneMainWndCtrl&, const QString& outputFolder)> analyse;
};

// The export's first pass stores the analysis on the render thread before that thread renders
// the frames whose writing ends in the Completed report; that report, through the main queue,
// ends the progress window's run. Only a finished file shows the export got that far.
void exportWithOk(OrvaneMainWndCtrl& ctrl, const QString& outputFolder) {
    MainQueue::async([&ctrl, outputFolder] {
        VideoExportWindowController& dialog = *ctrl.exportWindowController;
        dialog.outPutSaveFolderPath = outputFolder;
        dialog.formatPopButton->setCurrentIndex(dialog.formatPopButton->findText("MP4"));
        emit dialog.formatPopButton->activated(dialog.formatPopButton->currentIndex());
        dialog.OKButton->click();
    });
    ctrl.clickExport();  // returns once the progress window's run has ended
    ASSERT_EQ(QDir(outputFolder).entryList({QStringLiteral("*.mp4")}, QDir::Files).size(), 1)
        << "the export did not finish";
}

// As when the pre-render finishes after Cancel: no pre-render window is up to take the report.
// The task stores the analysis before its state leaves Running.
void preRenderWithoutItsWindow(OrvaneMainWndCtrl& ctrl, const QString&) {
    ctrl.initTaskPreManager();
    ctrl._taskPreManager->startForObject(ctrl._timelineOject);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ctrl._taskPreManager->isFinishedForObject(ctrl._timelineOject); },
        kHangGuardMs));
}

TEST(MainWndSteadiedPreview, TheAnalysisShowsTheSteadiedPictureAtThePlayheadWithoutAStep) {
    TempDir dir;
    shaky::ClipOptions shake;
    shake.width = 640;
    shake.height = 360;
    shake.fps = 30;
    shake.frames = 60;
    shake.shakeX = 24;
    shake.shakeY = 16;
    const QString clip = dir.file("shaky.mp4");
    ASSERT_TRUE(shaky::makeClip(shake, clip.toStdString()));

    for (const Road& road : {Road{"export", exportWithOk},
                             Road{"pre-render after its window", preRenderWithoutItsWindow}}) {
        SCOPED_TRACE(road.name);
        OrvaneMainWndCtrl ctrl(QStringLiteral("OrvaneMainWndCtrl"));
        ctrl.showWindow();
        ctrl.importLocalFiles({clip});
        ASSERT_TRUE(QTest::qWaitFor([&] { return ctrl._timelineOject != nullptr; }, kHangGuardMs));
        NRBasePlayer& player = *ctrl._playCtrl->_player;
        QWidget* view = ctrl._playBaseView->findChild<QWidget*>(QStringLiteral("KestPlayerView"));
        ASSERT_TRUE(view);
        // A frame's picture is handed to the view before the player's report of it, which sets
        // the time text (the position itself is set when the step is asked for).
        QLabel& timeText = *ctrl._playCtrl->_playerTimeTxtField;
        const auto stepTo = [&](int64_t frame, const std::function<void()>& step) {
            const QString before = timeText.text();
            step();
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return timeText.text() != before && player.progress() == frame; },
                kHangGuardMs));
        };
        stepTo(kPlayhead - 1, [&] { player.seek(kPlayhead - 1); });

        // Stabilization ticked and set to 100 in the repair panel: no analysis yet, so the
        // picture is the unsteadied one.
        RepairViewController& repair = *ctrl._repairViewCtr;
        repair.tabSelectViewIsNeedChangeEnableOrNotEffectIndex(nullptr, 1, true);
        repair._stabSlider->setValue(100);
        stepTo(kPlayhead, [&] { player.forward(); });
        const QImage unsteadied = view->grab().toImage();

        TempDir out;
        RedrawRequests redraws;
        road.analyse(ctrl, out.path());
        if (HasFatalFailure())
            return;
        ASSERT_NE(player.playerStatus(), NRPlayerStatusPlaying);
        // Once what was queued before the end has run, the redraw has been asked for or never
        // will be: fail now and go on to the next road, rather than wait for a picture that
        // cannot come.
        MainQueue::drain();
        if (redraws.count() == 0) {
            ADD_FAILURE() << "the analysis has been stored, yet the paused preview was never asked "
                             "to draw again (no \"changed 1\" posted)";
            continue;
        }

        QImage shown;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                shown = view->grab().toImage();
                return shown != unsteadied;
            },
            kHangGuardMs))
            << "the preview still shows the unsteadied picture";
        EXPECT_EQ(player.progress(), kPlayhead);
        // Steadied (shifted and zoomed), not just drawn again.
        EXPECT_GT(meanGreyDifference(shown, unsteadied), 8.0);

        // What a step away and back shows.
        stepTo(kPlayhead + 1, [&] { player.forward(); });
        stepTo(kPlayhead, [&] { player.backward(); });
        EXPECT_TRUE(view->grab().toImage() == shown)
            << "the picture at the playhead is not the one the player draws there";
    }
}

}  // namespace
