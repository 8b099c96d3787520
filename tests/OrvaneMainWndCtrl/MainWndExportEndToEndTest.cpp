// The export through the main window from end to end, over the real engine and a real link: the
// stand-in editor starts this test executable as the tool (ToolSide), which opens a generated
// clip in the main window, gives it a 2x mark and exports it with the user's choices (MOV,
// 1280x720, 30 fps, hand-over to the editor); the editor prints the paths it received. Under Xvfb
// when it is installed, offscreen otherwise.
#include <gtest/gtest.h>

#include <QTest>
#include <cstdio>

#include "Modal/NRTimelineObject.h"
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"
#include "Platform/MainQueue.h"
#include "Platform/UserDefaults.h"
#include "Tools/ImageButton.h"
#include "Tools/QLCustomPopupButton.h"
#include "ViewController/ExportWindowCtrl/VideoExportWindowController.h"
#include "support/EditorStandInRun.h"
#include "support/TempDir.h"

using namespace editorstandin;

namespace {

const char* const kOutputDirVariable = "ORVANE_MAINWND_EXPORT_E2E_DIR";

}  // namespace

// The tool's side, run by the stand-in editor with the bundle name and the socket path as its
// last arguments. Skipped in an ordinary run.
TEST(MainWndExportEndToEnd, ToolSide) {
    const QString outDir = qEnvironmentVariable(kOutputDirVariable);
    if (outDir.isEmpty())
        GTEST_SKIP() << "the tool's half of MainWndExportEndToEnd.ExportsAMarkedClipAndHandsItOver";
    connectToolSide();
    if (HasFatalFailure())
        return;

    // A 16:9 clip whose pictures carry their frame numbers.
    const QString clipPath = makeNumberedClip();
    ASSERT_FALSE(clipPath.isEmpty());

    OrvaneMainWndCtrl ctrl(QStringLiteral("OrvaneMainWndCtrl"));
    ctrl.showWindow();
    ctrl.importLocalFiles({clipPath});
    QTRY_VERIFY_WITH_TIMEOUT(ctrl._timelineOject != nullptr, kHangGuardMs);
    const std::shared_ptr<NRTimelineObject> clip = ctrl._timelineOject;
    markFirstSecondDoubled(*clip);
    if (HasFatalFailure())
        return;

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
    QTest::qWait(kHangGuardMs);
    FAIL() << "the editor did not end the link";
}

TEST(MainWndExportEndToEnd, ExportsAMarkedClipAndHandsItOver) {
#if !defined(ORVANE_EDITOR_STANDIN)
    GTEST_SKIP() << "no stand-in editor in this build";
#else
    TempDir out;
    EditorRun run(ORVANE_EDITOR_STANDIN, "MainWndExportEndToEnd.ToolSide", kOutputDirVariable,
                  out.path(), "1600x1000x24");
    ASSERT_TRUE(run.started());
    Output& lines = run.lines();

    const QString expected = out.path() + "/My Video.mov";
    EXPECT_EQ(lines.waitForLineStarting("editor: hand-over: "),
              "editor: hand-over: " + expected + "-QLDrovikToVantrel-")
        << lines.all();
    EXPECT_EQ(lines.waitForLineStarting("tool: export ended"), "tool: export ended") << lines.all();
    run.quitAndExpectToolExited();

    expectMarkedClipExport(expected);
#endif
}
