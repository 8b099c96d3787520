// A damaged clip (a camera clip cut short, as by an interrupted copy) opened in the real main
// window over the real engine: refused with the failed-files alert on the window, which names
// it; once the alert is closed the next clip opens. The same through the real executable under
// Xvfb, with a file that is no clip at all, is in tests/OrvaneDelegate/EndToEndTest.cpp.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTextEdit>

#include "InfoAlertWnd/InfoAlertController.h"
#include "Modal/NRTimelineObject.h"
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"
#include "Platform/MainQueue.h"
#include "Tools/ImageButton.h"
#include "support/FakeSheetHost.h"
#include "support/FrameCodedClip.h"
#include "support/HangGuard.h"
#include "support/TempDir.h"

TEST(MainWndImportFault, ADamagedClipIsRefusedWithTheFailedFilesAlertAndTheToolGoesOn) {
    FrameCodedClip::Options options;
    options.width = 320;
    options.height = 180;
    options.audio = true;
    const QString made = QString::fromStdString(FrameCodedClip::make(options));
    ASSERT_FALSE(made.isEmpty());
    TempDir dir;
    const QString ride = dir.file("ride.mp4");
    const QString damaged = dir.file("damaged.mp4");
    const QString again = dir.file("again.mp4");
    for (const QString& copy : {ride, damaged, again})
        ASSERT_TRUE(QFile::copy(made, copy));
    // Its sample index sits at the end: the first half holds pictures but no index.
    ASSERT_TRUE(QFile::resize(damaged, QFile(damaged).size() / 2));

    auto host = std::make_shared<FakeSheetHost>();
    SheetHost::setCurrent(host);
    InfoAlertController* alert = InfoAlertController::sharedAlertController();
    {
        OrvaneMainWndCtrl ctrl(QStringLiteral("OrvaneMainWndCtrl"));
        ctrl.showWindow();
        ctrl.importLocalFiles({ride});
        ASSERT_TRUE(QTest::qWaitFor([&] { return ctrl._timelineOject != nullptr; }, kHangGuardMs));

        ctrl.importLocalFiles({damaged});
        ASSERT_TRUE(QTest::qWaitFor([&] { return alert->isAlertShown(); }, kHangGuardMs));
        EXPECT_EQ(host->attachedSheet(ctrl.window()), alert->window());
        EXPECT_EQ(alert->txtMessage_->text(), "Failed in Loading files.");
        EXPECT_EQ(alert->textvDetails_->toPlainText().trimmed().toStdString(),
                  damaged.toStdString());
        EXPECT_EQ(alert->btnFirst_->title(), "OK");

        // Closed by the user; the next clip opens and is bound.
        alert->btnFirst_->click();
        MainQueue::drain();
        EXPECT_FALSE(alert->isAlertShown());
        ctrl.importLocalFiles({again});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return ctrl._timelineOject && ctrl._timelineOject->fileName() == "again.mp4"; },
            kHangGuardMs));
        EXPECT_EQ(ctrl.window()->windowTitle(), "Vantrel Orvane Tool-again.mp4");
        EXPECT_FALSE(alert->isAlertShown());
    }
    while (alert->isAlertShown()) {
        alert->btnFirst_->click();
        MainQueue::drain();
    }
    SheetHost::setCurrent(std::make_shared<FakeSheetHost>());
}
