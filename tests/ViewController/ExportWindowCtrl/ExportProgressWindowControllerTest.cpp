// The export progress window over a recording converter: progress, the Pause/Resume faces,
// cancel and what it deletes per mode, each finish path per after-export action, the failure
// path, the shut-down countdown, and that only the user's close counts as Cancel.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#define ORVANE_QSTRING_PRINTTO
#include "GoogleAnalytics/UsageTestSupport.h"
#include "Modal/NRBaseConverter.h"
#include "Platform/Bundle.h"
#include "Platform/L10n.h"
#include "Platform/ModalRunner.h"
#include "Platform/SheetHost.h"
#include "Platform/Sound.h"
#include "Platform/SystemPower.h"
#include "Platform/UserDefaults.h"
#include "Platform/Workspace.h"
#include "Process/LosslessAndVekClient.h"
#include "Tools/ImageButton.h"
#include "ViewController/ExportWindowCtrl/ExportProgressWindowController.h"
#include "ViewController/ExportWindowCtrl/ExportTestSupport.h"
#include "support/FakeModalRunner.h"
#include "support/FakeSheetHost.h"
#include "support/FakeSound.h"
#include "support/FakeSystemPower.h"
#include "support/FakeWorkspace.h"
#include "support/TempDir.h"

namespace {

using State = ExportProgressWindowController::ExportState;
// Sentinel written into the shared client's export path before each controller is made. A test
// that still reads it afterwards knows the controller handed nothing over, which is not the same
// as handing over an empty string.
const QString kUnsent = QStringLiteral("<nothing handed over>");

// Converter that does no conversion: each control call only appends its name. Tests then check the
// order of commands the controller issued.
class RecordingConverter : public NRBaseConverter {
  public:
    void start() override { calls << "start"; }
    void pause() override { calls << "pause"; }
    void resume() override { calls << "resume"; }
    void stop() override { calls << "stop"; }
    // Kept in call order. The fixture's converter is not rebuilt when SetUp runs again inside a
    // test, so calls from earlier table cases stay in the list.
    QStringList calls;
};

// Alerts run in a modal run of their own (as the real host does), so that a test can act inside
// them; the informative texts set while one runs are recorded.
class RunningAlertHost final : public SheetHost {
  public:
    // The sheet and panel entry points answer false or null and do nothing. The countdown test
    // only goes through runAlert and setAlertInformativeText.
    bool beginSheet(QWidget*, QWidget*, EndHandler) override { return false; }
    void endSheet(QWidget*, int) override {}
    QWidget* attachedSheet(QWidget*) const override { return nullptr; }
    QWidget* sheetParent(QWidget*) const override { return nullptr; }
    QWidget* beginOpenPanel(QWidget*, const OpenPanelOptions&, OpenPanelHandler) override {
        return nullptr;
    }
    QWidget* beginAlert(QWidget*, const AlertOptions&, EndHandler) override { return nullptr; }
    // Records the options first, then publishes the stack-local widget as alertWindow for the
    // length of a nested run through the current ModalRunner. That lets the runner's onRun hook
    // recognise the alert's run and act inside it. The pointer is cleared before the widget goes
    // out of scope.
    int runAlert(const AlertOptions& options) override {
        QWidget alert;
        alerts.push_back(options);
        alertWindow = &alert;
        if (options.onShow)
            options.onShow(&alert);
        const int code = ModalRunner::current().runModalForWindow(&alert);
        alertWindow = nullptr;
        return code;
    }
    void setAlertInformativeText(QWidget* alert, const QString& text) override {
        // Text is recorded only for the alert that is running now. Updates aimed at any other
        // widget, or sent after the run ended, are dropped.
        if (alert && alert == alertWindow)
            texts << text;
    }
    std::vector<AlertOptions> alerts;
    QWidget* alertWindow = nullptr;
    QStringList texts;
};

class ExportProgressWindow : public ::testing::Test {
  protected:
    // Also called again inside a test for each case of a table: fresh fakes and controller.
    void SetUp() override {
        runner = std::make_shared<FakeModalRunner>();
        sheets = std::make_shared<FakeSheetHost>();
        sound = std::make_shared<FakeSound>();
        workspace = std::make_shared<FakeWorkspace>();
        power = std::make_shared<FakeSystemPower>();
        // SetUp runs again per table case, so the usage records are cleared. events() then shows
        // only what the current controller reported.
        usage.sink->records.clear();
        UserDefaults::setStandardUserDefaults(&defaults);
        ModalRunner::setCurrent(runner);
        SheetHost::setCurrent(sheets);
        Sound::setCurrent(sound);
        Workspace::setCurrent(workspace);
        SystemPower::setCurrent(power);
        // Seeds the kUnsent sentinel. Any exportFileFinish call the controller makes later
        // overwrites it, even one with an empty path.
        LosslessAndVekClient::standardLosslessAndVekClient().exportFileFinish(kUnsent);
        // The fakes are installed before the controller exists, so whatever it reaches through the
        // current hosts is a fake.
        ctl = std::make_shared<ExportProgressWindowController>();
        ctl->loadWindow();
        // The first test shows that attaching the converter makes the controller its convert
        // delegate.
        ctl->setLosslessCopyConverter(&converter);
        // output() resolves to the same folder plus the file name, so the cancel and finish tests
        // can create and check the real output file.
        ctl->_outputFilePath = dir.path();
        ctl->_outputFileName = QStringLiteral("My Video.mp4");
        // In this default mode, a cancel removes the output file; kDrovikConvertMode keeps it.
        ctl->videoConvertMode = kVekConvertMode;
    }
    void TearDown() override {
        // The controller goes first, while the hosts it may still use are installed. Sheet, sound
        // and workspace hosts stay set until the next SetUp replaces them. System power gets a
        // fresh fake rather than null.
        ctl.reset();
        ModalRunner::setCurrent(nullptr);
        SystemPower::setCurrent(std::make_shared<FakeSystemPower>());
        UserDefaults::setStandardUserDefaults(nullptr);
    }
    QString output() const { return dir.file("My Video.mp4"); }
    // Equals kUnsent unless the controller called exportFileFinish since SetUp.
    QString handedOver() const {
        return LosslessAndVekClient::standardLosslessAndVekClient().exportPathString();
    }
    // The owner's modal run; `during` is what happens while it runs (the converter's reports,
    // the user's clicks). Answers the run's code.
    int run(const std::function<void()>& during) {
        // The hook fires for every modal run. `during` acts only for the controller's own window,
        // so a run opened for another window does not re-enter it.
        runner->onRun = [this, during](QWidget* w) {
            if (w == ctl->window() && during)
                during();
        };
        // Answers the code chosen by whichever end path `during` triggered. Finish, failure,
        // cancel and the user's close all end with kAbortResponse in these tests.
        return ModalRunner::current().runModalForWindow(ctl->window());
    }
    std::vector<QString> events() const { return usage.sink->events(); }

    // Members are destroyed in reverse order. The controller goes before the converter whose
    // address it holds, and the temporary folder outlives both. SetUp does not recreate the folder
    // or the defaults, so both persist across table cases.
    TempDir dir;
    UserDefaults defaults;
    RecordingConverter converter;
    UsageRecordingScope usage;
    std::shared_ptr<FakeModalRunner> runner;
    std::shared_ptr<FakeSheetHost> sheets;
    std::shared_ptr<FakeSound> sound;
    std::shared_ptr<FakeWorkspace> workspace;
    std::shared_ptr<FakeSystemPower> power;
    std::shared_ptr<ExportProgressWindowController> ctl;
};

// Usage events are compared as full strings. Cancel reports this one; a finish under any action
// reports kSuccessEvent; a failure reports neither.
const QString kCancelEvent = "Orvane Export|Export Fail|ExportCancelCount";
const QString kSuccessEvent = "Orvane Export|Export Fail|ExportSuccessCount";

}  // namespace

TEST_F(ExportProgressWindow, BecomesTheConvertersDelegateAndShowsItsProgress) {
    EXPECT_EQ(converter.convertDelegate().get(), ctl.get());
    EXPECT_EQ(ctl->convertMessageTextField->text(), "Creating...");
    // Each report sets both the text and the bar. For example, 42 gives "42%" and a bar value of
    // 42.
    for (int percent : {0, 42, 100}) {
        ctl->converterProgressChanged(percent);
        EXPECT_EQ(ctl->progressValueTextField->text(), QString("%1%").arg(percent));
        EXPECT_EQ(ctl->progressIndicator->value(), percent);
    }
    // After a last report of 7, the finish state still forces "100%" and a full bar whatever was
    // reported before.
    ctl->converterProgressChanged(7);
    ctl->setFinishStateForControls();
    EXPECT_EQ(ctl->progressValueTextField->text(), "100%");
    EXPECT_EQ(ctl->progressIndicator->value(), 100);
}

// One button serves both roles. Its title flips on each click, and the converter gets pause,
// resume, pause in click order.
TEST_F(ExportProgressWindow, PauseAndResumeAlternateOnTheOneButton) {
    EXPECT_EQ(ctl->pauseButton->title(), "Pause");
    ctl->pauseButton->click();
    EXPECT_EQ(ctl->pauseButton->title(), "Resume");
    // pauseButtonShowsResume() follows the title, so it is true exactly while the button reads
    // "Resume".
    EXPECT_TRUE(ctl->pauseButtonShowsResume());
    ctl->pauseButton->click();
    EXPECT_EQ(ctl->pauseButton->title(), "Pause");
    ctl->pauseButton->click();
    EXPECT_EQ(converter.calls, (QStringList{"pause", "resume", "pause"}));

    // Without a converter only the window changes.
    ExportProgressWindowController bare;
    bare.loadWindow();
    bare.clickPauseConverter();
    EXPECT_EQ(bare.pauseButton->title(), "Resume");
    bare.clickResumeConverter();
    EXPECT_EQ(bare.pauseButton->title(), "Pause");
}

TEST_F(ExportProgressWindow, CancelStopsClosesDeletesPerModeAndReports) {
    struct Case {
        VideoConvertMode mode;
        bool outputRemoved;
    };
    // Only the mode decides removal: kVekConvertMode removes the output and kDrovikConvertMode
    // keeps it. The earlier file is never recorded, so it must survive in both modes.
    for (const Case& c : {Case{kVekConvertMode, true}, Case{kDrovikConvertMode, false}}) {
        // The controller and fakes are fresh, but converter.calls keeps growing across cases. That
        // is why only its last entry is checked.
        SetUp();
        ctl->videoConvertMode = c.mode;
        ASSERT_TRUE(touchFile(output()));
        const QString earlier = dir.file("Recorded.mp4");
        ASSERT_TRUE(touchFile(earlier));
        ctl->converterClipFileEnd("/src/clip.mp4", 0);  // records only outside kDrovikConvertMode
        // The click happens inside the controller's modal run, and the cancel path ends that run
        // with kAbortResponse.
        const int code = run([&] { ctl->cancelButton->click(); });
        EXPECT_EQ(code, ModalRunner::kAbortResponse);
        EXPECT_EQ(converter.calls.last(), "stop");
        EXPECT_EQ(ctl->exportState(), State::Cancelled);
        EXPECT_EQ(QFileInfo::exists(output()), !c.outputRemoved) << int(c.mode);
        EXPECT_TRUE(QFileInfo::exists(earlier));  // never recorded: not this export's
        EXPECT_EQ(events().back(), kCancelEvent);
        // The temporary folder is shared by both cases, so the files are removed for the next
        // case's touchFile to start clean.
        QFile::remove(output());
        QFile::remove(earlier);
    }
}

// In kMergeConvertMode the clip end records the output path, which is asserted below. Cancel then
// meets a folder at that path and must leave it in place.
TEST_F(ExportProgressWindow, CancelRemovesRecordedFilesButNeverAFolder) {
    ctl->videoConvertMode = kMergeConvertMode;
    ASSERT_TRUE(QDir().mkpath(output()));  // a folder where the output would be
    ctl->converterClipFileEnd("/src/a.mp4", 0);
    ASSERT_EQ(ctl->outputFilesArr(), QStringList{output()});
    run([&] { ctl->clickCancelConverter(); });
    EXPECT_TRUE(QFileInfo(output()).isDir());
}

// Closing the window is routed to the cancel path: one stop, the output removed in the default
// mode, and one cancel event as the only event.
TEST_F(ExportProgressWindow, TheUsersCloseWhileRunningIsCancel) {
    ASSERT_TRUE(touchFile(output()));
    EXPECT_EQ(run([&] { ctl->window()->close(); }), ModalRunner::kAbortResponse);
    EXPECT_EQ(ctl->exportState(), State::Cancelled);
    EXPECT_EQ(converter.calls, QStringList{"stop"});
    EXPECT_FALSE(QFileInfo::exists(output()));
    EXPECT_EQ(events(), std::vector<QString>{kCancelEvent});
}

// Once finished, neither a close nor an explicit cancel reaches the converter or the files. The
// state stays Finished and the only event is the success.
TEST_F(ExportProgressWindow, ACloseAfterTheFinishNeverDeletesTheOutput) {
    ASSERT_TRUE(touchFile(output()));
    run([&] { ctl->converterFinished(); });
    ctl->window()->close();
    ctl->clickCancelConverter();
    EXPECT_TRUE(QFileInfo::exists(output()));
    EXPECT_EQ(ctl->exportState(), State::Finished);
    EXPECT_EQ(converter.calls, QStringList{});
    EXPECT_EQ(events(), std::vector<QString>{kSuccessEvent});
}

// Each case lists the side effects its after-export action must produce: sound, reveal, success
// alert, hand-over string and power requests. The remaining expectations are shared by all cases.
TEST_F(ExportProgressWindow, EachActionFinishesItsOwnWay) {
    struct Case {
        const char* action;
        bool sound;
        bool reveal;
        bool successAlert;
        QString handOver;
        std::vector<SystemPower::Request> power;
    };
    // Built from the cleaned folder, which is also set on the controller, so the expected reveal
    // and hand-over strings match exactly.
    const QString path = QDir::cleanPath(dir.path()) + "/My Video.mp4";
    // "Upload to Vantrel" does nothing but hand over. "Upload to Orvane" hands over with its own
    // separator and still plays the sound and shows the alert. An unknown action has no side
    // effect beyond the counter and the event.
    const Case cases[] = {
        {"Do Nothing", true, true, true, kUnsent, {}},
        {"Upload to Vantrel", false, false, false, path + "-QLDrovikToVantrel-", {}},
        {"Upload to Orvane", true, false, true, path + "-QLDrovikToVek-", {}},
        {"Put Computer to Sleep", true, true, true, kUnsent, {SystemPower::Request::Suspend}},
        {"not an action", false, false, false, kUnsent, {}},
    };
    // The fixture's defaults persist across SetUp, so the stored success count climbs 1 to 5 over
    // the five cases.
    int64_t count = 0;
    for (const Case& c : cases) {
        SetUp();
        ctl->_outputFilePath = QDir::cleanPath(dir.path());
        ctl->doSameThing = c.action;
        // A fixed position, with the frame read before the run, lets the success alert's centreOn
        // be compared with the window's frame from before it closed.
        ctl->window()->move(300, 200);
        const QRect frame = ctl->window()->frameGeometry();
        const int code = run([&] { ctl->converterFinished(); });
        EXPECT_EQ(code, ModalRunner::kAbortResponse) << c.action;  // the window closed
        EXPECT_FALSE(ctl->window()->isVisible()) << c.action;
        EXPECT_EQ(ctl->progressValueTextField->text(), "100%");
        EXPECT_EQ(ctl->getConvertSuccedTime(), ++count) << c.action;
        EXPECT_EQ(!sound->played.isEmpty(), c.sound) << c.action;
        if (c.sound) {
            // The sound is the bundle's Finished.wav under Contents/Resources.
            EXPECT_EQ(sound->played.last(),
                      Bundle::mainBundle().bundlePath() + "/Contents/Resources/Finished.wav");
        }
        EXPECT_EQ(!workspace->selectedFiles.empty(), c.reveal) << c.action;
        if (c.reveal) {
            // The reveal names the output file together with its folder.
            EXPECT_EQ(workspace->selectedFiles.back(),
                      std::make_pair(path, ctl->_outputFilePath.value()));
        }
        EXPECT_EQ(!sheets->alerts.empty(), c.successAlert) << c.action;
        if (c.successAlert) {
            EXPECT_EQ(sheets->alerts.back().options.messageText, "Congratulations!");
            EXPECT_EQ(sheets->alerts.back().options.centreOn, frame);
        }
        EXPECT_EQ(handedOver(), c.handOver) << c.action;
        EXPECT_EQ(power->requests, c.power) << c.action;
        EXPECT_EQ(events().back(), kSuccessEvent) << c.action;
        power->requests.clear();
        sound->played.clear();
        workspace->selectedFiles.clear();
    }
}

// The clip end records the output path, and the finish must not add it a second time. The trailing
// "/" on the folder is joined without doubling.
TEST_F(ExportProgressWindow, TheHandOverListsEachRecordedOutputOnce) {
    ctl->doSameThing = "Upload to Vantrel";
    ctl->_outputFilePath = dir.path() + "/";  // a trailing "/" does not double
    run([&] {
        ctl->converterClipFileEnd("/src/a.mp4", 0);
        ctl->converterFinished();
    });
    EXPECT_EQ(handedOver(), dir.path() + "/My Video.mp4-QLDrovikToVantrel-");

    // kDrovikConvertMode records nothing: the empty string is still sent.
    SetUp();
    ctl->videoConvertMode = kDrovikConvertMode;
    ctl->doSameThing = "Upload to Vantrel";
    run([&] { ctl->converterFinished(); });
    // The result is empty rather than kUnsent, so the hand-over call was made even though nothing
    // was recorded.
    EXPECT_EQ(handedOver(), "");
}

// The failure path is checked under each action, including the two that would otherwise hand over
// or touch power.
TEST_F(ExportProgressWindow, AFailedExportIsToldAndRunsNoAfterExportAction) {
    for (const char* action :
         {"Upload to Vantrel", "Put Computer to Sleep", "Shut Down My Computer", "Do Nothing"}) {
        SetUp();
        ctl->doSameThing = action;
        const int code = run([&] {
            // A progress report before the failure checks that partial progress does not lead into
            // the finish path.
            ctl->converterProgressChanged(30);
            ctl->converterFailed();
        });
        EXPECT_EQ(code, ModalRunner::kAbortResponse) << action;
        EXPECT_EQ(ctl->exportState(), State::Failed);
        // Exactly one alert, the failure message. No success alert or shut-down alert appears.
        ASSERT_EQ(sheets->alerts.size(), 1u) << action;
        EXPECT_EQ(sheets->alerts[0].options.messageText, "The movie could not be created.");
        EXPECT_EQ(handedOver(), kUnsent) << action;
        EXPECT_TRUE(power->requests.empty()) << action;
        EXPECT_TRUE(sound->played.isEmpty()) << action;
        EXPECT_TRUE(workspace->selectedFiles.empty()) << action;
        // The counter is read from the fixture's defaults, which persist across cases, and it
        // stays 0 because no case succeeds.
        EXPECT_EQ(ctl->getConvertSuccedTime(), 0) << action;
        // A failure reports neither the success event nor the cancel event.
        EXPECT_TRUE(events().empty()) << action;
        // Later reports change nothing.
        ctl->converterFinished();
        EXPECT_EQ(ctl->getConvertSuccedTime(), 0);
    }
}

TEST_F(ExportProgressWindow, TheCountdownShutsDownWhenItRunsOut) {
    // Replaces the fake sheet host so the shut-down alert opens its own nested run. The hook below
    // can then tick the countdown while that alert is up.
    auto host = std::make_shared<RunningAlertHost>();
    SheetHost::setCurrent(host);
    ctl->doSameThing = "Shut Down My Computer";
    bool timerRan = false;
    // One hook serves both runs. The controller's run finishes the export, which raises the alert;
    // the alert's run checks the timer and drives the ticks.
    runner->onRun = [&](QWidget* w) {
        if (w == ctl->window()) {
            ctl->converterFinished();
        } else if (w == host->alertWindow) {
            // The timer must already be running when the alert's run begins.
            timerRan = ctl->isShutDownTimerRunning();
            // One call per second of the countdown; ticks after its end do nothing.
            for (int i = 0; i < 40; ++i)
                ctl->shutDownTimerFired();
        }
    };
    EXPECT_EQ(ModalRunner::current().runModalForWindow(ctl->window()), ModalRunner::kAbortResponse);
    EXPECT_TRUE(timerRan);
    ASSERT_EQ(host->alerts.size(), 1u);
    const auto& alert = host->alerts[0];
    EXPECT_EQ(alert.messageText, "Are you sure you want to shut down your computer now?");
    EXPECT_EQ(alert.informativeText,
              "If you do nothing, the computer will shut down automatically in 30 seconds.");
    // 31 texts cover the ticks showing 30 down to 0. The 40 calls also include the tick that ends
    // the countdown and the ignored ones after it.
    ASSERT_EQ(host->texts.size(), 31);
    EXPECT_TRUE(host->texts.first().contains(" 30 seconds"));
    EXPECT_TRUE(host->texts.last().contains(" 0 seconds"));
    // The countdown's end requests one power-off and nothing else.
    EXPECT_EQ(power->requests, std::vector{SystemPower::Request::PowerOff});
    EXPECT_FALSE(ctl->isShutDownTimerRunning());
    EXPECT_FALSE(ctl->window()->isVisible());
    EXPECT_EQ(events().back(), kSuccessEvent);
}

// The countdown alert's texts are looked up by their keys; the shipped English table holds them,
// and a table that translates only the English sentences is not used for them.
TEST_F(ExportProgressWindow, TheCountdownTextsAreLookedUpByTheirKeys) {
    // A throwaway bundle whose only table is xx.json. The json holds the two keys and also an
    // entry keyed by the English sentence, to show that the latter is not used.
    TempDir tables;
    const QString bundle = tables.file("L.app");
    ASSERT_TRUE(QDir().mkpath(bundle + "/Contents/Resources/l10n"));
    QFile file(bundle + "/Contents/Resources/l10n/xx.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"AutoShutDownMsgText": "Jetzt herunterfahren?",
                   "AutoShutDowninformativeText": "Noch %d Sekunden.",
                   "Are you sure you want to shut down your computer now?": "by the sentence"})");
    file.close();
    // Saved so the built bundle can be restored for the "en" case and after the loop.
    const QString original = Bundle::mainBundle().bundlePath();
    struct Case {
        const char* bundle;  // "" the built one
        const char* language;
        const char* message;
        const char* informative;
    };
    for (const Case& c : {
             Case{"", "en", "Are you sure you want to shut down your computer now?",
                  "If you do nothing, the computer will shut down automatically in 30 seconds."},
             Case{"L.app", "xx", "Jetzt herunterfahren?", "Noch 30 Sekunden."},
         }) {
        SCOPED_TRACE(c.language);
        // The empty bundle name selects the saved built bundle.
        Bundle::setMainBundlePath(*c.bundle ? tables.file(c.bundle) : original);
        L10n::setLanguage(c.language);
        // SetUp runs after the switch, so the controller is made under the new bundle and
        // language.
        SetUp();
        ctl->doSameThing = "Shut Down My Computer";
        run([&] { ctl->converterFinished(); });
        ASSERT_EQ(sheets->alerts.size(), 1u);
        EXPECT_EQ(sheets->alerts[0].options.messageText, c.message);
        EXPECT_EQ(sheets->alerts[0].options.informativeText, c.informative);
    }
    // After the loop the throwaway bundle and "xx" are still active, so the key resolves through
    // xx.json.
    EXPECT_EQ(L10n::tr("AutoShutDownMsgText"), "Jetzt herunterfahren?");
    Bundle::setMainBundlePath(original);
    L10n::setLanguage("en");
    // The built English table maps the key to the sentence with its "%d" placeholder.
    EXPECT_EQ(L10n::tr("AutoShutDowninformativeText"),
              "If you do nothing, the computer will shut down automatically in %d seconds.");
    L10n::setLanguage("");
}

TEST_F(ExportProgressWindow, TheCountdownAlertsButtonKeepsTheComputerRunning) {
    // The default fake host answers the alert's button at once.
    ctl->doSameThing = "Shut Down My Computer";
    EXPECT_EQ(run([&] { ctl->converterFinished(); }), ModalRunner::kAbortResponse);
    ASSERT_EQ(sheets->alerts.size(), 1u);
    EXPECT_TRUE(power->requests.empty());
    EXPECT_FALSE(ctl->isShutDownTimerRunning());
    // Keeping the machine running also leaves the output folder in place.
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
}

// Each end path runs against real event loops, including the nested runs alerts open. The check is
// that the controller's run ends and its window hides.
TEST_F(ExportProgressWindow, UnderTheQtRunnerEveryEndEndsTheModalRun) {
    struct Case {
        const char* name;
        const char* action;
        std::function<void(ExportProgressWindowController&)> end;
    };
    const auto finish = [](ExportProgressWindowController& c) { c.converterFinished(); };
    const Case cases[] = {
        {"do nothing", "Do Nothing", finish},
        {"hand-over", "Upload to Vantrel", finish},
        {"sleep", "Put Computer to Sleep", finish},
        {"shut-down answered", "Shut Down My Computer", finish},
        {"unknown action", "not an action", finish},
        {"failure", "Do Nothing", [](ExportProgressWindowController& c) { c.converterFailed(); }},
        {"cancel", "Do Nothing",
         [](ExportProgressWindowController& c) { c.cancelButton->click(); }},
        {"user close", "Do Nothing",
         [](ExportProgressWindowController& c) { c.window()->close(); }},
    };
    for (const Case& c : cases) {
        SetUp();
        ModalRunner::setCurrent(nullptr);  // nested event loops
        ctl->doSameThing = c.action;
        bool stuck = false;
        // Queued with zero delay and the controller as context, so the end happens inside the
        // modal run once its loop is processing events.
        QTimer::singleShot(0, ctl.get(), [this, &c] { c.end(*ctl); });
        // A run that the end did not close is ended here, and counted as a fault.
        QTimer guard;
        // A ten-second single-shot guard aborts a run the end failed to close, and flags it as
        // stuck.
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&stuck] {
            stuck = true;
            ModalRunner::current().abortModal();
        });
        guard.start(10'000);
        // The return code is not checked here. The test checks that the run ended, through the
        // stuck flag, the active-run query and the window's visibility.
        ModalRunner::current().runModalForWindow(ctl->window());
        EXPECT_FALSE(stuck) << c.name;
        EXPECT_FALSE(ModalRunner::current().isModalRunActive()) << c.name;
        EXPECT_FALSE(ctl->window()->isVisible()) << c.name;
    }
}
