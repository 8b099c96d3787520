// The export through the main window from end to end, over the real engine and a real link: the
// stand-in editor starts this test executable as the tool (ToolSide), which opens a generated
// clip in the main window, gives it a 2x mark and exports it with the user's choices (MOV,
// 1280x720, 30 fps, hand-over to the editor); the editor prints the paths it received. Under Xvfb
// when it is installed, offscreen otherwise.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <cstdio>

#include "Kest/Media/KestFrameSource.h"
#include "Kest/Media/KestMediaProbe.h"
#include "Modal/KestCommonObjectFactory.h"
#include "Modal/NRMarkInfoObject.h"
#include "Modal/NRTimelineObject.h"
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"
#include "Platform/LaunchArguments.h"
#include "Platform/MainQueue.h"
#include "Platform/UserDefaults.h"
#include "Process/LosslessAndVekClient.h"
#include "Tools/ImageButton.h"
#include "Tools/QLCustomPopupButton.h"
#include "ViewController/ExportWindowCtrl/VideoExportWindowController.h"
#include "support/FrameCodedClip.h"
#include "support/TempDir.h"

namespace {

constexpr int kWaitMs = 120'000;
const char* const kOutputDirVariable = "ORVANE_MAINWND_EXPORT_E2E_DIR";

void choose(QLCustomPopupButton* popUp, const QString& title) {
    const int index = popUp->findText(title);
    ASSERT_GE(index, 0) << title.toStdString();
    popUp->setCurrentIndex(index);
    emit popUp->activated(index);
}

// The merged output of a process, read until a line shows up or the process ends.
class Output {
  public:
    explicit Output(QProcess& process) : process_(process) {}
    // The first line starting with `prefix`; empty when none came in time.
    QString waitForLineStarting(const QString& prefix) {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            for (const QString& line : QString::fromUtf8(text_).split('\n'))
                if (line.startsWith(prefix))
                    return line;
            if (timer.elapsed() > kWaitMs)
                return {};
            if (!process_.waitForReadyRead(100) && process_.state() == QProcess::NotRunning) {
                text_ += process_.readAll();
                if (!QString::fromUtf8(text_).contains(prefix))
                    return {};
            }
            text_ += process_.readAll();
        }
    }
    std::string all() const { return text_.toStdString(); }

  private:
    QProcess& process_;
    QByteArray text_;
};

}  // namespace

// The tool's side, run by the stand-in editor with the bundle name and the socket path as its
// last arguments. Skipped in an ordinary run.
TEST(MainWndExportEndToEnd, ToolSide) {
    const QString outDir = qEnvironmentVariable(kOutputDirVariable);
    if (outDir.isEmpty())
        GTEST_SKIP() << "the tool's half of MainWndExportEndToEnd.ExportsAMarkedClipAndHandsItOver";
    LaunchArguments::setArguments(QCoreApplication::arguments());
    KestCommonObjectFactory::resetForTesting();
    LosslessAndVekClient& client = LosslessAndVekClient::standardLosslessAndVekClient();
    ASSERT_TRUE(client.establishTaskConnection());
    QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), kWaitMs);

    // A 16:9 clip whose pictures carry their frame numbers (MPEG-4, so that the encoder sizes the
    // bit rate by the output's pixels and the number cells stay sharp at 1280x720).
    FrameCodedClip::Options o;
    o.codec = FrameCodedClip::Codec::Mpeg4;
    o.container = FrameCodedClip::Container::Mov;
    o.frames = 60;
    o.rateNum = 30;
    o.rateDen = 1;
    o.width = 320;
    o.height = 180;
    const QString clipPath = QString::fromStdString(FrameCodedClip::make(o));
    ASSERT_FALSE(clipPath.isEmpty());

    OrvaneMainWndCtrl ctrl(QStringLiteral("OrvaneMainWndCtrl"));
    ctrl.showWindow();
    ctrl.importLocalFiles({clipPath});
    QTRY_VERIFY_WITH_TIMEOUT(ctrl._timelineOject != nullptr, kWaitMs);
    const std::shared_ptr<NRTimelineObject> clip = ctrl._timelineOject;
    clip->addMarkInfoWithStartFrameIndex(0, 29);
    const auto mark = clip->markInfoFromFrameIndex(0);
    ASSERT_TRUE(mark);
    mark->setEnabledSpeed(true);
    mark->setSpeedValue(2.0);

    // The user picks the folder, MOV, 1280x720, 30 fps and the hand-over, then OK.
    UserDefaults::standardUserDefaults().setObject(outDir, kSelectdFilePathStringKey);
    MainQueue::async([&ctrl] {
        ASSERT_TRUE(ctrl.exportWindowController);
        VideoExportWindowController& settings = *ctrl.exportWindowController;
        choose(settings.formatPopButton, "MOV");
        choose(settings.resolutionPopButton, "1280x720");
        choose(settings.frameRatePopButton, "30 fps");
        choose(settings.combAfterPopButton, "Upload to Vantrel");
        settings.OKButton->click();
    });
    ctrl.clickExport();  // returns once the progress window's run has ended
    EXPECT_TRUE(clip->enableChangeRenderSize());
    std::printf("tool: export ended\n");
    std::fflush(stdout);

    // The editor ends the link when it is done; the client then ends this process with status 0.
    QTest::qWait(kWaitMs);
    FAIL() << "the editor did not end the link";
}

TEST(MainWndExportEndToEnd, ExportsAMarkedClipAndHandsItOver) {
#if !defined(ORVANE_EDITOR_STANDIN)
    GTEST_SKIP() << "no stand-in editor in this build";
#else
    TempDir out;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kOutputDirVariable, out.path());

    // A real display when Xvfb is installed.
    QProcess xvfb;
    const QString xvfbProgram = QStandardPaths::findExecutable("Xvfb");
    if (!xvfbProgram.isEmpty()) {
        xvfb.start(xvfbProgram,
                   {"-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"});
        if (xvfb.waitForStarted() && xvfb.waitForReadyRead(20000)) {
            const QString display = QString::fromUtf8(xvfb.readLine()).trimmed();
            env.insert("DISPLAY", ":" + display);
            env.insert("QT_QPA_PLATFORM", "xcb");
            std::printf("the tool runs under Xvfb on :%s\n", qPrintable(display));
        }
    }

    QProcess editor;
    editor.setProcessEnvironment(env);
    editor.setProcessChannelMode(QProcess::MergedChannels);
    editor.start(ORVANE_EDITOR_STANDIN, {"--", QCoreApplication::applicationFilePath(),
                                         "--gtest_filter=MainWndExportEndToEnd.ToolSide"});
    ASSERT_TRUE(editor.waitForStarted());
    Output lines(editor);

    const QString expected = out.path() + "/My Video.mov";
    EXPECT_EQ(lines.waitForLineStarting("editor: hand-over: "),
              "editor: hand-over: " + expected + "-QLDrovikToVantrel-")
        << lines.all();
    EXPECT_EQ(lines.waitForLineStarting("tool: export ended"), "tool: export ended") << lines.all();
    editor.write("quit\n");
    EXPECT_EQ(lines.waitForLineStarting("editor: tool exited"), "editor: tool exited with status 0")
        << lines.all();
    EXPECT_TRUE(editor.waitForFinished(kWaitMs));
    if (xvfb.state() != QProcess::NotRunning) {
        xvfb.terminate();
        xvfb.waitForFinished(5000);
    }

    // The file plays: 1280x720 at 30 fps, 15 frames of the doubled first second and 30 at normal
    // speed, each showing the source frame it should.
    ASSERT_TRUE(QFileInfo(expected).isFile());
    auto probe = KestMediaProbe::open(expected.toStdString());
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->width(), 1280);
    EXPECT_EQ(probe->height(), 720);
    EXPECT_EQ(probe->frameRate(), (KestRational{30, 1}));
    ASSERT_EQ(probe->frameCount(), 45);
    KestFrameSource::Options options;
    options.format = KestPixelFormat::Yuv420p;
    auto source = KestFrameSource::open(probe, options);
    ASSERT_TRUE(source);
    for (int64_t k = 0; k < 45; ++k) {
        const auto frame = source->frameAt(k);
        ASSERT_TRUE(frame) << k;
        const int shown =
            FrameCodedClip::readFrameNumber(frame->plane(0), frame->stride(0), 1280, 720, 1);
        EXPECT_EQ(shown, k < 15 ? 2 * k : k + 15) << "output frame " << k;
    }
#endif
}
