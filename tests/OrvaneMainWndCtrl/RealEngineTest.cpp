// The main window over the real engine with a generated clip: Play pre-renders behind the window
// and then plays, and Export writes the file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "Modal/NRTimelineObject.h"
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"
#include "Platform/MainQueue.h"
#include "PretreatmentWndctl/PreTreatmentWndCtl.h"
#include "Tools/ImageButton.h"
#include "Tools/QLCustomPopupButton.h"
#include "ViewController/ExportWindowCtrl/VideoExportWindowController.h"
#include "ViewController/OVPlayViewCtrl/OVPlayViewCtrl.h"
#include "support/FrameCodedClip.h"
#include "support/TempDir.h"

namespace {

// A generated clip of `frames` frames at `width` x `height`; empty when it cannot be made.
QString generatedClip(int width, int height, int frames) {
    FrameCodedClip::Options options;
    options.width = width;
    options.height = height;
    options.frames = frames;
    return QString::fromStdString(FrameCodedClip::make(options));
}

TEST(MainWndRealEngine, PlayPreRendersThenPlaysAndExportWritesTheFile) {
    const QString clip = generatedClip(640, 360, 90);
    ASSERT_FALSE(clip.isEmpty());

    OrvaneMainWndCtrl ctrl(QStringLiteral("OrvaneMainWndCtrl"));
    ctrl.showWindow();
    ctrl.importLocalFiles({clip});
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctrl._timelineOject != nullptr; }, 20000));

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

// The files this process has open, by their paths.
QStringList openFiles() {
    QStringList paths;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        paths << QFileInfo(fds.filePath(fd)).symLinkTarget();
    return paths;
}

TEST(MainWndRealEngine, AClipThatIsNoLongerBoundGivesBackItsPreviewCopy) {
    const QString a = generatedClip(320, 180, 60);
    const QString b = generatedClip(320, 180, 61);
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());

    OrvaneMainWndCtrl ctrl(QStringLiteral("OrvaneMainWndCtrl"));
    ctrl.showWindow();
    NRBasePlayer& player = *ctrl._playCtrl->_player;
    const auto importAndPlay = [&](const QString& path) {
        ctrl.importLocalFiles({path});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return ctrl._timelineOject && ctrl._timelineOject->filePath() == path; }, 20000));
        ctrl._pretreatMentCtl.reset();
        ctrl.startPreTreatment();  // returns once the pre-render window's run has ended
        ASSERT_TRUE(ctrl._pretreatMentCtl) << "no pre-render for " << path.toStdString();
        EXPECT_EQ(player.playerStatus(), NRPlayerStatusPlaying);
        EXPECT_TRUE(QTest::qWaitFor([&] { return player.progress() > 5; }, 20000));
    };

    importAndPlay(a);
    QString previewA;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QString& path : openFiles())
                if (QFileInfo(path).fileName().startsWith("kest-preview-"))
                    previewA = path;
            return !previewA.isEmpty();
        },
        10000));
    ASSERT_TRUE(QFile::exists(previewA));

    ctrl.importLocalFiles({b});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ctrl._timelineOject && ctrl._timelineOject->filePath() == b; }, 20000));
    EXPECT_FALSE(QFile::exists(previewA));
    EXPECT_FALSE(openFiles().contains(previewA));
    EXPECT_FALSE(openFiles().contains(a));  // nor A's decoders

    importAndPlay(a);  // pre-rendered again, then plays
}

}  // namespace
