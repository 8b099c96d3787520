// The main window over the real engine with a generated clip: Play pre-renders behind the window
// and then plays (also after a pre-render that ran out of room), and Export writes the file.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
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
#include "support/HangGuard.h"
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
    return QTest::qWaitFor([&] { return ctrl._timelineOject != nullptr; }, kHangGuardMs);
}

TEST(MainWndRealEngine, PlayPreRendersThenPlaysAndExportWritesTheFile) {
    OrvaneMainWndCtrl ctrl(QStringLiteral("OrvaneMainWndCtrl"));
    ASSERT_TRUE(openInWindow(ctrl, clipOf(640, 360, 90)));

    ctrl.startPreTreatment();  // returns once the pre-render window's run has ended
    ASSERT_TRUE(ctrl._pretreatMentCtl);
    EXPECT_EQ(ctrl._pretreatMentCtl->progress(), 100.0);
    NRBasePlayer& player = *ctrl._playCtrl->_player;
    EXPECT_EQ(player.playerStatus(), NRPlayerStatusPlaying);
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.progress() > 5; }, kHangGuardMs));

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
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.progress() > 5; }, kHangGuardMs));
    EXPECT_EQ(sheets.alerts.size(), alertsBefore + 1);
}

// The darkest and the brightest grey of column `x`.
std::pair<int, int> columnRange(const QImage& image, int x) {
    int low = 255, high = 0;
    for (int y = 0; y < image.height(); ++y) {
        const int g = qGray(image.pixel(x, y));
        low = std::min(low, g);
        high = std::max(high, g);
    }
    return {low, high};
}

// The frame number that the part `area` of `image` shows (-1 when it shows none).
int frameNumberIn(const QImage& image, const QRect& area) {
    const QImage part = image.copy(area).convertToFormat(QImage::Format_RGBA8888);
    return FrameCodedClip::readFrameNumber(part.constBits(), int(part.bytesPerLine()), part.width(),
                                           part.height(), 4);
}

// A clip shown a quarter turn round (portrait) is upright and keeps its proportions between
// black columns in the player; a landscape clip of the player's proportions fills it.
TEST(MainWndRealEngine, ATurnedClipIsShownUprightBetweenBlackColumns) {
    struct Case {
        const char* name;
        int width, height, rotation;
    } cases[] = {{"portrait, turned", 90, 160, 90}, {"landscape", 160, 90, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameCodedClip::Options options = clipOf(c.width, c.height, 30);
        options.rotation = c.rotation;
        options.gop = 10;
        OrvaneMainWndCtrl ctrl(QStringLiteral("OrvaneMainWndCtrl"));
        ASSERT_TRUE(openInWindow(ctrl, options));
        QWidget* view = ctrl._playBaseView->findChild<QWidget*>(QStringLiteral("KestPlayerView"));
        ASSERT_TRUE(view);
        // The picture of frame 0, once it has come.
        QImage shot;
        const bool shown = QTest::qWaitFor(
            [&] {
                shot = view->grab().toImage();
                for (int x = 0; x < shot.width(); x += 4) {
                    if (columnRange(shot, x).second > 128)
                        return true;
                }
                return false;
            },
            kHangGuardMs);
        ASSERT_TRUE(shown);
        const int w = shot.width(), h = shot.height();
        const int pictureWidth = std::min(w, h * c.width / c.height);
        const int left = (w - pictureWidth) / 2;
        if (pictureWidth < w - 4) {
            for (int x : {0, left - 3, left + pictureWidth + 2, w - 1})
                EXPECT_LT(columnRange(shot, x).second, 24) << "column " << x << " of " << w;
        }
        EXPECT_EQ(frameNumberIn(shot, QRect(left, 0, pictureWidth, h)), 0);
    }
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
    const QString a = QString::fromStdString(FrameCodedClip::make(clipOf(320, 180, 60)));
    const QString b = QString::fromStdString(FrameCodedClip::make(clipOf(320, 180, 61)));
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());

    OrvaneMainWndCtrl ctrl(QStringLiteral("OrvaneMainWndCtrl"));
    ctrl.showWindow();
    NRBasePlayer& player = *ctrl._playCtrl->_player;
    const auto importAndPlay = [&](const QString& path) {
        ctrl.importLocalFiles({path});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return ctrl._timelineOject && ctrl._timelineOject->filePath() == path; },
            kHangGuardMs));
        ctrl._pretreatMentCtl.reset();
        ctrl.startPreTreatment();  // returns once the pre-render window's run has ended
        ASSERT_TRUE(ctrl._pretreatMentCtl) << "no pre-render for " << path.toStdString();
        EXPECT_EQ(player.playerStatus(), NRPlayerStatusPlaying);
        EXPECT_TRUE(QTest::qWaitFor([&] { return player.progress() > 5; }, kHangGuardMs));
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
        kHangGuardMs));
    ASSERT_TRUE(QFile::exists(previewA));

    ctrl.importLocalFiles({b});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ctrl._timelineOject && ctrl._timelineOject->filePath() == b; }, kHangGuardMs));
    EXPECT_FALSE(QFile::exists(previewA));
    EXPECT_FALSE(openFiles().contains(previewA));
    EXPECT_FALSE(openFiles().contains(a));  // nor A's decoders

    importAndPlay(a);  // pre-rendered again, then plays
}

}  // namespace
