/*
 * Tests the import progress sheet. ImportWndController takes per-file progress maps through
 * loadFilesStart and a final list of failed paths through loadFilesEnd, and it queues both for the
 * main thread, so each test drains MainQueue before checking the result. A FakeSheetHost installed
 * as the current SheetHost records every sheet begun and ended, so attachment to mainWindow can be
 * checked without a real window system. An import that ends with failed files swaps the progress
 * window for the shared InfoAlertController, shown as a sheet on the same window. That alert's OK,
 * or Escape, closes it and runs the completion passed to loadFilesEnd.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTextEdit>
#include <memory>
#include <thread>

#include "ImportProgress/ImportWndController.h"
#include "InfoAlertWnd/InfoAlertController.h"
#include "Modal/LosslessCopyFileImportDelegate.h"
#include "Platform/MainQueue.h"
#include "Platform/SheetHost.h"
#include "Tools/ImageButton.h"
#include "Tools/UrlLabel.h"
#include "support/FakeSheetHost.h"

namespace {

// Builds a report with the three keys loadFilesStart reads: the current path, its zero-based index
// and the total count, the numbers as qulonglong; progress("/clips/p0.mp4", 0, 3) becomes the
// label "Loading files(0/3):\n/clips/p0.mp4".
QVariantMap progress(const QString& path, int index, int count) {
    return {{ImportCurrentMediaFileKey, path},
            {ImportCurrentMediaFileIndexKey, qulonglong(index)},
            {ImportMediaFileCountKey, qulonglong(count)}};
}

class ImportSheetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The fake host is made current before the controller is set up, so every sheet the
        // controller begins or ends during the test is recorded by it.
        sheets = std::make_shared<FakeSheetHost>();
        SheetHost::setCurrent(sheets);
        controller.loadWindow();
        controller.setModalForWindow(&mainWindow);
    }
    void TearDown() override {
        // The alert controller is a shared object that outlives each fixture. Pressing its first
        // button and draining until no alert is shown keeps a leftover alert, or one queued behind
        // it, from reaching the next test.
        InfoAlertController* alert = InfoAlertController::sharedAlertController();
        while (alert->isAlertShown()) {
            alert->btnFirst_->click();
            MainQueue::drain();
        }
    }
    // True while the sheet that the fake host has attached to mainWindow is this controller's
    // window.
    bool attached() { return sheets->attachedSheet(&mainWindow) == controller.window(); }

    std::shared_ptr<FakeSheetHost> sheets;
    QWidget mainWindow;
    ImportWndController controller;
};

}  // namespace

// The label shows the index as given, so three files read 0/3, 1/3 and 2/3, never 3/3. The sheet
// is begun once per import, not once per report, and an end with one failed path and no cancel
// hides the progress window and shows the alert in its place.
TEST_F(ImportSheetTest, ThreeFilesShowZeroBasedIndexesThenTheFailedOneInTheAlert) {
    EXPECT_EQ(controller._cancelButton->title(), "Cancel");
    EXPECT_FALSE(controller._cancelButton->image().isNull());
    EXPECT_EQ(controller.importFailedTipString(), QString("Failed in Loading files."));

    QStringList texts;
    for (int i = 0; i < 3; ++i) {
        controller.loadFilesStart(progress(QString("/clips/p%1.mp4").arg(i), i, 3));
        EXPECT_EQ(controller.isRunModalNow(), i > 0);  // the first report is only queued
        MainQueue::drain();
        EXPECT_TRUE(controller.isRunModalNow());
        EXPECT_TRUE(attached());
        texts << controller._loadingFileLabel->text();
    }
    EXPECT_EQ(texts, QStringList({"Loading files(0/3):\n/clips/p0.mp4",
                                  "Loading files(1/3):\n/clips/p1.mp4",
                                  "Loading files(2/3):\n/clips/p2.mp4"}));
    EXPECT_EQ(sheets->begun.size(), 1u);  // attached once per import
    EXPECT_EQ(controller.loadTitle(), texts.last());

    controller.loadFilesEnd({"/clips/p1.mp4"}, false);
    MainQueue::drain();
    EXPECT_FALSE(controller.isRunModalNow());
    EXPECT_FALSE(controller.window()->isVisible());
    InfoAlertController* alert = InfoAlertController::sharedAlertController();
    ASSERT_TRUE(alert->isAlertShown());
    // The alert takes the progress sheet's place on the same parent window.
    EXPECT_EQ(sheets->attachedSheet(&mainWindow), alert->window());
    EXPECT_EQ(alert->txtMessage_->text(), "Failed in Loading files.");
    EXPECT_EQ(alert->txtInformative_->text(), "");
    // The details come from failedFilesDetails, so they begin with the failed path followed by
    // CRLF.
    EXPECT_TRUE(alert->textvDetails_->toPlainText().startsWith("/clips/p1.mp4"));
    EXPECT_EQ(alert->txtShowDetails_->text(), "Show details");
    EXPECT_EQ(alert->btnFirst_->title(), "OK");
    EXPECT_TRUE(alert->btnSecond_->isHidden());
    EXPECT_EQ(alert->urlSupportLink_->isHidden(), false);
}

// Escape answers the failed-files alert as its only button, OK, does, also with the keyboard in
// its opened details; the import's completion then runs.
TEST_F(ImportSheetTest, TheFailedFilesAlertClosesOnEscapeAsItsOkDoes) {
    controller.loadFilesStart(progress("/clips/p0.mp4", 0, 1));
    MainQueue::drain();
    bool ended = false;
    controller.loadFilesEnd({"/clips/p0.mp4"}, false, [&] { ended = true; });
    MainQueue::drain();
    InfoAlertController* alert = InfoAlertController::sharedAlertController();
    ASSERT_TRUE(alert->isAlertShown());
    // Escape is sent to the opened details view, not to the window, so the key must still reach
    // the alert from inside that view.
    alert->btnShowDetails_->click();
    ASSERT_FALSE(alert->textvDetails_->isHidden());
    QTest::keyClick(alert->textvDetails_, Qt::Key_Escape);
    MainQueue::drain();
    EXPECT_FALSE(alert->isAlertShown());
    // kDefaultButtonTag is the code OK gives, so Escape answered exactly as OK does.
    EXPECT_EQ(alert->returnCode(), InfoAlertController::kDefaultButtonTag);
    EXPECT_FALSE(sheets->hasAttachedSheet(&mainWindow));
    EXPECT_TRUE(ended);
}

// failedFilesDetails puts CRLF after every path, the last one included, and gives an empty string
// for no paths; {"p1", "p2"} gives "p1\r\np2\r\n".
TEST(ImportSheet, FailedFilesDetailsEndEveryPathWithCrLf) {
    EXPECT_EQ(ImportWndController::failedFilesDetails({"p1", "p2"}), "p1\r\np2\r\n");
    EXPECT_EQ(ImportWndController::failedFilesDetails({"p1"}), "p1\r\n");
    EXPECT_EQ(ImportWndController::failedFilesDetails({}), "");
}

TEST_F(ImportSheetTest, AnEndWithoutFailuresClosesWithoutAlertAndASecondImportReattaches) {
    for (int import = 0; import < 2; ++import) {
        // Start and end are both queued before the single drain, so they must run in the order
        // sent for the sheet to end detached. Each import begins and ends its own sheet, which
        // gives two of each after two imports.
        controller.loadFilesStart(progress("/clips/a.mov", 0, 1));
        controller.loadFilesEnd({}, false);
        MainQueue::drain();
        EXPECT_FALSE(controller.isRunModalNow());
        EXPECT_FALSE(attached());
    }
    EXPECT_EQ(sheets->begun.size(), 2u);
    EXPECT_EQ(sheets->ended.size(), 2u);
    EXPECT_FALSE(InfoAlertController::sharedAlertController()->isAlertShown());
}

TEST_F(ImportSheetTest, BadReportsAndAMissingWindowChangeNothing) {
    QVariantMap partial = progress("/clips/a.mov", 0, 1);
    // A report missing the count key is ignored: no modal run starts and no sheet is begun.
    partial.remove(ImportMediaFileCountKey);
    controller.loadFilesStart(partial);
    MainQueue::drain();
    EXPECT_FALSE(controller.isRunModalNow());
    EXPECT_TRUE(sheets->begun.empty());

    // With no window to attach to, reports still update the label, but no sheet is begun, and
    // failures show no alert.
    controller.setModalForWindow(nullptr);
    controller.loadFilesStart(progress("/clips/a.mov", 0, 1));
    MainQueue::drain();
    EXPECT_EQ(controller._loadingFileLabel->text(), "Loading files(0/1):\n/clips/a.mov");
    EXPECT_TRUE(sheets->begun.empty());
    controller.loadFilesEnd({"/clips/a.mov"}, false);
    MainQueue::drain();
    EXPECT_FALSE(InfoAlertController::sharedAlertController()->isAlertShown());
}

TEST_F(ImportSheetTest, ReportsFromTheImportQueueRunOnTheMainThreadInOrder) {
    // Reports sent from another thread are only queued. After join, one drain runs them on the
    // test's thread in the order sent, so the title is the last report's and the end closes the
    // one sheet.
    std::thread worker([this] {
        controller.loadFilesStart(progress("/clips/a.mov", 0, 2));
        controller.loadFilesStart(progress("/clips/b.mov", 1, 2));
        controller.loadFilesEnd({}, false);
    });
    worker.join();
    MainQueue::drain();
    EXPECT_EQ(controller.loadTitle(), QString("Loading files(1/2):\n/clips/b.mov"));
    EXPECT_FALSE(controller.isRunModalNow());
    EXPECT_EQ(sheets->ended.size(), 1u);
}

TEST_F(ImportSheetTest, CancelRunsTheActionSetForIt) {
    int cancels = 0;
    controller.setCancelLoadTarget([&] { ++cancels; });
    // The cancel action runs within the click itself; no drain is needed before counting it.
    controller._cancelButton->click();
    EXPECT_EQ(cancels, 1);
}
