// The application delegate: menu localisation and pruning, validation, the editor's help links,
// the editor's import request and name message, and termination.
#include "OrvaneDelegate/OrvaneAppDelegate.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <thread>

#include "GoogleAnalytics/UsageTestSupport.h"
#include "Modal/CommonFunc.h"
#include "Modal/NRTimelineObject.h"
#include "OrvaneDelegate/MainMenu.h"
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"

#include "Platform/Bundle.h"
#include "Platform/MainQueue.h"
#include "Platform/PropertyList.h"
#include "Platform/SheetHost.h"
#include "Platform/UserDefaults.h"
#include "Platform/Workspace.h"
#include "Process/LosslessAndVekClient.h"
#include "ViewController/ExportWindowCtrl/VideoExportWindowController.h"
#include "ViewController/OVPlayViewCtrl/OVPlayViewCtrl.h"
#include "support/FakeKestFactory.h"
#include "support/FakeSheetHost.h"
#include "support/FakeWorkspace.h"
#include "support/TempDir.h"

namespace {

// Gives the texts of the actions in order; a submenu shows up as the action that carries its
// title, so a menu lists its submenus beside its items.
QStringList texts(const QList<QAction*>& items) {
    QStringList out;
    for (const QAction* item : items)
        out << item->text();
    return out;
}

// The levels here are the bar, File's entries and Recent's entries; More's own entries are a
// fourth level, and its "Open..." stays untranslated though the table has it.
TEST(MainMenuLocalize, ThreeLevelsAreTranslatedAndDeeperOnesKept) {
    QMenuBar bar;
    QMenu* file = bar.addMenu("File");
    MainMenu::addItem(file, "Open...", "openLocalFileWithSender:");
    MainMenu::addItem(file, "Untranslated", "x:");
    QMenu* recent = file->addMenu("Recent");
    MainMenu::addItem(recent, "Clear Menu", "y:");
    QMenu* deeper = recent->addMenu("More");
    MainMenu::addItem(deeper, "Open...", "z:");  // fourth level: kept even with an entry

    const QMap<QString, QString> table{{"File", "Datei"},
                                       {"Open...", "Öffnen..."},
                                       {"Recent", "Zuletzt"},
                                       {"Clear Menu", "Leeren"},
                                       {"More", "Mehr"}};
    // Texts missing from the table come back unchanged, which is why "Untranslated" keeps its
    // text.
    MainMenu::localize(&bar, [&](const QString& t) { return table.value(t, t); });

    EXPECT_EQ(texts(bar.actions()), QStringList{"Datei"});
    EXPECT_EQ(file->title(), "Datei");
    EXPECT_EQ(texts(file->actions()), (QStringList{"Öffnen...", "Untranslated", "Zuletzt"}));
    EXPECT_EQ(recent->title(), "Zuletzt");
    EXPECT_EQ(texts(recent->actions()), (QStringList{"Leeren", "Mehr"}));
    EXPECT_EQ(texts(deeper->actions()), QStringList{"Open..."});
}

TEST(MainMenuPrune, SystemItemsGoEveryTimeOthersStay) {
    QMenu menu;
    // These are the selectors prune must remove; each is added with its selector as its text, so
    // any survivor would show up in the texts.
    const QStringList pruned{
        "selectNextTab:",   "selectPreviousTab:",       "moveTabToNewWindow:",
        "arrangeInFront:",  "alternateArrangeInFront:", "toggleTabBar:",
        "mergeAllWindows:", "startDictation:",          "orderFrontCharacterPalette:"};
    MainMenu::addItem(&menu, "Minimize", "performMiniaturize:");
    for (const QString& s : pruned)  // side by side: removing one must not skip the next
        MainMenu::addItem(&menu, s, s);
    // Minimize before the pruned run and Zoom after it show that other items stay and keep their
    // order.
    MainMenu::addItem(&menu, "Zoom", "performZoom:");
    MainMenu::prune(&menu);
    EXPECT_EQ(texts(menu.actions()), (QStringList{"Minimize", "Zoom"}));
    MainMenu::addItem(&menu, "Dictation", "startDictation:");  // added again by the system
    MainMenu::prune(&menu);
    EXPECT_EQ(texts(menu.actions()), (QStringList{"Minimize", "Zoom"}));
}

class DelegateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The client's exit function becomes one that does nothing, so any exit the client calls
        // during a test runs nothing.
        client.setExitFunction([](int) {});
        delegate = std::make_unique<OrvaneAppDelegate>(&client);
        delegate->_mainWndCtrl->window();
    }
    // The delegate goes first, then the main queue runs whatever it or the test left queued, so no
    // task outlives the test into the next one.
    void TearDown() override {
        delegate.reset();
        MainQueue::drain();
    }
    OrvaneMainWndCtrl& main() { return *delegate->_mainWndCtrl; }
    // Builds a bare action that carries only the selector in MainMenu::kActionProperty and asks
    // the delegate whether it is enabled.
    bool valid(const char* selector) {
        QAction a;
        a.setProperty(MainMenu::kActionProperty, QString::fromLatin1(selector));
        return delegate->validateMenuItem(&a);
    }
    // The cast is unchecked: these tests take the current sheet host to be the fake.
    static FakeSheetHost& sheets() { return static_cast<FakeSheetHost&>(SheetHost::current()); }

    // Members are built in this order and destroyed in reverse, so the fake engine outlives the
    // client and the delegate.
    FakeKestEngine engine;
    LosslessAndVekClient client;
    std::unique_ptr<OrvaneAppDelegate> delegate;
};

TEST_F(DelegateTest, ValidationFollowsSheetsExportButtonAndWindowState) {
    QWidget* window = main().window();
    window->show();
    EXPECT_TRUE(valid("openLocalFileWithSender:"));
    EXPECT_FALSE(valid("exportFileWithSender:"));  // no clip open
    EXPECT_TRUE(valid("onlineHelpWithSender:"));
    main()._exportBtn->setEnabled(true);
    EXPECT_TRUE(valid("exportFileWithSender:"));

    // Any sheet on the main window disables everything, help included.
    QWidget sheet;
    // While the sheet is up, all four selectors are refused; ending it with code 0 lets the
    // window-state checks below run without it.
    ASSERT_TRUE(sheets().beginSheet(&sheet, window, {}));
    for (const char* s : {"openLocalFileWithSender:", "exportFileWithSender:",
                          "onlineHelpWithSender:", "contactServiceWithSender:"})
        EXPECT_FALSE(valid(s)) << s;
    sheets().endSheet(&sheet, 0);

    // A minimized or hidden main window refuses opening a file.
    window->showMinimized();
    EXPECT_FALSE(valid("openLocalFileWithSender:"));
    window->hide();
    EXPECT_FALSE(valid("openLocalFileWithSender:"));
    // Deleting the button leaves the guarded pointer null, and export is then refused.
    delete main()._exportBtn.data();
    EXPECT_FALSE(valid("exportFileWithSender:"));
}

TEST_F(DelegateTest, HelpAndContactOpenTheEditorsLinksOnly) {
    // The tool's bundle three folders inside the editor's bundle E: E/Contents/Helpers/Tool.app.
    TempDir dir;
    const QString editor = dir.path() + "/Editor.app";
    const QString tool = editor + "/Contents/Helpers/Tool.app";
    ASSERT_TRUE(QDir().mkpath(tool + "/Contents"));
    // HelpOnlineURL is text and gets opened; CustomerServiceURL is the number 7, so contactService
    // has nothing to open.
    ASSERT_TRUE(PropertyList::writeFile(
        editor + "/Contents/Info.plist",
        QVariantMap{{"HelpOnlineURL", "https://help.example/tool"}, {"CustomerServiceURL", 7}}));
    // The bundle path is put back before the assertions, so a failing ASSERT cannot leave later
    // tests with the tool's path.
    const QString original = Bundle::mainBundle().bundlePath();
    Bundle::setMainBundlePath(tool);
    auto& workspace = static_cast<FakeWorkspace&>(Workspace::current());
    workspace.requestedURLs.clear();

    delegate->onlineHelp();
    delegate->contactService();  // not a text: nothing is opened
    Bundle::setMainBundlePath(original);
    ASSERT_EQ(workspace.requestedURLs.size(), 1u);
    EXPECT_EQ(workspace.requestedURLs.front(), QUrl("https://help.example/tool"));
}

TEST_F(DelegateTest, TheEditorsImportRequestIsCarriedOutOnTheMainThread) {
    // After the thread has returned, qWaitFor spins the event loop for up to 10 s until the main
    // window holds the clip.
    std::thread receive([&] { delegate->needImportFile("/clips/from-editor.mp4"); });
    receive.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main()._timelineOject != nullptr; }, 10000));
    EXPECT_EQ(main()._timelineOject->filePath(), "/clips/from-editor.mp4");

    // Termination releases the clip from every part and drops the converter.
    delegate->applicationWillTerminate();
    EXPECT_FALSE(main()._timelineOject);
    EXPECT_FALSE(main()._playCtrl->_mediaObj);
    EXPECT_FALSE(main()._convertObj);
}

TEST_F(DelegateTest, EveryNameMessageStartsTheTrackerAgainWithTheTrackingIdSetting) {
    UsageRecordingScope usage(false);
    UserDefaults::standardUserDefaults().setObject(QStringLiteral("UA-222222222-2"),
                                                   GoogleAnalytics::kTrackingIdKey);
    delegate->getMainAppName("Quenlow Vantrel", "en_us", "8.0.0");
    ASSERT_TRUE(GoogleAnalytics::shared().tracker());
    EXPECT_EQ(GoogleAnalytics::shared().tracker()->appName, "Quenlow Vantrel");
    delegate->getMainAppName("Other", "de", "9.1");
    // The tracker is copied, then the setting is removed before any assertion, so a failure cannot
    // leave it for later tests; the copy shows that the second message replaced the name, version
    // and language but kept the tracking id.
    const std::optional<UsageTrackerInfo> tracker = GoogleAnalytics::shared().tracker();
    UserDefaults::standardUserDefaults().removeObject(GoogleAnalytics::kTrackingIdKey);
    ASSERT_TRUE(tracker);
    EXPECT_EQ(tracker->trackingId, "UA-222222222-2");
    EXPECT_EQ(tracker->clientId, getPlatformSerialNumber());
    EXPECT_EQ(tracker->appName, "Other");
    EXPECT_EQ(tracker->appVersion, "9.1");
    EXPECT_EQ(tracker->language, "de");
}

TEST_F(DelegateTest, ExportFromTheMenuPausesPlaybackFirst) {
    delegate->needImportFile("/clips/ride.mp4");
    ASSERT_TRUE(QTest::qWaitFor([&] { return main()._timelineOject != nullptr; }, 10000));
    NRBasePlayer& player = *main()._playCtrl->_player;
    player.play();
    // This is queued to run inside the modal run that exportFile enters: by then playback must be
    // paused, and cancelling ends that run so exportFile returns.
    MainQueue::async([&] {
        EXPECT_EQ(player.playerStatus(), NRPlayerStatusPaused);
        main().exportWindowController->clickCancelButton();
    });
    delegate->exportFile();
    // The controller stays after cancelling.
    EXPECT_TRUE(main().exportWindowController);
}

}  // namespace
