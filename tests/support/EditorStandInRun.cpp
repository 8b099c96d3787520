#include "support/EditorStandInRun.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>
#include <cstdio>

#include "Kest/Media/KestFrameSource.h"
#include "Kest/Media/KestMediaProbe.h"
#include "Modal/KestCommonObjectFactory.h"
#include "Modal/NRMarkInfoObject.h"
#include "Modal/NRTimelineObject.h"
#include "Platform/LaunchArguments.h"
#include "Process/LosslessAndVekClient.h"
#include "support/FrameCodedClip.h"

namespace editorstandin {

// Calling setCurrentIndex alone does not emit activated, which Qt emits only for user choices, so
// the signal is emitted by hand to act like a user pick. If the title is missing, the ASSERT fails
// the test and returns before the selection changes.
void choose(QComboBox* popUp, const QString& title) {
    const int index = popUp->findText(title);
    ASSERT_GE(index, 0) << title.toStdString();
    popUp->setCurrentIndex(index);
    emit popUp->activated(index);
}

void exitWithTheTestsStatus(LosslessAndVekClient& client) {
    // The editor's end of the link ends this process with status 0, before GoogleTest can report.
    client.setExitFunction([](int status) {
        // A failed expectation anywhere in this process turns the exit status into 1; otherwise
        // the status the editor asked for is kept.
        LosslessAndVekClient::flushAndExit(::testing::Test::HasFailure() ? 1 : status);
    });
}

// The exit hook is set before the connection is made, so an exit that comes over the link reports
// this test's result.
void connectToolSide() {
    LaunchArguments::setArguments(QCoreApplication::arguments());
    KestCommonObjectFactory::resetForTesting();
    LosslessAndVekClient& client = LosslessAndVekClient::standardLosslessAndVekClient();
    exitWithTheTestsStatus(client);
    ASSERT_TRUE(client.establishTaskConnection());
    // The connection is made asynchronously, so this polls for up to the hang guard before
    // failing.
    ASSERT_TRUE(QTest::qWaitFor([&client] { return client.isConnected(); }, kHangGuardMs));
}

// The clip is 60 frames at 30/1, which is two seconds of 320x180 MPEG-4 video in a MOV container.
QString makeNumberedClip() {
    FrameCodedClip::Options o;
    o.codec = FrameCodedClip::Codec::Mpeg4;
    o.container = FrameCodedClip::Container::Mov;
    o.frames = 60;
    o.rateNum = 30;
    o.rateDen = 1;
    o.width = 320;
    o.height = 180;
    return QString::fromStdString(FrameCodedClip::make(o));
}

// Frames 0 to 29 (the first second) are marked at speed 2.0, so 30 source frames play in 15, and
// the export is expected to have 45 frames.
void markFirstSecondDoubled(NRTimelineObject& clip) {
    clip.addMarkInfoWithStartFrameIndex(0, 29);
    const auto mark = clip.markInfoFromFrameIndex(0);
    ASSERT_TRUE(mark);
    mark->setEnabledSpeed(true);
    mark->setSpeedValue(2.0);
}

// Each pass rescans all text collected so far, so a line that arrived before the call still
// matches. The result is empty on timeout, or once the process has stopped and the prefix appears
// nowhere in its output.
QString Output::waitForLineStarting(const QString& prefix, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        for (const QString& line : QString::fromUtf8(text_).split('\n')) {
            if (line.startsWith(prefix))
                return line;
        }
        if (timer.elapsed() > timeoutMs)
            return {};
        // Polls in steps of 100 ms. After the process has stopped, whatever output is left is read
        // before giving up.
        if (!process_.waitForReadyRead(100) && process_.state() == QProcess::NotRunning) {
            text_ += process_.readAll();
            if (process_.bytesAvailable() == 0 && !QString::fromUtf8(text_).contains(prefix))
                return {};
        }
        text_ += process_.readAll();
    }
}

EditorRun::EditorRun(const QString& editorProgram, const QString& toolFilter,
                     const char* outDirVariable, const QString& outDir, const QString& screen,
                     const QStringList& toolLauncher) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(outDirVariable, outDir);

    // Xvfb is used only when it is found on PATH. With -displayfd 1 it writes its display number
    // to stdout as its first line. If that line never comes, the inherited display is kept.
    const QString xvfbProgram = QStandardPaths::findExecutable("Xvfb");
    if (!xvfbProgram.isEmpty()) {
        xvfb_.start(xvfbProgram, {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
        if (xvfb_.waitForStarted(kHangGuardMs) && xvfb_.waitForReadyRead(kHangGuardMs)) {
            const QString display = QString::fromUtf8(xvfb_.readLine()).trimmed();
            env.insert("DISPLAY", ":" + display);
            env.insert("QT_QPA_PLATFORM", "xcb");
            std::printf("the tool runs under Xvfb on :%s\n", qPrintable(display));
        }
    }

    editor_.setProcessEnvironment(env);
    // Merged channels put stdout and stderr into the one stream that Output reads.
    editor_.setProcessChannelMode(QProcess::MergedChannels);
    // The arguments are "--", then the launcher words, then this binary with a filter, so the tool
    // process runs only the tool-side test.
    editor_.start(editorProgram, QStringList{"--"} + toolLauncher +
                                     QStringList{QCoreApplication::applicationFilePath(),
                                                 "--gtest_filter=" + toolFilter});
    started_ = editor_.waitForStarted(kHangGuardMs);
    lines_ = std::make_unique<Output>(editor_);
}

// Only Xvfb is stopped here; the editor process is left to its QProcess member.
EditorRun::~EditorRun() {
    if (xvfb_.state() != QProcess::NotRunning) {
        xvfb_.terminate();
        xvfb_.waitForFinished(5000);
    }
}

void EditorRun::send(const QString& command) {
    editor_.write((command + '\n').toUtf8());
}

// On a wrong or missing exit line, the editor's whole collected output is printed with the
// failure.
void EditorRun::quitAndExpectToolExited() {
    editor_.write("quit\n");
    EXPECT_EQ(lines_->waitForLineStarting("editor: tool exited"),
              "editor: tool exited with status 0")
        << lines_->all();
    EXPECT_TRUE(editor_.waitForFinished(kHangGuardMs));
    if (xvfb_.state() != QProcess::NotRunning) {
        xvfb_.terminate();
        xvfb_.waitForFinished(5000);
    }
}

// For example, output frame 10 should show source frame 20, and output frame 15 should show source
// frame 30.
void expectMarkedClipExport(const QString& path) {
    ASSERT_TRUE(QFileInfo(path).isFile());
    auto probe = KestMediaProbe::open(path.toStdString());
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
        // Below frame 15 the doubled second shows every other source frame (2k); after that,
        // frames play one to one, shifted by the 15 frames saved.
        EXPECT_EQ(shown, k < 15 ? 2 * k : k + 15) << "output frame " << k;
    }
}

}  // namespace editorstandin
