// The export from end to end over the real engine and a real link: the stand-in editor starts
// this test executable as the tool (ToolSide), which imports a generated clip, gives it a 2x
// mark, exports it through both export windows to MOV at 1280x720 and 30 fps, and hands the file
// over to the editor, which prints it. The main window is not part of this run: the test plays
// its owner's part in the export flow. Under Xvfb when it is installed, offscreen otherwise.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "Modal/NRTimelineObject.h"
#include "Modal/OVTimelineConverter.h"
#include "Platform/ModalRunner.h"
#include "Platform/UserDefaults.h"
#include "Tools/ImageButton.h"
#include "Tools/QLCustomPopupButton.h"
#include "ViewController/ExportWindowCtrl/ExportProgressWindowController.h"
#include "ViewController/ExportWindowCtrl/ExportTestSupport.h"
#include "ViewController/ExportWindowCtrl/VideoExportWindowController.h"
#include "support/EditorStandInRun.h"
#include "support/TempDir.h"

using namespace editorstandin;

namespace {

const char* const kOutputDirVariable = "ORVANE_EXPORT_E2E_DIR";

struct ImportEnd : LosslessCopyFileImportDelegate {
    void fileImportFinishedWithObjects(const std::vector<std::shared_ptr<NRTimelineObject>>& o,
                                       const QStringList&, bool) override {
        objects = o;
        done = true;
    }
    std::vector<std::shared_ptr<NRTimelineObject>> objects;
    bool done = false;
};

}  // namespace

// The tool's side, run by the stand-in editor with the bundle name and the socket path as its
// last arguments. Skipped in an ordinary run.
TEST(ExportEndToEnd, ToolSide) {
    const QString outDir = qEnvironmentVariable(kOutputDirVariable);
    if (outDir.isEmpty())
        GTEST_SKIP() << "the tool's half of ExportEndToEnd.ExportsAMarkedClipAndHandsItOver";
    connectToolSide();
    if (HasFatalFailure())
        return;

    // A 16:9 clip whose pictures carry their frame numbers, with a 2x mark over its first second.
    const QString clipPath = makeNumberedClip();
    ASSERT_FALSE(clipPath.isEmpty());
    OVTimelineConverter converter;
    auto importEnd = std::make_shared<ImportEnd>();
    converter.setImportDelegate(importEnd);
    converter.addFiles({clipPath}, {});
    QTRY_VERIFY_WITH_TIMEOUT(importEnd->done, kHangGuardMs);
    ASSERT_EQ(importEnd->objects.size(), 1u);
    const std::shared_ptr<NRTimelineObject> clip = importEnd->objects.front();
    markFirstSecondDoubled(*clip);
    if (HasFatalFailure())
        return;

    // The settings window, as the main window runs it; the user picks MOV, 1280x720, 30 fps and
    // the hand-over, then OK.
    UserDefaults::standardUserDefaults().setObject(outDir, kSelectdFilePathStringKey);
    VideoExportWindowController settings;
    settings.loadWindow();
    settings.fileNameTextFiled->setText("My Video");
    settings._videoConvertMode = kVekConvertMode;
    settings._sourceResolution = clip->resolution();
    settings.loadFrameRatePopButtonMenu();
    settings._sourceFramerate = double(clip->originFrameRate());
    QTimer::singleShot(0, &settings, [&settings] {
        choose(settings.formatPopButton, "MOV");
        choose(settings.resolutionPopButton, "1280x720");
        choose(settings.frameRatePopButton, "30 fps");
        choose(settings.combAfterPopButton, "Upload to Vantrel");
        settings.OKButton->click();
    });
    ASSERT_EQ(ModalRunner::current().runModalForWindow(settings.window()),
              ModalRunner::kStopResponse);
    ASSERT_EQ(settings.outPutSaveFolderPath, outDir);

    // The progress window over the converter, as the main window starts it.
    const QString fileName =
        settings.getExportFileName() + "." + settings.selectedFormatExtension();
    const QString output = outDir + "/" + fileName;
    auto progress = std::make_shared<ExportProgressWindowController>();
    progress->loadWindow();
    progress->setLosslessCopyConverter(&converter);
    progress->_outputFilePath = outDir;
    progress->_outputFileName = fileName;
    progress->doSameThing = settings._doSameThing;
    progress->videoConvertMode = settings._videoConvertMode;
    converter.setOutput(output);
    converter.setEncodeParams({{OVEncodeParamResolutionKey, settings.selectedResolution()},
                               {OVEncodeParamFrameRateKey, settings.selectedFramerate()}});
    converter.start();
    ModalRunner::current().runModalForWindow(progress->window());
    EXPECT_EQ(progress->exportState(), ExportProgressWindowController::ExportState::Finished);
    std::printf("tool: exported %s\n", output.toUtf8().constData());
    std::fflush(stdout);

    // The editor ends the link when it is done; the client then ends this process with status 0.
    QTest::qWait(kHangGuardMs);
    FAIL() << "the editor did not end the link";
}

TEST(ExportEndToEnd, ExportsAMarkedClipAndHandsItOver) {
#if !defined(ORVANE_EDITOR_STANDIN)
    GTEST_SKIP() << "no stand-in editor in this build";
#else
    TempDir out;
    EditorRun run(ORVANE_EDITOR_STANDIN, "ExportEndToEnd.ToolSide", kOutputDirVariable, out.path(),
                  "1280x1024x24");
    ASSERT_TRUE(run.started());
    Output& lines = run.lines();

    const QString expected = out.path() + "/My Video.mov";
    EXPECT_EQ(lines.waitForLineStarting("tool: exported "), "tool: exported " + expected)
        << lines.all();
    EXPECT_EQ(lines.waitForLineStarting("editor: hand-over: "),
              "editor: hand-over: " + expected + "-QLDrovikToVantrel-")
        << lines.all();
    run.quitAndExpectToolExited();

    expectMarkedClipExport(expected);
#endif
}
