// Export pressed while an import is under way waits for that import. When the import refuses a
// file, its failed-files alert is attached to the window first, and the export window opens only
// once the user has closed the alert, with nothing attached any more (see RealEventsSupport.h).
#include <QFile>
#include <QTimer>

#include "InfoAlertWnd/InfoAlertController.h"
#include "OrvaneMainWndCtrl/RealEventsSupport.h"
#include "OrvaneMainWndCtrl/SharedAlert.h"
#include "Platform/MainQueue.h"
#include "ViewController/ExportWindowCtrl/VideoExportWindowController.h"
#include "support/TempDir.h"

using namespace realevents;

TEST_F(RealEvents, ExportHeldByAFailingImportOpensOnlyAfterItsAlertIsClosed) {
    TempDir dir;
    const QString notAClip = dir.write("notes.mp4", "not a clip\n");
    ASSERT_FALSE(notAClip.isEmpty());
    // The one shared alert: closed first where an earlier test left one up, and at the end.
    InfoAlertController* alert = InfoAlertController::sharedAlertController();
    closeSharedAlerts();
    const std::shared_ptr<void> closeOnExit(nullptr, [](void*) { closeSharedAlerts(); });
    // The export window runs a modal loop of its own: when it shows, this notes whether a sheet
    // is attached to the main window under it, and cancels it.
    bool exportOpened = false;
    bool sheetUnderIt = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        VideoExportWindowController* settings = ctrl.exportWindowController.get();
        if (exportOpened || !settings || !settings->window()->isVisible())
            return;
        exportOpened = true;
        sheetUnderIt = SheetHost::current().hasAttachedSheet(window);
        settings->cancleButton->click();
    });
    watch.start();

    // The clip opens, the other file is refused; Export, as its button does, waits meanwhile.
    ctrl.importLocalFiles({clip->filePath(), notAClip});
    ctrl.clickExport();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alert->isAlertShown(); }, kHangGuardMs));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alert->window(), kWaitMs));
    EXPECT_EQ(SheetHost::current().attachedSheet(window), alert->window());
    MainQueue::drain();
    EXPECT_FALSE(exportOpened) << "the export window opened over the failed-files alert";

    clickOn(alert->btnFirst_);
    ASSERT_TRUE(QTest::qWaitFor([&] { return exportOpened; }, kWaitMs));
    EXPECT_FALSE(sheetUnderIt);
    EXPECT_FALSE(alert->isAlertShown());
    EXPECT_NE(ctrl._timelineOject, clip);  // the import's own clip, bound before Export opened
}
