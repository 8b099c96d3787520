// A LUT file that does not parse, imported as the user does in the real main window over the real
// engine: the colour page, "Load New LUT...", the file chosen in the open panel. The refusal alert
// names it; the LUT list, the chosen LUT and the clip's LUT stay as they were, nothing is stored,
// and the next import works.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include "Modal/NRTimelineObject.h"
#include "Modal/OV3DLUTFileManager.h"
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"
#include "Tools/ImageButton.h"
#include "Tools/QLCustomPopupButton.h"
#include "ViewController/TuningColor/TuningColorController.h"
#include "support/FakeSheetHost.h"
#include "support/FrameCodedClip.h"
#include "support/HangGuard.h"
#include "support/TempDir.h"

namespace {

QString writeFile(const TempDir& dir, const QString& name, const QByteArray& text) {
    QFile f(dir.file(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return f.fileName();
}

QStringList items(const QComboBox& popUp) {
    QStringList out;
    for (int i = 0; i < popUp.count(); ++i)
        out << popUp.itemText(i);
    return out;
}

// The host's open panel answers OK with `path`; "Load New LUT..." is chosen as the user does.
// Returns once the import has ended.
void importThroughTheMenu(FakeSheetHost& host, TuningColorController& panel, const QString& path) {
    QComboBox& popUp = *panel._lut3DPupButton;
    host.panelAnswer = std::pair{int(SheetHost::kOKButton), QStringList{path}};
    const int index = popUp.findText(QStringLiteral("Load New LUT..."));
    ASSERT_EQ(index, TuningColorController::kLoadNewLUTIndex);
    popUp.setCurrentIndex(index);
    emit popUp.activated(index);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.isImportingLUTFiles(); }, kHangGuardMs));
}

}  // namespace

TEST(MainWndLutImport, AFileThatDoesNotParseIsRefusedAndNothingChanges) {
    FrameCodedClip::Options options;
    options.width = 320;
    options.height = 180;
    const QString clipPath = QString::fromStdString(FrameCodedClip::make(options));
    ASSERT_FALSE(clipPath.isEmpty());
    TempDir dir;
    const QByteArray table =
        "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
    const QString teal = writeFile(dir, "teal.cube", table);
    // Declares a 2x2x2 table and holds three rows of it.
    const QString broken = writeFile(dir, "broken.cube", "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n");
    const QString warm = writeFile(dir, "warm.cube", table);

    auto host = std::make_shared<FakeSheetHost>();
    SheetHost::setCurrent(host);
    {
        OrvaneMainWndCtrl ctrl(QStringLiteral("OrvaneMainWndCtrl"));
        ctrl.showWindow();
        ctrl.importLocalFiles({clipPath});
        ASSERT_TRUE(QTest::qWaitFor([&] { return ctrl._timelineOject != nullptr; }, kHangGuardMs));
        const std::shared_ptr<NRTimelineObject> clip = ctrl._timelineOject;
        ctrl.pageColorButton->click();
        ASSERT_TRUE(ctrl._tuningColorController);
        QComboBox& popUp = *ctrl._tuningColorController->_lut3DPupButton;
        ASSERT_TRUE(popUp.isVisible());

        importThroughTheMenu(*host, *ctrl._tuningColorController, teal);
        ASSERT_EQ(popUp.currentText(), "teal");
        ASSERT_EQ(clip->editParamWithKey(OV3DLUTFileAliasKey).toString(), "teal");
        const QStringList listed = items(popUp);
        OV3DLUTFileManager& store = OV3DLUTFileManager::sharedOV3DLUTFileManager();
        const QStringList stored = QDir(store.lutFilesFolder()).entryList(QDir::Files);

        importThroughTheMenu(*host, *ctrl._tuningColorController, broken);
        ASSERT_EQ(host->alerts.size(), 1u);
        EXPECT_EQ(host->alerts.back().options.messageText,
                  "\"broken.cube\" is in an unsupported format and cannot be loaded.");
        EXPECT_EQ(host->alerts.back().options.buttons, QStringList{"OK"});
        EXPECT_EQ(items(popUp), listed);
        EXPECT_EQ(popUp.currentText(), "teal");
        EXPECT_EQ(clip->editParamWithKey(OV3DLUTFileAliasKey).toString(), "teal");
        EXPECT_EQ(QDir(store.lutFilesFolder()).entryList(QDir::Files), stored);
        EXPECT_EQ(store.all3DLutFiles().value_or(QStringList{}).count("broken"), 0);

        // The panel goes on: the next LUT is imported and applied.
        importThroughTheMenu(*host, *ctrl._tuningColorController, warm);
        EXPECT_EQ(popUp.currentText(), "warm");
        EXPECT_EQ(clip->editParamWithKey(OV3DLUTFileAliasKey).toString(), "warm");
        EXPECT_EQ(host->alerts.size(), 1u);
    }
    SheetHost::setCurrent(std::make_shared<FakeSheetHost>());
}
