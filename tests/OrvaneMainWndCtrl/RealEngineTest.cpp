// The main window over the real engine with a generated clip: Play pre-renders behind the window
// and then plays (also after a pre-render that ran out of room), and Export writes the file.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <QFile>
#include <QTest>
#include <QTimer>

#include "Modal/NRTimelineObject.h"
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"
#include "Platform/MainQueue.h"
#include "Platform/SheetHost.h"
#include "PretreatmentWndctl/PreTreatmentWndCtl.h"
#include "Tools/ImageButton.h"
#include "Tools/QLCustomPopupButton.h"
#include "ViewController/ExportWindowCtrl/VideoExportWindowController.h"
#include "ViewController/OVPlayViewCtrl/OVPlayViewCtrl.h"
#include "support/FakeSheetHost.h"
#include "support/FrameCodedClip.h"
#include "support/TempDir.h"

namespace {

FrameCodedClip::Options clipOf(int width, int height, int frames) {
    FrameCodedClip::Options options;
    options.width = width;
    options.height = height;
    options.frames = frames;
    return options;
}

// Makes the clip, shows the window and imports the clip; true once it is the open clip.
bool openInWindow(OrvaneMainWndCtrl& ctrl, const FrameCodedClip::Options& options) {
    const QString clip = QString::fromStdString(FrameCodedClip::make(options));
    if (clip.isEmpty())
        return false;
    ctrl.showWindow();
    ctrl.importLocalFiles({clip});
    return QTest::qWaitFor([&] { return ctrl._timelineOject != nullptr; }, 20000);
}

TEST(MainWndRealEngine, PlayPreRendersThenPlaysAndExportWritesTheFile) {
    OrvaneMainWndCtrl ctrl(QStringLiteral("OrvaneMainWndCtrl"));
    ASSERT_TRUE(openInWindow(ctrl, clipOf(640, 360, 90)));

    ctrl.startPreTreatment();  // returns once the pre-render window's run has ended
    ASSERT_TRUE(ctrl._pretreatMentCtl);
    EXPECT_EQ(ctrl._pretreatMentCtl->progress(), 100.0);
    NRBasePlayer& player = *ctrl._playCtrl->_player;
    EXPECT_EQ(player.playerStatus(), NRPlayerStatusPlaying);
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.progress() > 5; }, 20000));

    TempDir out;
    MainQueue::async([&] {
        auto& dialog = *ctrl.exportWindowController;
        dialog.outPutSaveFolderPath = out.path();
        for (auto [popUp, title] :
             {std::pair{dialog.formatPopButton.data(), "MP4"},
              std::pair{dialog.resolutionPopButton.data(), "Same as Source"}}) {
            popUp->setCurrentIndex(popUp->findText(title));
            emit popUp->activated(popUp->currentIndex());
        }
        dialog.OKButton->click();
    });
    ctrl.clickExport();  // pauses, then returns once the progress window's run has ended
    EXPECT_EQ(player.playerStatus(), NRPlayerStatusPaused);
    EXPECT_TRUE(QFile::exists(out.path() + "/My Video.mp4"));
    EXPECT_TRUE(ctrl._timelineOject->enableChangeRenderSize());
}

// The temporary folder fills during the pre-render (a file-size limit): the window closes and
// the alert says why; with room again, Play pre-renders and plays.
TEST(MainWndRealEngine, APreRenderThatRunsOutOfRoomSaysSoAndPlaysOnceThereIsRoom) {
    auto& sheets = static_cast<FakeSheetHost&>(SheetHost::current());
    OrvaneMainWndCtrl ctrl(QStringLiteral("OrvaneMainWndCtrl"));
    ASSERT_TRUE(openInWindow(ctrl, clipOf(640, 360, 90)));
    const size_t alertsBefore = sheets.alerts.size();

    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limited = old;
    limited.rlim_cur = 256 * 1024;  // a few frames of the copy
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // A window still up after a minute is cancelled, so that a lost failure fails the test.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (ctrl._pretreatMentCtl && ctrl._pretreatMentCtl->window()->isVisible())
            ctrl._pretreatMentCtl->cancelPreTreatment();
    });
    guard.start(60000);
    ctrl.startPreTreatment();
    guard.stop();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);

    NRBasePlayer& player = *ctrl._playCtrl->_player;
    ASSERT_TRUE(ctrl._pretreatMentCtl);
    EXPECT_FALSE(ctrl._pretreatMentCtl->window()->isVisible());
    EXPECT_FALSE(ctrl._pretreatMentCtl->isCancel());
    ASSERT_EQ(sheets.alerts.size(), alertsBefore + 1);
    EXPECT_EQ(sheets.alerts.back().options.messageText, "The preview could not be created.");
    EXPECT_TRUE(sheets.alerts.back().options.informativeText.startsWith(
        "The preview file could not be written."));
    EXPECT_NE(player.playerStatus(), NRPlayerStatusPlaying);

    ctrl.startPreTreatment();
    EXPECT_EQ(ctrl._pretreatMentCtl->progress(), 100.0);
    EXPECT_EQ(player.playerStatus(), NRPlayerStatusPlaying);
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.progress() > 5; }, 20000));
    EXPECT_EQ(sheets.alerts.size(), alertsBefore + 1);
}

}  // namespace
