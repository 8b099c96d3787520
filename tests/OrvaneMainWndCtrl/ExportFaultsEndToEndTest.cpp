// The export's faults from end to end, over the real engine and a real link: the stand-in editor
// starts this test executable as the tool (a ToolSide test), which exports a generated clip
// through the main window and its export windows as the user would.
// - The editor quits while the export runs: the tool exits with status 0 and leaves no part of
//   the movie in the output folder.
// - The disk fills while the export runs (the tool runs under a file-size limit): the failure is
//   shown, nothing is handed over and no part of the movie is left; once there is room again the
//   same export succeeds under the same name and is handed over.
// Under Xvfb when it is installed, offscreen otherwise.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "Modal/NRTimelineObject.h"
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"
#include "Platform/MainQueue.h"
#include "Platform/ModalRunner.h"
#include "Platform/UserDefaults.h"
#include "Tools/ImageButton.h"
#include "Tools/QLCustomPopupButton.h"
#include "ViewController/ExportWindowCtrl/VideoExportWindowController.h"
#include "support/EditorStandInRun.h"
#include "support/FakeSheetHost.h"
#include "support/FrameCodedClip.h"
#include "support/TempDir.h"

using namespace editorstandin;

namespace {

const char* const kOutputDirVariable = "ORVANE_EXPORT_FAULTS_E2E_DIR";
const char* const kClipVariable = "ORVANE_EXPORT_FAULTS_E2E_CLIP";
// Well below the marked clip's export at 1280x720, well above what the tool writes otherwise.
const char* const kFileSizeLimit = "8192";

// Every entry of `folder`, hidden ones too.
QStringList entriesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

void say(const QString& line) {
    std::printf("tool: %s\n", qPrintable(line));
    std::fflush(stdout);
}

// Opens `clipPath` in the main window and waits for the clip.
std::shared_ptr<NRTimelineObject> openClip(OrvaneMainWndCtrl& ctrl, const QString& clipPath) {
    ctrl.showWindow();
    ctrl.importLocalFiles({clipPath});
    if (!QTest::qWaitFor([&ctrl] { return ctrl._timelineOject != nullptr; }, kHangGuardMs))
        return nullptr;
    return ctrl._timelineOject;
}

// Exports as the user does: the folder, MOV, `resolution`, 30 fps and the hand-over, then OK.
// Returns once the progress window's run has ended.
void exportAsMov(OrvaneMainWndCtrl& ctrl, const QString& outDir, const QString& resolution) {
    UserDefaults::standardUserDefaults().setObject(outDir, kSelectdFilePathStringKey);
    MainQueue::async([&ctrl, resolution] {
        ASSERT_TRUE(ctrl.exportWindowController);
        VideoExportWindowController& settings = *ctrl.exportWindowController;
        choose(settings.formatPopButton, "MOV");
        choose(settings.resolutionPopButton, resolution);
        choose(settings.frameRatePopButton, "30 fps");
        choose(settings.combAfterPopButton, "Upload to Vantrel");
        settings.OKButton->click();
    });
    ctrl.clickExport();
}

// The tool's side ends when the editor ends the link; reaching the end is a failure.
void waitForTheLinkToEnd() {
    QTest::qWait(kHangGuardMs);
    FAIL() << "the editor did not end the link";
}

}  // namespace

// The tool's side of TheEditorQuittingMidExportLeavesNoPartialFile. Skipped in an ordinary run.
TEST(ExportFaultsEndToEnd, QuitToolSide) {
    const QString outDir = qEnvironmentVariable(kOutputDirVariable);
    if (outDir.isEmpty())
        GTEST_SKIP() << "the tool's half of a test of ExportFaultsEndToEnd";
    connectToolSide();
    if (HasFatalFailure())
        return;

    // Twenty seconds at 1920x1080: the export is still running when the editor quits.
    FrameCodedClip::Options o;
    o.codec = FrameCodedClip::Codec::Mpeg4;
    o.container = FrameCodedClip::Container::Mov;
    o.frames = 600;
    o.rateNum = 30;
    o.rateDen = 1;
    o.width = 320;
    o.height = 180;
    const QString clipPath = QString::fromStdString(FrameCodedClip::make(o));
    ASSERT_FALSE(clipPath.isEmpty());
    OrvaneMainWndCtrl ctrl(QStringLiteral("OrvaneMainWndCtrl"));
    ASSERT_TRUE(openClip(ctrl, clipPath));

    // Tells the editor's side once the progress window shows progress.
    QTimer watch;
    bool told = false;
    QObject::connect(&watch, &QTimer::timeout, [&told] {
        QWidget* modal = ModalRunner::current().modalWindow();
        auto* bar = modal ? modal->findChild<QProgressBar*>() : nullptr;
        if (!told && bar && bar->value() > 0) {
            told = true;
            say("export under way");
        }
    });
    watch.start(20);
    exportAsMov(ctrl, outDir, "1920x1080");
    say("export ended");
    waitForTheLinkToEnd();
}

TEST(ExportFaultsEndToEnd, TheEditorQuittingMidExportLeavesNoPartialFile) {
#if !defined(ORVANE_EDITOR_STANDIN)
    GTEST_SKIP() << "no stand-in editor in this build";
#else
    TempDir out;
    EditorRun run(ORVANE_EDITOR_STANDIN, "ExportFaultsEndToEnd.QuitToolSide", kOutputDirVariable,
                  out.path(), "1600x1000x24");
    ASSERT_TRUE(run.started());
    Output& lines = run.lines();
    ASSERT_EQ(lines.waitForLineStarting("tool: export under way"), "tool: export under way")
        << lines.all();
    // The movie is being written beside where it goes, under a hidden temporary name.
    const QStringList writing = entriesIn(out.path());
    ASSERT_EQ(writing.size(), 1) << writing.join(' ').toStdString();
    EXPECT_TRUE(writing.first().startsWith(".My Video.mov.partial-"))
        << writing.first().toStdString();

    run.quitAndExpectToolExited();
    EXPECT_TRUE(entriesIn(out.path()).isEmpty()) << entriesIn(out.path()).join(' ').toStdString();
    EXPECT_EQ(lines.all().find("tool: export ended"), std::string::npos) << lines.all();
#endif
}

// The tool's side of AFullDiskFailsTheExportAndTheToolGoesOn, run under a file-size limit.
// Skipped in an ordinary run.
TEST(ExportFaultsEndToEnd, DiskFullToolSide) {
    const QString outDir = qEnvironmentVariable(kOutputDirVariable);
    const QString clipPath = qEnvironmentVariable(kClipVariable);
    if (outDir.isEmpty() || clipPath.isEmpty())
        GTEST_SKIP() << "the tool's half of a test of ExportFaultsEndToEnd";
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    ASSERT_NE(limit.rlim_cur, RLIM_INFINITY) << "the tool runs without a file-size limit";
    auto* sheets = dynamic_cast<FakeSheetHost*>(&SheetHost::current());
    ASSERT_TRUE(sheets);
    connectToolSide();
    if (HasFatalFailure())
        return;

    OrvaneMainWndCtrl ctrl(QStringLiteral("OrvaneMainWndCtrl"));
    const std::shared_ptr<NRTimelineObject> clip = openClip(ctrl, clipPath);
    ASSERT_TRUE(clip);
    markFirstSecondDoubled(*clip);
    if (HasFatalFailure())
        return;

    // The disk fills part way: the progress window ends with its failure alert.
    const size_t alertsBefore = sheets->alerts.size();
    exportAsMov(ctrl, outDir, "1280x720");
    ASSERT_GT(sheets->alerts.size(), alertsBefore);
    say("export failed: " + sheets->alerts.back().options.messageText);
    const QStringList left = entriesIn(outDir);
    say("left in the output folder: " +
        (left.isEmpty() ? QStringLiteral("nothing") : left.join(' ')));

    // The tool goes on: the window shows the clip with its mark, the size follows the player.
    EXPECT_TRUE(ctrl.window()->isVisible());
    EXPECT_EQ(ctrl._timelineOject, clip);
    EXPECT_EQ(clip->markInfoCount(), 1);
    EXPECT_TRUE(clip->enableChangeRenderSize());

    // Room again: the same export succeeds and is handed over.
    limit.rlim_cur = limit.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    exportAsMov(ctrl, outDir, "1280x720");
    say("second export ended");
    waitForTheLinkToEnd();
}

TEST(ExportFaultsEndToEnd, AFullDiskFailsTheExportAndTheToolGoesOn) {
#if !defined(ORVANE_EDITOR_STANDIN)
    GTEST_SKIP() << "no stand-in editor in this build";
#else
    const QString prlimit = QStandardPaths::findExecutable("prlimit");
    if (prlimit.isEmpty())
        GTEST_SKIP() << "prlimit is not installed";
    // Made here, so the tool writes nothing large but the movie.
    const QString clip = makeNumberedClip();
    ASSERT_FALSE(clip.isEmpty());
    qputenv(kClipVariable, clip.toUtf8());
    TempDir out;
    // Only the soft limit: the tool may lift it again, as freeing space would.
    EditorRun run(ORVANE_EDITOR_STANDIN, "ExportFaultsEndToEnd.DiskFullToolSide",
                  kOutputDirVariable, out.path(), "1600x1000x24",
                  {prlimit, QStringLiteral("--fsize=%1:").arg(kFileSizeLimit), "--"});
    qunsetenv(kClipVariable);
    ASSERT_TRUE(run.started());
    Output& lines = run.lines();

    EXPECT_EQ(lines.waitForLineStarting("tool: export failed: "),
              "tool: export failed: The movie could not be created.")
        << lines.all();
    EXPECT_EQ(lines.waitForLineStarting("tool: left in the output folder: "),
              "tool: left in the output folder: nothing")
        << lines.all();
    // The first attempt left nothing, so the second takes the same name.
    const QString expected = out.path() + "/My Video.mov";
    EXPECT_EQ(lines.waitForLineStarting("editor: hand-over: "),
              "editor: hand-over: " + expected + "-QLDrovikToVantrel-")
        << lines.all();
    EXPECT_EQ(lines.waitForLineStarting("tool: second export ended"), "tool: second export ended")
        << lines.all();
    run.quitAndExpectToolExited();
    EXPECT_EQ(entriesIn(out.path()), QStringList{"My Video.mov"});
    expectMarkedClipExport(expected);
#endif
}
