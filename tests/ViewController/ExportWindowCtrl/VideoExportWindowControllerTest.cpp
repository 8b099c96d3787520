// The export settings window: first use, restoring and storing the choices, the frame rate that
// is shown being the one read, the output-folder pop-up, the file name, and the modal contract.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>

#include "Platform/LaunchArguments.h"
#include "Platform/ModalRunner.h"
#include "Platform/SheetHost.h"
#include "Platform/UserDefaults.h"
#include "Tools/QLCustomPopupButton.h"
#include "Tools/QLUsefulFunctions.h"
#include "ViewController/ExportWindowCtrl/ExportSettingsRules.h"
#include "ViewController/ExportWindowCtrl/ExportTestSupport.h"
#include "ViewController/ExportWindowCtrl/VideoExportWindowController.h"
#include "support/FakeModalRunner.h"
#include "support/FakeSheetHost.h"
#include "support/TempDir.h"

using namespace ExportSettingsRules;

namespace {

// Menu titles in order; separator items read as "".
QStringList titles(const QLCustomPopupButton* popUp) {
    QStringList out;
    for (int i = 0; i < popUp->count(); ++i)
        out << popUp->itemText(i);
    return out;
}

class ExportSettingsWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        UserDefaults::setStandardUserDefaults(&defaults);
        ModalRunner::setCurrent(runner);
        SheetHost::setCurrent(sheets);
        // Launch arguments are saved and replaced. Their second entry names the folder
        // DefaultOutputFolder() uses, giving ".../Test Editor/Output".
        savedArguments = LaunchArguments::arguments();
        LaunchArguments::setArguments({"/opt/tool", "Test Editor", "/tmp/socket"});
    }
    void TearDown() override {
        ctl.reset();
        // Clears the folder-picker hooks the folder test installs, so later tests do not reach its
        // lambdas.
        setRepickFolderRunners({}, {});
        LaunchArguments::setArguments(savedArguments);
        ModalRunner::setCurrent(nullptr);
        UserDefaults::setStandardUserDefaults(nullptr);
    }
    void store(const char* key, const QString& value) { defaults.setObject(value, key); }
    // Made and loaded as the owner does it, with the clip's values.
    VideoExportWindowController& open(std::optional<QSizeF> size = QSizeF(1920, 1080),
                                      std::optional<double> rate = 29.97) {
        // A new controller on each call. A reference from an earlier open() refers to a destroyed
        // controller once open() is called again.
        ctl = std::make_unique<VideoExportWindowController>();
        ctl->loadWindow();
        ctl->fileNameTextFiled->setText("My Video");
        ctl->_videoConvertMode = kVekConvertMode;
        // The clip size is set before the rate menu is built, and the clip rate only after. That
        // order decides the rate read on load versus when the window shows, as the rate test
        // checks.
        ctl->_sourceResolution = size;
        ctl->loadFrameRatePopButtonMenu();
        ctl->_sourceFramerate = rate;
        return *ctl;
    }
    // The modal run as the owner starts it; `during` acts inside it.
    int run(const std::function<void()>& during = {}) {
        runner->onRun = [&](QWidget* w) {
            if (w == ctl->window()) {
                // Shown before `during` acts: showing the window is the step that settles the rate
                // for the clip.
                ctl->window()->show();
                if (during)
                    during();
            }
        };
        return ModalRunner::current().runModalForWindow(ctl->window());
    }
    // setCurrentIndex alone does not emit activated. Emitting it reproduces a user's choice, which
    // is what the window stores.
    void choose(QLCustomPopupButton* popUp, const QString& title) {
        const int index = popUp->findText(title);
        ASSERT_GE(index, 0) << title.toStdString();
        popUp->setCurrentIndex(index);
        emit popUp->activated(index);
    }

    UserDefaults defaults;
    std::shared_ptr<FakeModalRunner> runner = std::make_shared<FakeModalRunner>();
    std::shared_ptr<FakeSheetHost> sheets = std::make_shared<FakeSheetHost>();
    std::unique_ptr<VideoExportWindowController> ctl;
    QStringList savedArguments;
};

}  // namespace

TEST_F(ExportSettingsWindow, FirstUseExportsAtTheClipsOwnValuesToTheDefaultFolder) {
    auto& w = open();
    // OK ends the run with kStopResponse; Cancel and closing the window end it with
    // kAbortResponse.
    EXPECT_EQ(run([&] { w.clickOKButton(); }), ModalRunner::kStopResponse);

    EXPECT_EQ(w.resolutionPopButton->currentText(), "Same as Source");
    EXPECT_EQ(w.frameRatePopButton->currentText(), "Same as Source");
    EXPECT_EQ(w.formatPopButton->currentText(), "MP4");
    EXPECT_EQ(w.combAfterPopButton->currentText(), "Do Nothing");
    // "Same as Source" resolves to the clip's own 1920x1080 and 29.97.
    EXPECT_EQ(w.selectedResolution(), QSizeF(1920, 1080));
    EXPECT_EQ(w.selectedFramerate(), 29.97);
    EXPECT_EQ(w.selectedFormatExtension(), "mp4");
    EXPECT_EQ(w._doSameThing, "Do Nothing");

    const QString folder = DefaultOutputFolder();
    EXPECT_TRUE(folder.endsWith("/Test Editor/Output"));
    EXPECT_EQ(w.outPutSaveFolderPath, folder);
    // The default folder is created when it is chosen.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(w.outputPathPopBtn->currentText(), "Vantrel Output");
    // The empty titles are separators between the standard folders and "Others...".
    EXPECT_EQ(titles(w.outputPathPopBtn), (QStringList{"Vantrel Output", "Documents", "Downloads",
                                                       "Desktop", "", "Others..."}));
    EXPECT_EQ(w.getExportFileName(), "My Video");
    // OK remembers the folder.
    EXPECT_EQ(defaults.stringForKey("kSelectdFilePathStringKey"), folder);
}

TEST_F(ExportSettingsWindow, AnEditorNameThatIsNoFolderNameGivesTheDefaultName) {
    // A name with a slash, "..", or an empty name gives the fixed default folder name.
    for (const QString& name : {QString("a/b"), QString(".."), QString()}) {
        LaunchArguments::setArguments({"/opt/tool", name, "/tmp/socket"});
        EXPECT_TRUE(DefaultOutputFolder().endsWith("/Quenlow Vantrel/Output"))
            << name.toStdString();
    }
    // With no second launch argument at all, the same default applies.
    LaunchArguments::setArguments({"/opt/tool"});
    EXPECT_TRUE(DefaultOutputFolder().endsWith("/Quenlow Vantrel/Output"));
}

TEST_F(ExportSettingsWindow, RestoresTheLastChoices) {
    store("kSelectdResolutionExKey", "1280x720");
    store("kSelectdFrameRateKey", "60 fps");
    store("kSelectdFormatKey", "MOV");
    store("AfterConvertFinishedDoSameThingKey", "Upload to Vantrel");
    auto& w = open();
    run();
    EXPECT_EQ(w.resolutionPopButton->currentText(), "1280x720");
    EXPECT_EQ(w.frameRatePopButton->currentText(), "60 fps");
    EXPECT_EQ(w.formatPopButton->currentText(), "MOV");
    EXPECT_EQ(w.combAfterPopButton->currentText(), "Upload to Vantrel");
    EXPECT_EQ(w.selectedResolution(), QSizeF(1280, 720));
    EXPECT_EQ(w.selectedFramerate(), 60.0);
    EXPECT_EQ(w.selectedFormatExtension(), "mov");
    EXPECT_EQ(w._doSameThing, "Upload to Vantrel");
}

TEST_F(ExportSettingsWindow, AStoredActionTheMenuDoesNotOfferReadsAsDoNothing) {
    // Actions the menu does not offer read as "Do Nothing", even ones the progress window handles.
    for (const char* action : {"Shut Down My Computer", "Upload to Orvane", "whatever"}) {
        store("AfterConvertFinishedDoSameThingKey", action);
        auto& w = open();
        EXPECT_EQ(w._doSameThing, "Do Nothing") << action;
        EXPECT_EQ(w.combAfterPopButton->currentText(), "Do Nothing") << action;
    }
}

TEST_F(ExportSettingsWindow, TheRateShownIsTheRateRead) {
    // A stored rate the menu of the stored resolution does not offer: first item on load, then
    // the appropriate rate for the clip once the owner has set its rate and the window shows.
    store("kSelectdResolutionExKey", "3840x2160");
    // The 4K menu tops out at 30, so the stored 240 is not offered. Once the clip rate of 29.97 is
    // set and the window shows, the appropriate rate is "30 fps". The stored value stays "240
    // fps".
    store("kSelectdFrameRateKey", "240 fps");
    auto& w = open(QSizeF(3840, 2160), 29.97);
    run();
    EXPECT_EQ(w.frameRatePopButton->currentText(), "30 fps");
    EXPECT_EQ(w._framerateStringValue, "30 fps");
    EXPECT_EQ(w.selectedFramerate(), 30.0);
    EXPECT_EQ(defaults.stringForKey("kSelectdFrameRateKey"), "240 fps");

    // "Same as Source" with a stored rate above what a 4K clip is offered.
    store("kSelectdResolutionExKey", "Same as Source");
    store("kSelectdFrameRateKey", "120 fps");
    // The 4K clip's menu offers "Same as Source" and 12 to 30, not the stored 120. For a 24.0
    // clip, the appropriate rate is "24 fps".
    auto& v = open(QSizeF(3840, 2160), 24.0);
    run();
    EXPECT_EQ(v.frameRatePopButton->currentText(), "24 fps");
    EXPECT_EQ(v.selectedFramerate(), 24.0);
}

TEST_F(ExportSettingsWindow, ANewResolutionKeepsAnOfferedRateElseTakesTheAppropriateOne) {
    struct Case {
        const char* rateBefore;
        double clipRate;
        const char* resolution;
        const char* rateAfter;
    };
    // The 848x480 menu offers 120, but the 4K menu does not, so 29.97 picks 30. "30 fps" survives
    // the move to 1280x720. A fixed resolution offers no "Same as Source", so that choice is
    // replaced: 25.0 picks 25, while 300 reaches no rate and falls back to 30.
    const Case cases[] = {
        {"120 fps", 29.97, "3840x2160", "30 fps"},
        {"30 fps", 29.97, "1280x720", "30 fps"},
        {"Same as Source", 25.0, "1920x1080", "25 fps"},
        {"Same as Source", 300.0, "1280x720", "30 fps"},
    };
    for (const Case& c : cases) {
        store("kSelectdResolutionExKey", "848x480");
        store("kSelectdFrameRateKey", c.rateBefore);
        auto& w = open(QSizeF(1920, 1080), c.clipRate);
        run([&] { choose(w.resolutionPopButton, c.resolution); });
        EXPECT_EQ(w.frameRatePopButton->currentText(), c.rateAfter) << c.resolution;
        EXPECT_EQ(w._framerateStringValue, c.rateAfter) << c.resolution;
        EXPECT_EQ(defaults.stringForKey("kSelectdResolutionExKey"), c.resolution);
        // Only the user's own choice of a rate is stored.
        EXPECT_EQ(defaults.stringForKey("kSelectdFrameRateKey"), c.rateBefore);
    }
}

TEST_F(ExportSettingsWindow, ChoicesAreStoredAtOnceAndCancelEndsWithoutExport) {
    auto& w = open();
    // Each activation is stored at once, before the window ends.
    const int code = run([&] {
        choose(w.resolutionPopButton, "1280x720");
        choose(w.frameRatePopButton, "50 fps");
        choose(w.formatPopButton, "MOV");
        choose(w.combAfterPopButton, "Upload to Vantrel");
        w.clickCancelButton();
    });
    EXPECT_EQ(code, ModalRunner::kAbortResponse);
    EXPECT_EQ(defaults.stringForKey("kSelectdResolutionExKey"), "1280x720");
    EXPECT_EQ(defaults.stringForKey("kSelectdFrameRateKey"), "50 fps");
    EXPECT_EQ(defaults.stringForKey("kSelectdFormatKey"), "MOV");
    EXPECT_EQ(defaults.stringForKey("AfterConvertFinishedDoSameThingKey"), "Upload to Vantrel");
    // Cancel also stores the output folder.
    EXPECT_EQ(defaults.stringForKey("kSelectdFilePathStringKey"), DefaultOutputFolder());

    // The title bar's close button is Cancel too.
    auto& v = open();
    EXPECT_EQ(run([&] { v.window()->close(); }), ModalRunner::kAbortResponse);
    EXPECT_EQ(v.resolutionPopButton->currentText(), "1280x720");
}

TEST_F(ExportSettingsWindow, ANameWithASlashOrNulIsRefusedWithAMessage) {
    auto& w = open();
    for (const QString& name : {QString("a/b"), QString("x") + QChar(0)}) {
        sheets->alerts.clear();
        // Both recorders are cleared, so each name is judged only on its own run.
        runner->stops.clear();
        const int code = run([&] {
            w.fileNameTextFiled->setText(name);
            w.clickOKButton();
        });
        // A refused name neither stops the run nor closes the window; one alert with a non-empty
        // message is shown.
        EXPECT_NE(code, ModalRunner::kStopResponse);
        EXPECT_TRUE(runner->stops.empty());
        ASSERT_EQ(sheets->alerts.size(), 1u);
        EXPECT_FALSE(sheets->alerts[0].options.messageText.isEmpty());
        EXPECT_TRUE(w.window()->isVisible());
    }
    // Defence for an owner that reads the name anyway: the default name.
    EXPECT_EQ(w.getExportFileName(), "My Video");
}

TEST_F(ExportSettingsWindow, TheFileNameIsTrimmedDefaultedAndFree) {
    TempDir dir;
    store("kSelectdFilePathStringKey", dir.path());
    auto& w = open();
    ASSERT_EQ(w.outPutSaveFolderPath, dir.path());
    ASSERT_TRUE(touchFile(dir.file("Ride.mov")));
    ASSERT_TRUE(touchFile(dir.file("Ride.mp4")));
    ASSERT_TRUE(touchFile(dir.file("Ride-1.mp4")));

    // Surrounding whitespace is trimmed to "Ride". With Ride.mp4 and Ride-1.mp4 taken, the free
    // mp4 name is "Ride-2".
    w.fileNameTextFiled->setText("  Ride \n");
    EXPECT_EQ(w.getExportFileName(), "Ride-2");
    // Only Ride.mov is taken among the lower-case "mov" names, so the result is "Ride-1".
    w._formatStringValue = "MOV";  // checks Ride.mov, lower case
    EXPECT_EQ(w.getExportFileName(), "Ride-1");
    w._videoConvertMode = kDrovikConvertMode;  // the source's extension, "mp4" without one
    EXPECT_EQ(w.getExportFileName(), "Ride-2");
    w._sourceExtension = "mkv";
    // No "Ride.mkv" exists, so the bare name is free.
    EXPECT_EQ(w.getExportFileName(), "Ride");
    w.fileNameTextFiled->setText("   ");
    // A name that trims to nothing falls back to "My Video".
    EXPECT_EQ(w.getExportFileName(), "My Video");
}

TEST_F(ExportSettingsWindow, ARememberedFolderOutsideTheStandardOnesGetsItsOwnItem) {
    TempDir dir;
    const QString exports = dir.file("Exports");
    const QString other = dir.file("Other");
    ASSERT_TRUE(QDir().mkpath(exports) && QDir().mkpath(other));
    store("kSelectdFilePathStringKey", exports);
    auto& w = open();
    // A remembered folder that is not a standard one gets the top item, followed by a separator.
    EXPECT_EQ(titles(w.outputPathPopBtn), (QStringList{"Exports", "", "Vantrel Output", "Documents",
                                                       "Downloads", "Desktop", "", "Others..."}));
    EXPECT_EQ(w.outputPathPopBtn->currentIndex(), 0);
    EXPECT_EQ(w.outUserFolderPath, exports);

    std::optional<QString> answer;
    // The first hook stands in for the folder picker and answers `answer`. The second hook does
    // nothing.
    setRepickFolderRunners([&](const std::optional<QString>&, QWidget*) { return answer; },
                           [](const QString&, const QString&) {});
    // Another folder replaces the top item instead of adding a second one.
    answer = other;
    choose(w.outputPathPopBtn, "Others...");
    EXPECT_EQ(w.outPutSaveFolderPath, other);
    EXPECT_EQ(titles(w.outputPathPopBtn).mid(0, 3), (QStringList{"Other", "", "Vantrel Output"}));
    // Still 8 items, because the top item was replaced rather than added to.
    EXPECT_EQ(w.outputPathPopBtn->count(), 8);

    // A standard folder through "Others..." selects its standard item; the top item stays.
    answer = DefaultDocumentsOutputFolder();
    ASSERT_TRUE(QDir().mkpath(*answer));
    choose(w.outputPathPopBtn, "Others...");
    EXPECT_EQ(w.outputPathPopBtn->currentText(), "Documents");
    EXPECT_EQ(w.outPutSaveFolderPath, *answer);
    choose(w.outputPathPopBtn, "Other");
    EXPECT_EQ(w.outPutSaveFolderPath, other);

    // Cancelled, or a choice that is no writable folder: the folder and the selection stay.
    for (std::optional<QString> bad :
         {std::optional<QString>(), std::optional<QString>(dir.file("Exports/file.txt"))}) {
        if (bad) {
            ASSERT_TRUE(touchFile(*bad));
        }
        answer = bad;
        choose(w.outputPathPopBtn, "Others...");
        EXPECT_EQ(w.outPutSaveFolderPath, other);
        EXPECT_EQ(w.outputPathPopBtn->currentText(), "Other");
    }

    choose(w.outputPathPopBtn, "Desktop");
    EXPECT_EQ(w.outPutSaveFolderPath, DefaultDesktopOutputFolder());
    // Nothing is stored before the window is confirmed or closed.
    EXPECT_EQ(defaults.stringForKey("kSelectdFilePathStringKey"), exports);
    w.clickCancelButton();
    EXPECT_EQ(defaults.stringForKey("kSelectdFilePathStringKey"), DefaultDesktopOutputFolder());
}

TEST_F(ExportSettingsWindow, AGoneRememberedFolderIsMadeAgainOrGivesWayToTheDefault) {
    TempDir dir;
    // A remembered folder that is missing is created again and kept.
    store("kSelectdFilePathStringKey", dir.file("gone/again"));
    EXPECT_EQ(open().outPutSaveFolderPath, dir.file("gone/again"));
    EXPECT_TRUE(QFileInfo(dir.file("gone/again")).isDir());

    ASSERT_TRUE(touchFile(dir.file("plain")));
    // A file sits where the parent folder would go, so the folder cannot be made and the default
    // folder is used.
    store("kSelectdFilePathStringKey",
          dir.file("plain/sub"));  // cannot be made: a file is in the way
    EXPECT_EQ(open().outPutSaveFolderPath, DefaultOutputFolder());
}
