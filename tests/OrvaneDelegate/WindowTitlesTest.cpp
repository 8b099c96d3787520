// Every window and alert the tool shows carries a title: its own where it has one, else the
// application's name, which the application delegate makes the tool's localised name. None is
// blank, none is the executable's file name (what the window system shows for a window without a
// title while the application's name is left as it is).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ImportProgress/ImportWndController.h"
#include "InfoAlertWnd/InfoAlertController.h"
#include "Modal/LosslessCopyFileImportDelegate.h"
#include "OrvaneDelegate/OrvaneAppDelegate.h"
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"
#include "Platform/L10n.h"
#include "Platform/MainQueue.h"
#include "Platform/ModalRunner.h"
#include "Platform/SheetHost.h"
#include "PretreatmentWndctl/PreTreatmentWndCtl.h"
#include "Process/LosslessAndVekClient.h"
#include "ViewController/ExportWindowCtrl/ExportProgressWindowController.h"
#include "ViewController/ExportWindowCtrl/VideoExportWindowController.h"
#include "support/FakeKestFactory.h"
#include "support/FakeSheetHost.h"

namespace {

// The title the window system shows for `w`. On an X server, the one the window manager got;
// elsewhere Qt's rule for it: the window's own title, or the application's name when that is
// empty.
QString shownTitle(QWidget* w) {
    // On xcb, the title the window manager got is read back through xprop rather than taken from
    // Qt.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QTest::qWait(50);  // the title reaches the server with the next flush
        QProcess xprop;
        xprop.start("xprop", {"-id", QString::number(w->winId()), "_NET_WM_NAME"});
        if (xprop.waitForFinished(10000) && xprop.exitCode() == 0) {
            const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
            // xprop prints name = "text"; the title lies between the first quote and the closing
            // one at the end.
            const qsizetype open = out.indexOf('"');
            if (open >= 0 && out.endsWith('"'))
                return out.mid(open + 1, out.size() - open - 2);
            return {};  // no title property at all
        }
    }
    // Off xcb, or when xprop fails, Qt's own rule stands in.
    return w->windowTitle().isEmpty() ? QCoreApplication::applicationName() : w->windowTitle();
}

// Runs `run`, which blocks in an application-modal run, and answers the shown title of the
// run's window; `end` then ends the run as a user would.
QString titleOfModalRun(const std::function<void()>& run,
                        const std::function<void(QWidget*)>& end) {
    // The 10 ms timer fires inside the event loop that run() blocks in; the first tick that finds
    // a modal window reads its title and ends the run, and seen keeps later ticks, which go on
    // until run returns, from acting again.
    QString title;
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = ModalRunner::current().modalWindow();
        if (!w || seen)
            return;
        seen = true;
        title = shownTitle(w);
        end(w);
    });
    poll.start();
    run();
    poll.stop();
    // If no modal window appears, the timer never acts and the title comes back empty.
    EXPECT_TRUE(seen) << "no modal window was shown";
    return title;
}

void pressFirstButton(QWidget* alert) {
    // ASSERT in a void function only returns from it, so a widget that is not a message box with
    // buttons is left open and the failure is recorded.
    auto* box = qobject_cast<QMessageBox*>(alert);
    ASSERT_TRUE(box && !box->buttons().isEmpty());
    box->buttons().first()->click();
}

class WindowTitles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The delegate changes the application's name; the old one is kept for TearDown to put
        // back.
        previousName = QCoreApplication::applicationName();
        // Closing the alerts and panels must not quit the application the tests run in.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        SheetHost::setCurrent(nullptr);  // the real panels and alerts
        client.setExitFunction([](int) {});
        delegate = std::make_unique<OrvaneAppDelegate>(&client);
        delegate->_mainWndCtrl->showWindow();
    }
    void TearDown() override {
        // The delegate goes first, then its queued work, then the fake sheet host and the name are
        // restored, so later tests find what they had.
        delegate.reset();
        MainQueue::drain();
        SheetHost::setCurrent(std::make_shared<FakeSheetHost>());
        QCoreApplication::setApplicationName(previousName);
    }
    OrvaneMainWndCtrl& main() { return *delegate->_mainWndCtrl; }
    QWidget* mainWindow() { return main().window(); }

    QString previousName;
    FakeKestEngine engine;
    LosslessAndVekClient client;
    std::unique_ptr<OrvaneAppDelegate> delegate;
};

}  // namespace

TEST_F(WindowTitles, EveryWindowAndAlertShowsTheToolsName) {
    InfoAlertController* alert = InfoAlertController::sharedAlertController();
    // Presses the shared alert's first button; the widget passed in is ignored, so it can also end
    // a titleOfModalRun.
    auto closeAlert = [alert](QWidget*) { alert->returnAction(alert->btnFirst_); };
    ImportWndController importSheet;
    importSheet.setModalForWindow(mainWindow());
    // An alert with only a message and no title of its own, so the application's name has to show.
    SheetHost::AlertOptions untitled;
    untitled.messageText = "The folder cannot be written.";
    SheetHost::OpenPanelOptions folders;
    folders.canChooseFiles = false;
    folders.canChooseDirectories = true;

    struct Row {
        const char* window;
        std::function<QString()> showAndTitle;
    };
    // Rows run in order and share state: the load-failure row ends the import the sheet row
    // started, and each row closes what it opened so the checks at the end hold.
    const Row rows[] = {
        {"main window", [&] { return shownTitle(mainWindow()); }},
        {"import sheet",
         [&] {
             // One file of one, at index 0, starts the import; draining the queue lets the sheet
             // come up.
             importSheet.loadFilesStart({{ImportCurrentMediaFileKey, "/clips/a.mp4"},
                                         {ImportCurrentMediaFileIndexKey, 0},
                                         {ImportMediaFileCountKey, 1}});
             MainQueue::drain();
             EXPECT_TRUE(importSheet.isRunModalNow());
             return shownTitle(importSheet.window());
         }},
        {"load-failure alert",
         [&] {
             // Ending with false reports the listed file as failed, which brings up the shared
             // alert.
             importSheet.loadFilesEnd({"/clips/a.mp4"}, false);
             MainQueue::drain();
             EXPECT_TRUE(alert->isAlertShown());
             const QString title = shownTitle(alert->window());
             closeAlert(nullptr);
             return title;
         }},
        {"alert window as a sheet",
         [&] {
             // As a sheet it returns without blocking, so its title is read before closing it.
             InfoAlertController::runAlertSheet("Message", "", "", "Show details", "OK", "", "",
                                                mainWindow(), std::nullopt);
             const QString title = shownTitle(alert->window());
             closeAlert(nullptr);
             return title;
         }},
        {"alert window as a panel",
         [&] {
             // The panel form blocks in a modal run, so the title is read from inside that run.
             return titleOfModalRun(
                 [] {
                     InfoAlertController::runAlertPanel("Message", "", "", "Show details", "OK", "",
                                                        "", std::nullopt);
                 },
                 closeAlert);
         }},
        {"pre-render window",
         [&] {
             // Each of these windows lives only in its row's lambda and is destroyed when the row
             // returns.
             PreTreatmentWndCtl preRender;
             preRender.window()->show();
             return shownTitle(preRender.window());
         }},
        {"error alert as a sheet",
         [&] {
             // beginAlert hands back the box or null, and the row records null as an empty title.
             QWidget* box = SheetHost::current().beginAlert(mainWindow(), untitled, {});
             EXPECT_TRUE(box);
             const QString title = box ? shownTitle(box) : QString();
             if (box)
                 pressFirstButton(box);
             return title;
         }},
        {"error alert, application-modal",
         [&] {
             return titleOfModalRun([&] { SheetHost::current().runAlert(untitled); },
                                    pressFirstButton);
         }},
        {"not-enough-space alert",
         [&] {
             // This also blocks, so it is answered from inside the run like the other
             // application-modal rows.
             return titleOfModalRun([&] { main().beginSheetModalForNotEnoughSpace(850); },
                                    pressFirstButton);
         }},
        {"export settings window",
         [&] {
             VideoExportWindowController settings;
             settings.window()->show();
             return shownTitle(settings.window());
         }},
        {"export progress window",
         [&] {
             ExportProgressWindowController progress;
             progress.window()->show();
             return shownTitle(progress.window());
         }},
        {"open panel",
         [&] {
             // addFiles attaches its open panel as a sheet, found through the sheet host;
             // rejecting it closes it.
             main().addFiles();
             QWidget* panel = SheetHost::current().attachedSheet(mainWindow());
             EXPECT_TRUE(panel);
             const QString title = panel ? shownTitle(panel) : QString();
             if (auto* dialog = qobject_cast<QDialog*>(panel))
                 dialog->reject();
             return title;
         }},
        {"folder panel",
         [&] {
             QWidget* panel = SheetHost::current().beginOpenPanel(mainWindow(), folders, {});
             EXPECT_TRUE(panel);
             const QString title = panel ? shownTitle(panel) : QString();
             if (auto* dialog = qobject_cast<QDialog*>(panel))
                 dialog->reject();
             return title;
         }},
    };
    // Each row's title must equal the tool's localised name, the name the delegate gives the
    // application.
    const QString tool = L10n::tr("Vantrel Orvane Tool");
    for (const Row& row : rows)
        EXPECT_EQ(row.showAndTitle(), tool) << row.window;
    // Once every row has run, nothing may be left attached to the main window or shown as an
    // alert.
    EXPECT_FALSE(SheetHost::current().hasAttachedSheet(mainWindow()));
    EXPECT_FALSE(alert->isAlertShown());
}
