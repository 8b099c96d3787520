// The main window controller over the fake engine with its parts: set-up, binding, release, the
// edit notifications, held imports, pre-render, the export flow and its usage report.
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"
#include "OrvaneMainWndCtrl/SharedAlert.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "GoogleAnalytics/UsageTestSupport.h"
#include "ImportProgress/ImportWndController.h"
#include "InfoAlertWnd/InfoAlertController.h"
#include "Kest/Runtime/KestKey.h"
#include "Modal/NRRenderTaskManage.h"
#include "Modal/NRTimelineObject.h"
#include "Modal/OV3DLUTFileManager.h"
#include "Modal/OVTimelineConverter.h"
#include "OrvaneMainWndCtrl/OVWindow.h"

#include "Platform/MainQueue.h"
#include "Platform/ModalRunner.h"
#include "Platform/NotificationCenter.h"
#include "Platform/SheetHost.h"
#include "Platform/UserDefaults.h"
#include "PretreatmentWndctl/PreTreatmentWndCtl.h"
#include "Tools/ImageButton.h"
#include "Tools/QLCustomPopupButton.h"
#include "Tools/TabSelectView.h"
#include "ViewController/ExportWindowCtrl/ExportProgressWindowController.h"
#include "ViewController/ExportWindowCtrl/VideoExportWindowController.h"
#include "ViewController/FilmStripViewCtrl/FilmStripView.h"
#include "ViewController/FilmStripViewCtrl/TimeScaleModel.h"
#include "ViewController/FilmStripViewCtrl/TimeScaleView.h"
#include "ViewController/OVPlayViewCtrl/OVPlayViewCtrl.h"
#include "ViewController/RepairViewCtrl/RepairViewController.h"
#include "ViewController/SpeedViewCtrl/SpeedViewController.h"
#include "ViewController/TuningColor/TuningColorController.h"
#include "ViewController/TuningColor/VekSilderView.h"
#include "support/FakeKestFactory.h"
#include "support/FakeModalRunner.h"
#include "support/FakeSheetHost.h"
#include "support/GatedLutStore.h"
#include "support/HangGuard.h"

namespace {

const QString kTool = QStringLiteral("Vantrel Orvane Tool");

class MainWndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine.factory->setTimelineSetup([](FakeKestTimeline& t) {
            t.properties->putSize(KestKey::Source::kSource_Size, KestSize{1920, 1080});
            t.properties->putRational(KestKey::Source::kSource_Framerate, {25, 1});
            t.properties->putRational(KestKey::Render::kRender_Framerate, {25, 1});
            t.properties->putInt(KestKey::Codec::Video::kBitrate, 12'000'000);
            t.markBook->sourceDuration = 500;
            t.markBook->renderDuration = 500;  // 20 s: an estimate of 36 MB
            t.lightRoom->temperature = 11500;  // neutral, as the engine starts
        });
        alertsBefore = sheets().alerts.size();
        ctrl = std::make_unique<OrvaneMainWndCtrl>(QStringLiteral("OrvaneMainWndCtrl"));
        ctrl->window();
        ctrl->freeSpaceFunction = [this](const QString&) { return freeMiB; };
    }
    void TearDown() override {
        ctrl.reset();
        MainQueue::drain();
    }

    // Import ends seen, by the usage events each end sends (a count of successes and failures).
    int importEnds() const {
        int ends = 0;
        for (const QString& event : usage.sink->events())
            ends += event.contains("|SuccessCount|") || event.contains("|FailedCount|");
        return ends;
    }
    QStringList usageEvents(const QString& category) const {
        QStringList out;
        for (const QString& event : usage.sink->events())
            if (event.startsWith(category + "|"))
                out << event;
        return out;
    }
    // Imports and waits until the end report has been handled.
    void importAndWait(const QStringList& paths) {
        const int before = importEnds();
        ctrl->importLocalFiles(paths);
        ASSERT_TRUE(QTest::qWaitFor([&] { return importEnds() > before; }, 10000));
    }
    QString openPath() const {
        return ctrl->_timelineOject ? ctrl->_timelineOject->filePath() : QString();
    }
    NRBasePlayer& player() { return *ctrl->_playCtrl->_player; }
    bool speedListEnabled() const {
        return ctrl->_speedViewCtr->_speedSelectView &&
               ctrl->_speedViewCtr->_speedSelectView->isEnable();
    }
    FakeKestMediaEncoder& encoder() { return *engine.factory->encoders.back(); }
    static FakeSheetHost& sheets() { return static_cast<FakeSheetHost&>(SheetHost::current()); }
    QStringList alerts() const {
        QStringList texts;
        for (size_t i = alertsBefore; i < sheets().alerts.size(); ++i)
            texts << sheets().alerts[i].options.messageText;
        return texts;
    }

    FakeKestEngine engine;
    UsageRecordingScope usage;
    std::unique_ptr<OrvaneMainWndCtrl> ctrl;
    float freeMiB = 100000;
    size_t alertsBefore = 0;
};

// ---- Set-up ----

TEST_F(MainWndTest, SetUpMakesThePartsInOrderAndShowsFixWithNoClip) {
    EXPECT_TRUE(ctrl->_repairViewCtr->isViewLoaded());
    EXPECT_TRUE(ctrl->_tuningColorController->isViewLoaded());
    EXPECT_EQ(ctrl->_tuningColorController->delegate, ctrl.get());
    // The player, the filmstrip and the speed panel sit in their areas, set up for this window.
    EXPECT_EQ(ctrl->_playCtrl->view()->parentWidget(), ctrl->_playBaseView.data());
    EXPECT_EQ(ctrl->_playCtrl->playControlView()->parentWidget(), ctrl->_playBaseView.data());
    EXPECT_EQ(ctrl->_playCtrl->playControlView()->geometry(),
              QRect(0, ctrl->_playBaseView->height() - OVPlayViewCtrl::kControlRowHeight,
                    ctrl->_playBaseView->width(), OVPlayViewCtrl::kControlRowHeight));
    FilmStripViewCtrl& strip = *ctrl->_filmStripCtrl;
    EXPECT_EQ(strip.view()->parentWidget(), ctrl->_filmStripBaseView.data());
    EXPECT_EQ(strip.view()->size(), ctrl->_filmStripBaseView->size());
    EXPECT_EQ(strip.delegate, ctrl.get());
    EXPECT_FALSE(strip.autoFitTimescale());
    EXPECT_EQ(strip.filmView()->trimMarkDrawType, TrimMarkDrawType::InSideDraw);
    EXPECT_EQ(strip.filmView()->trimMarkDrawSideWidth, 10);
    EXPECT_FALSE(strip.filmView()->fillTrimAlpha);
    EXPECT_EQ(strip.filmViewThumbSize, QSizeF(95, 53));
    EXPECT_EQ(strip.timescaleView()->startPosOfZeroTime, 17);
    EXPECT_TRUE(strip.timescaleView()->supportFileTypes.contains("mp4"));
    EXPECT_EQ(ctrl->_speedViewCtr->delegate(), ctrl.get());
    EXPECT_EQ(ctrl->windowTitle(), kTool);
    EXPECT_TRUE(ctrl->pageFixButton->isChecked());
    EXPECT_FALSE(ctrl->pageSpeedButton->isChecked());
    EXPECT_FALSE(ctrl->pageColorButton->isChecked());
    EXPECT_EQ(ctrl->_boxView->contentView(), ctrl->_repairViewCtr->view());
    EXPECT_FALSE(ctrl->_exportBtn->isEnabled());
    EXPECT_FALSE(ctrl->_clearBtn->isEnabled());
    // Clear sits 1 point right of Import on the same line.
    const QRect import = ctrl->_importBtn->geometry();
    EXPECT_EQ(ctrl->_clearBtn->x(), import.x() + import.width() + 1);
    EXPECT_EQ(ctrl->_clearBtn->y(), import.y());
    // The player asks for pre-render; the converter and its encoder exist; no manager yet.
    EXPECT_TRUE(ctrl->_playCtrl->_beforPlayIsNeedPreTreatment);
    EXPECT_TRUE(ctrl->_playCtrl->_player->delegate());
    ASSERT_TRUE(ctrl->_convertObj);
    EXPECT_EQ(engine.factory->encoders.size(), 1u);
    EXPECT_FALSE(ctrl->_taskPreManager);
    EXPECT_FALSE(ctrl->_importProgressWndCtr);

    ctrl->clickSpeedTuning();
    EXPECT_EQ(ctrl->_boxView->contentView(), ctrl->_speedViewCtr->view());
    EXPECT_TRUE(ctrl->pageSpeedButton->isChecked());
    EXPECT_FALSE(ctrl->pageFixButton->isChecked());
    ctrl->clickColorTuning();
    EXPECT_EQ(ctrl->_boxView->contentView(), ctrl->_tuningColorController->view());
    EXPECT_TRUE(ctrl->_tuningColorController->view()->isVisibleTo(ctrl->window()));
    EXPECT_FALSE(ctrl->_speedViewCtr->view()->isVisibleTo(ctrl->window()));
    ctrl->clickRepairVideo();
    EXPECT_EQ(ctrl->_boxView->contentView(), ctrl->_repairViewCtr->view());
    EXPECT_TRUE(ctrl->_repairViewCtr->view()->isVisibleTo(ctrl->window()));
}

TEST_F(MainWndTest, ResizingThePlayAreaMovesThePlayerAndTheClipsRenderSize) {
    importAndWait({"/clips/ride.mp4"});
    ctrl->window()->resize(1400, 900);
    QCoreApplication::processEvents();
    const QRectF rect = ctrl->calculatePlayerFrame();
    EXPECT_EQ(ctrl->_timelineOject->renderSize(), QSizeF(int(rect.width()), int(rect.height())));
    const QRect view = ctrl->_playCtrl->view()->geometry();
    EXPECT_EQ(view.width(), int(rect.width()));
    EXPECT_EQ(view.bottom() + 1, ctrl->_playBaseView->height() - int(rect.y()));

    // Other views' frame changes are not the play area's.
    ctrl->_timelineOject->setRenderSize({64, 36});
    ctrl->_filmStripBaseView->resize(500, 100);
    EXPECT_EQ(ctrl->_timelineOject->renderSize(), QSizeF(64, 36));
}

// ---- Binding ----

TEST_F(MainWndTest, AnImportBindsTheClipToEveryPartInOrder) {
    importAndWait({"/clips/ride.mp4"});
    // The import's usage: the clip's facts, ending with the success count; no failure events.
    const QStringList imported = usageEvents("Orvane Import");
    ASSERT_FALSE(imported.isEmpty());
    EXPECT_EQ(imported.front(), "Orvane Import|FileFormat|mp4");
    EXPECT_EQ(imported.back(), "Orvane Import|SuccessCount|-");
    EXPECT_TRUE(usageEvents("Orvane Import Failed").isEmpty());
    const auto& clip = ctrl->_timelineOject;
    ASSERT_TRUE(clip);
    EXPECT_EQ(ctrl->_speedViewCtr->_timelineObj, clip);
    EXPECT_EQ(ctrl->_filmStripCtrl->mediaObj(), clip);
    EXPECT_EQ(ctrl->_repairViewCtr->_timelineObj, clip);
    EXPECT_FALSE(ctrl->_repairViewCtr->_defishTabEnable);
    EXPECT_TRUE(ctrl->_tuningColorController->_tabSelecteView->isEnable());
    EXPECT_EQ(ctrl->_playCtrl->_mediaObj, clip);
    // The task is held (not started), the render size is the player rectangle, the player went
    // to frame 0 after getting the clip, and the colour panel switched the LUT on.
    ASSERT_TRUE(ctrl->_taskPreManager);
    EXPECT_TRUE(ctrl->_taskPreManager->isContainMediaObject(clip));
    EXPECT_FALSE(engine.log->contains("Task.Start()"));
    const QRectF rect = ctrl->calculatePlayerFrame();
    EXPECT_EQ(clip->renderSize(), QSizeF(int(rect.width()), int(rect.height())));
    const auto playerLines = engine.log->matching("Player.S");
    ASSERT_GE(playerLines.size(), 2u);
    EXPECT_EQ(playerLines.back().rfind("Player.Seek(0,", 0), 0u);
    EXPECT_EQ(clip->editParamWithKey(OVEnable3DLUTKey).toInt(), 1);
    EXPECT_TRUE(ctrl->_exportBtn->isEnabled());
    EXPECT_TRUE(ctrl->_clearBtn->isEnabled());
    EXPECT_EQ(ctrl->windowTitle(), kTool + "-ride.mp4");
    // The picture inside the render size has the clip's proportions (1920 x 1080).
    const QSizeF picture = ctrl->getPlaySourceRenderSize().value_or(QSizeF());
    EXPECT_EQ(picture.height(), clip->renderSize().height());
    EXPECT_DOUBLE_EQ(picture.width(), picture.height() * 1920 / 1080);
}

TEST_F(MainWndTest, TheFirstOpenedClipIsBoundAndTheFailedPathsReported) {
    engine.factory->refusePath("/clips/a.mp4");
    importAndWait({"/clips/a.mp4", "/clips/b.mp4", "/clips/c.mp4"});
    EXPECT_EQ(openPath(), "/clips/b.mp4");
    EXPECT_TRUE(
        usageEvents("Orvane Import Failed").contains("Orvane Import Failed|FilePath|/clips/a.mp4"));
    EXPECT_EQ(usageEvents("Orvane Import Failed").filter("|FailedCount|").size(), 1);
    EXPECT_EQ(usageEvents("Orvane Import").filter("|SuccessCount|").size(), 1);
}

// An import that opens nothing binds no clip: it must not drop the converter (which would make
// every later import do nothing), and the title no longer names the old file.
TEST_F(MainWndTest, AnImportThatOpensNothingReleasesTheClipAndLaterImportsStillWork) {
    importAndWait({"/clips/ride.mp4"});
    engine.factory->refusePath("/clips/bad.mp4");
    importAndWait({"/clips/bad.mp4"});
    EXPECT_FALSE(ctrl->_timelineOject);
    EXPECT_FALSE(ctrl->_playCtrl->_mediaObj);
    EXPECT_FALSE(ctrl->_repairViewCtr->_timelineObj);
    EXPECT_FALSE(ctrl->_speedViewCtr->_timelineObj);
    EXPECT_FALSE(ctrl->_filmStripCtrl->mediaObj());
    EXPECT_FALSE(ctrl->_tuningColorController->_tabSelecteView->isEnable());
    EXPECT_FALSE(ctrl->_exportBtn->isEnabled());
    EXPECT_FALSE(ctrl->_clearBtn->isEnabled());
    EXPECT_EQ(ctrl->windowTitle(), kTool);
    EXPECT_TRUE(ctrl->_convertObj);

    importAndWait({"/clips/next.mp4"});
    EXPECT_EQ(openPath(), "/clips/next.mp4");
    EXPECT_EQ(ctrl->windowTitle(), kTool + "-next.mp4");
}

TEST_F(MainWndTest, ClearEmptiesEveryPartAndTheConvertersList) {
    importAndWait({"/clips/ride.mp4"});
    ctrl->clearFiles();
    EXPECT_FALSE(ctrl->_timelineOject);
    EXPECT_FALSE(ctrl->_playCtrl->_mediaObj);
    EXPECT_TRUE(ctrl->_convertObj->importedObjects().empty());
    EXPECT_FALSE(ctrl->_exportBtn->isEnabled());
    EXPECT_FALSE(ctrl->_clearBtn->isEnabled());
    EXPECT_EQ(ctrl->windowTitle(), kTool);
    importAndWait({"/clips/ride.mp4"});
    EXPECT_TRUE(ctrl->_timelineOject);
}

TEST_F(MainWndTest, ReleaseDetachesTheClipAndDropsTheConverter) {
    importAndWait({"/clips/ride.mp4"});
    ctrl->releaseTimelineObject();
    EXPECT_FALSE(ctrl->_timelineOject);
    EXPECT_FALSE(ctrl->_playCtrl->_mediaObj);
    EXPECT_FALSE(ctrl->_convertObj);
    EXPECT_EQ(ctrl->windowTitle(), kTool + "-ride.mp4");  // untouched at termination
    ctrl->importLocalFiles({"/clips/ride.mp4"});          // nothing to import with
    MainQueue::drain();
}

// ---- Notifications, panels and player reports ----

TEST_F(MainWndTest, EditNotificationsByNumberAndPlayingState) {
    importAndWait({"/clips/ride.mp4"});
    struct Case {
        const char* name;
        int number;
        bool playing;
        bool pausedAfter;
        int redraws;  // the player renders the frame again
    };
    const char* will = NRTimelineEditParamWillChangeNotification;
    const char* changed = NRTimelineEditParamChangedNotification;
    for (const Case& c : {Case{will, 1, true, true, 0}, Case{will, 0, true, false, 0},
                          Case{changed, 1, true, false, 0}, Case{changed, 0, true, false, 0},
                          Case{will, 1, false, true, 0}, Case{will, 0, false, true, 0},
                          Case{changed, 1, false, true, 1}, Case{changed, 0, false, true, 0}}) {
        if (c.playing)
            player().play();
        else
            player().pause();
        const int redraws = engine.log->count("Player.Redraw");
        NotificationCenter::defaultCenter().postNotification(c.name, nullptr, c.number);
        const std::string row = std::string(c.name) + " " + std::to_string(c.number) +
                                (c.playing ? " playing" : " paused");
        EXPECT_EQ(player().playerStatus() == NRPlayerStatusPaused, c.pausedAfter) << row;
        EXPECT_EQ(engine.log->count("Player.Redraw") - redraws, c.redraws) << row;
    }
}

TEST_F(MainWndTest, PlayerReportsMoveThePlayheadAndEnablePanelsByPlayingState) {
    ctrl->playerProgressIsChanged(12.7);  // no clip: the value itself is the time
    EXPECT_EQ(ctrl->_filmStripCtrl->curPlayerTime(), 12.7);
    EXPECT_EQ(ctrl->getMarkFrameLengthValue(), 0);
    EXPECT_EQ(ctrl->getPlaySourceRenderSize(), QSizeF(0, 0));

    importAndWait({"/clips/ride.mp4"});
    player().play();
    ctrl->playerProgressIsChanged(50.9);
    EXPECT_EQ(ctrl->_filmStripCtrl->curPlayerTime(), ctrl->_timelineOject->frameIndexsToTime(50));
    EXPECT_EQ(ctrl->_speedViewCtr->currentFrameIndex(), 50);
    EXPECT_FALSE(ctrl->_repairViewCtr->_repairSelectView->isEnable());
    EXPECT_FALSE(speedListEnabled());
    EXPECT_FALSE(ctrl->_tuningColorController->_tabSelecteView->isEnable());
    player().pause();
    ctrl->playerStopped();
    EXPECT_TRUE(ctrl->_repairViewCtr->_repairSelectView->isEnable());
    EXPECT_TRUE(speedListEnabled());
    EXPECT_TRUE(ctrl->_tuningColorController->_tabSelecteView->isEnable());
    EXPECT_GT(ctrl->getMarkFrameLengthValue(), 0);
}

TEST_F(MainWndTest, OneDroppedClipIsImportedWhileNoneIsOpen) {
    FilmStripViewCtrl& strip = *ctrl->_filmStripCtrl;
    auto acceptsDrop = [&strip](const QStringList& paths) {
        return TimeScaleModel::acceptsDrop(true, strip.timeScaleCanOperation(),
                                           strip.timeScaleCanAddMultiFiles(), paths,
                                           strip.timescaleView()->supportFileTypes);
    };
    EXPECT_FALSE(acceptsDrop({"/clips/a.mp4", "/clips/b.mp4"}));
    EXPECT_FALSE(acceptsDrop({"/clips/notes.txt"}));
    EXPECT_TRUE(acceptsDrop({"/clips/UPPER.MOV"}));
    const int before = importEnds();
    strip.timeScaleWillAddFiles({"/clips/dropped.mp4"});
    EXPECT_EQ(importEnds(), before);  // queued behind the drop's own event
    ASSERT_TRUE(QTest::qWaitFor([&] { return importEnds() > before; }, 10000));
    EXPECT_EQ(openPath(), "/clips/dropped.mp4");
    EXPECT_FALSE(acceptsDrop({"/clips/b.mp4"}));  // a clip is open now
}

// ---- Pre-render ----

TEST_F(MainWndTest, PlayPreRendersBehindTheWindowThenPlays) {
    ctrl->startPreTreatment();  // never bound: nothing, no manager
    EXPECT_FALSE(ctrl->_taskPreManager);

    importAndWait({"/clips/ride.mp4"});
    auto clip = ctrl->_timelineOject;
    bool ranInside = false;
    MainQueue::async([&] {
        ranInside = true;
        ASSERT_TRUE(ctrl->_pretreatMentCtl);
        EXPECT_TRUE(engine.log->contains("Task.Start()"));
        ctrl->NRRenderObject(clip, 42.5);
        EXPECT_EQ(ctrl->_pretreatMentCtl->progress(), 42.5);
        // An import asked for now waits for the window.
        ctrl->importLocalFiles({"/clips/next.mp4"});
        EXPECT_EQ(ctrl->heldImportCount(), 1u);
        engine.factory->lastTimeline()->task->state = 0;
        ctrl->NRRenderObjectTaskFinished(clip);
    });
    const int before = importEnds();
    const int plays = engine.log->count("Player.Play()");
    ctrl->startPreTreatment();
    EXPECT_TRUE(ranInside);
    EXPECT_FALSE(ctrl->_pretreatMentCtl->window()->isVisible());
    EXPECT_GT(engine.log->count("Player.Play()"), plays);
    // The held import was carried out after the window, and paused playback as imports do.
    EXPECT_EQ(ctrl->heldImportCount(), 0u);
    EXPECT_EQ(player().playerStatus(), NRPlayerStatusPaused);
    ASSERT_TRUE(QTest::qWaitFor([&] { return importEnds() > before; }, 10000));
    EXPECT_EQ(openPath(), "/clips/next.mp4");

    // A task that is finished: Play plays at once and makes no window.
    engine.factory->lastTimeline()->task->state = 0;
    PreTreatmentWndCtl* window = ctrl->_pretreatMentCtl.get();
    ctrl->startPreTreatment();
    EXPECT_EQ(ctrl->_pretreatMentCtl.get(), window);
    EXPECT_EQ(player().playerStatus(), NRPlayerStatusPlaying);
}

// A finished report that arrives after Cancel (the engine may finish a task it was told to stop)
// must neither start playback nor end another modal run.
TEST_F(MainWndTest, AFinishedReportAfterCancelStartsNothing) {
    importAndWait({"/clips/ride.mp4"});
    auto clip = ctrl->_timelineOject;
    const int plays = engine.log->count("Player.Play()");
    int outerCode = 0;
    MainQueue::async([&] {
        // An outer modal run (as if another window were up) around the pre-render.
        MainQueue::async([&] {
            MainQueue::async([&] {
                ctrl->_pretreatMentCtl->cancelPreTreatment();  // its Cancel button
                ctrl->NRRenderObjectTaskFinished(clip);        // late, while the run unwinds
                MainQueue::async([&] {
                    ctrl->NRRenderObjectTaskFinished(clip);  // later still
                    ModalRunner::current().stopModal();      // ends the outer run itself
                });
            });
            ctrl->startPreTreatment();
        });
    });
    QWidget outer;
    outerCode = ModalRunner::current().runModalForWindow(&outer);
    EXPECT_EQ(outerCode, ModalRunner::kStopResponse);
    EXPECT_TRUE(engine.log->contains("Task.Stop()"));
    EXPECT_NE(player().playerStatus(), NRPlayerStatusPlaying);
    EXPECT_EQ(engine.log->count("Player.Play()"), plays);
}

// ---- Imports under way ----

// Two imports back to back, the second held open on a gate, and a modal runner that records what
// each window opened over.
class OverlappingImportTest : public MainWndTest {
  protected:
    void SetUp() override {
        MainWndTest::SetUp();
        engine.factory->setTimelineSetup([this](FakeKestTimeline& t) {
            const bool second = t.path == L"/clips/b.mp4";
            t.properties->putSize(KestKey::Source::kSource_Size,
                                  second ? KestSize{1280, 720} : KestSize{1920, 1080});
            t.properties->putRational(KestKey::Source::kSource_Framerate, {25, 1});
            t.properties->putRational(KestKey::Render::kRender_Framerate, {25, 1});
            t.markBook->sourceDuration = 500;
            t.markBook->renderDuration = 500;
            if (!second)
                return;
            std::unique_lock lock(gateMutex);
            secondOpening = true;
            gate.wait(lock, [this] { return released; });
        });
        ModalRunner::setCurrent(runner);
        runner->onRun = [this](QWidget* window) {
            opened.push_back({window, openPath(), ctrl->_importProgressWndCtr->isRunModalNow(),
                              sheets().hasAttachedSheet(ctrl->window())});
        };
    }
    void TearDown() override {
        releaseTheSecond();
        MainWndTest::TearDown();
        ModalRunner::setCurrent(nullptr);
    }
    // A has ended and is bound (its end took no sheet down); B is being opened (the first of
    // `second`).
    void importBothAndHoldTheSecond(const QStringList& second = {"/clips/b.mp4"}) {
        ctrl->importLocalFiles({"/clips/a.mp4"});
        ctrl->importLocalFiles(second);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                std::lock_guard lock(gateMutex);
                return secondOpening && openPath() == "/clips/a.mp4";
            },
            10000));
        EXPECT_TRUE(ctrl->_importProgressWndCtr->isRunModalNow());
        EXPECT_TRUE(ctrl->isImportUnderWay());
    }
    // After Export or Play was pressed between the two: nothing opens over a.mp4; once B has
    // ended, the window opens over b.mp4 with the sheet down.
    void pressedBetweenOpensOverTheSecond(const std::function<QWidget*()>& window) {
        EXPECT_TRUE(opened.empty());
        releaseTheSecond();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.empty(); }, 10000));
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].window, window());
        EXPECT_EQ(opened[0].clip, "/clips/b.mp4");
        EXPECT_FALSE(opened[0].sheetUp);
        EXPECT_FALSE(ctrl->isImportUnderWay());
    }
    void releaseTheSecond() {
        {
            std::lock_guard lock(gateMutex);
            released = true;
        }
        gate.notify_all();
    }

    struct Opened {
        QWidget* window;
        QString clip;     // the open clip when the window's run began
        bool sheetUp;     // the import sheet still attached then
        bool anySheetUp;  // any sheet (the failed-files alert) attached to the main window then
    };
    std::shared_ptr<FakeModalRunner> runner = std::make_shared<FakeModalRunner>();
    std::vector<Opened> opened;
    std::mutex gateMutex;
    std::condition_variable gate;
    bool secondOpening = false;
    bool released = false;
};

TEST_F(OverlappingImportTest, ExportWaitsForTheLastImportAndOpensOverItsClip) {
    importBothAndHoldTheSecond();
    ctrl->clickExport();
    pressedBetweenOpensOverTheSecond([&] { return ctrl->exportWindowController->window(); });
    EXPECT_EQ(ctrl->exportWindowController->_sourceResolution, QSizeF(1280, 720));
}

// The last import opens b.mp4 and refuses bad.mp4: its failed-files alert is attached to the
// window, and the Export pressed meanwhile opens only once the user has closed it.
TEST_F(OverlappingImportTest, ExportWaitsForTheFailedFilesAlertToBeClosed) {
    // The one shared alert: closed first where an earlier test left one up, and at the end.
    InfoAlertController* alert = InfoAlertController::sharedAlertController();
    closeSharedAlerts();
    const std::shared_ptr<void> closeOnExit(nullptr, [](void*) { closeSharedAlerts(); });
    engine.factory->refusePath("/clips/bad.mp4");
    importBothAndHoldTheSecond({"/clips/b.mp4", "/clips/bad.mp4"});
    ctrl->clickExport();
    releaseTheSecond();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alert->isAlertShown(); }, 10000));
    MainQueue::drain();
    EXPECT_EQ(sheets().attachedSheet(ctrl->window()), alert->window());
    EXPECT_EQ(openPath(), "/clips/b.mp4");
    EXPECT_TRUE(opened.empty()) << "the export window opened over the alert";

    alert->btnFirst_->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.empty(); }, 10000));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].window, ctrl->exportWindowController->window());
    EXPECT_EQ(opened[0].clip, "/clips/b.mp4");
    EXPECT_FALSE(opened[0].anySheetUp);
}

TEST_F(OverlappingImportTest, PlayWaitsForTheLastImportAndPreRendersItsClip) {
    importBothAndHoldTheSecond();
    const int starts = engine.log->count("Task.Start()");
    ctrl->startPreTreatment();
    EXPECT_EQ(engine.log->count("Task.Start()"), starts);
    pressedBetweenOpensOverTheSecond([&] { return ctrl->_pretreatMentCtl->window(); });
    EXPECT_EQ(engine.log->count("Task.Start()"), starts + 1);
}

// The editor asks for a clip while the colour panel checks a chosen LUT file behind its sheet:
// the request waits for the LUT import's end, so the LUT goes to the clip it was chosen for and
// the new clip opens without it.
TEST_F(MainWndTest, AnImportAskedForDuringALutImportWaitsForItsEnd) {
    importAndWait({"/clips/ride.mp4"});
    MainQueue::drain();  // the import sheet down
    const std::shared_ptr<NRTimelineObject> first = ctrl->_timelineOject;
    ctrl->showWindow();
    ctrl->pageColorButton->click();
    TuningColorController& colour = *ctrl->_tuningColorController;
    GatedLutStore gated;
    const std::shared_ptr<void> releaseOnExit(nullptr, [&](void*) {
        gated.release();
        (void)QTest::qWaitFor([&] { return !colour.isImportingLUTFiles(); }, kHangGuardMs);
        colour.setLutStore(nullptr);
    });
    colour.setLutStore(&gated.store);
    QTemporaryDir dir;
    QFile lut(dir.filePath("held.cube"));
    ASSERT_TRUE(lut.open(QIODevice::WriteOnly));
    lut.write("LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
    lut.close();
    colour.load3DLutFileForPopButton();
    ASSERT_FALSE(sheets().panels.empty());
    sheets().panels.back().handler(SheetHost::kOKButton, {lut.fileName()});
    ASSERT_TRUE(colour.isImportingLUTFiles());
    EXPECT_EQ(sheets().attachedSheet(ctrl->window()), colour.lutImportSheet());

    const int before = importEnds();
    ctrl->importLocalFiles({"/clips/next.mp4"});
    // Held, or (where nothing holds it) opened and bound before the LUT import ends.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ctrl->heldImportCount() == 1 || importEnds() > before; }, 10000));
    EXPECT_EQ(ctrl->heldImportCount(), 1u);
    EXPECT_EQ(openPath(), "/clips/ride.mp4");

    gated.release();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return importEnds() > before && !colour.isImportingLUTFiles(); }, kHangGuardMs));
    EXPECT_EQ(ctrl->heldImportCount(), 0u);
    EXPECT_EQ(first->editParamWithKey(OV3DLUTFileAliasKey).toString(), "held");
    ASSERT_EQ(openPath(), "/clips/next.mp4");
    EXPECT_EQ(ctrl->_timelineOject->editParamWithKey(OV3DLUTFileAliasKey).toString(), "");
    EXPECT_EQ(colour._lut3DPupButton->currentIndex(), TuningColorController::kNoneIndex);
}

// The engine reports that the task failed: the window closes with an alert that says why, nothing
// plays and the clip keeps its edits; the next Play starts the task again behind a new window.
TEST_F(MainWndTest, AFailedPreRenderSaysWhyAndTheNextPlayStartsAgain) {
    importAndWait({"/clips/ride.mp4"});
    auto clip = ctrl->_timelineOject;
    FakeKestTask& task = *engine.factory->lastTimeline()->task;
    const int plays = engine.log->count("Player.Play()");
    struct Case {
        uint32_t value;
        const char* informative;
    } cases[] = {{TaskFailure_Write, "The preview file could not be written."},
                 {TaskFailure_Read, "A frame of the clip could not be read."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.informative);
        const int starts = engine.log->count("Task.Start()");
        const size_t alertsSeen = sheets().alerts.size();
        MainQueue::async([&] {
            ctrl->NRRenderObject(clip, 37);
            std::thread([&] { task.reportStatus(TaskState_Failed, c.value); }).join();
            // After the report's relay: a window still up is cancelled, so the test ends.
            MainQueue::async([&] {
                if (ctrl->_pretreatMentCtl->window()->isVisible())
                    ctrl->_pretreatMentCtl->cancelPreTreatment();
            });
        });
        ctrl->startPreTreatment();  // returns once the window's run has ended
        // The guard above runs after the run has ended (work queued behind a run's end waits for
        // it): here, not inside the next case's window.
        MainQueue::drain();
        EXPECT_EQ(engine.log->count("Task.Start()"), starts + 1);
        EXPECT_FALSE(ctrl->_pretreatMentCtl->window()->isVisible());
        ASSERT_EQ(sheets().alerts.size(), alertsSeen + 1);
        const SheetHost::AlertOptions& alert = sheets().alerts.back().options;
        EXPECT_EQ(alert.messageText, "The preview could not be created.");
        EXPECT_TRUE(alert.informativeText.startsWith(c.informative))
            << alert.informativeText.toStdString();
        EXPECT_EQ(engine.log->count("Player.Play()"), plays);
        EXPECT_NE(player().playerStatus(), NRPlayerStatusPlaying);
        EXPECT_EQ(ctrl->_timelineOject, clip);
        EXPECT_FALSE(engine.log->contains("Task.Stop()"));
    }

    // The next Play pre-renders again and plays.
    MainQueue::async([&] {
        task.state = kKestTaskState_Done;
        std::thread([&] { task.reportStatus(TaskState_Finished, 100); }).join();
    });
    task.state = kKestTaskState_Failed;
    ctrl->startPreTreatment();
    EXPECT_GT(engine.log->count("Player.Play()"), plays);
    EXPECT_EQ(player().playerStatus(), NRPlayerStatusPlaying);
}

// The failed pre-render's alert opens in the same call that ends the pre-render window's run,
// before that run has returned. While the alert is up, the main queue's work (the editor's
// requests, the player's reports, an alert's closed handler) runs: here the work that closes it.
TEST_F(MainWndTest, WorkQueuedWhileTheFailedPreRendersAlertIsUpRuns) {
    importAndWait({"/clips/ride.mp4"});
    FakeKestTask& task = *engine.factory->lastTimeline()->task;
    SheetHost::setCurrent(nullptr);  // the real alert, in a modal run of its own
    const std::shared_ptr<void> restore(
        nullptr, [](void*) { SheetHost::setCurrent(std::make_shared<FakeSheetHost>()); });
    QObject context;  // ends with the test, and every timer and call below with it
    QStringList log;
    QPointer<QMessageBox> alert;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &context, [&] {
        auto* box = qobject_cast<QMessageBox*>(ModalRunner::current().modalWindow());
        if (!box || alert)
            return;
        alert = box;
        MainQueue::async([&] {
            log << (ModalRunner::current().modalWindow() == alert ? "work ran under the alert"
                                                                  : "work ran after the alert");
            if (alert && !alert->buttons().isEmpty())
                alert->buttons().first()->click();
        });
        // Behind the work and outside the main queue: closes an alert the work never reached,
        // so that the fault fails the test instead of hanging it.
        QMetaObject::invokeMethod(
            &context,
            [&] {
                if (alert && ModalRunner::current().modalWindow() == alert &&
                    !log.contains("work ran under the alert")) {
                    log << "the alert was closed by the guard";
                    alert->buttons().first()->click();
                }
            },
            Qt::QueuedConnection);
    });
    watch.start(1);
    MainQueue::async([&] {
        std::thread([&] { task.reportStatus(TaskState_Failed, TaskFailure_Write); }).join();
    });
    ctrl->startPreTreatment();  // returns once the pre-render window's run has returned
    MainQueue::drain();
    watch.stop();
    ASSERT_FALSE(alert.isNull() && log.isEmpty()) << "no alert was shown";
    EXPECT_EQ(log.join(", ").toStdString(), "work ran under the alert");
    EXPECT_FALSE(ModalRunner::current().isModalRunActive());
    EXPECT_FALSE(ctrl->_pretreatMentCtl->window()->isVisible());
}

// ---- Export ----

// Picks the item titled `title` as the user does.
void choose(QLCustomPopupButton* popUp, const QString& title) {
    const int index = popUp->findText(title);
    ASSERT_GE(index, 0) << title.toStdString();
    popUp->setCurrentIndex(index);
    emit popUp->activated(index);
}

class ExportFlowTest : public MainWndTest {
  protected:
    void SetUp() override {
        MainWndTest::SetUp();
        ASSERT_TRUE(out.isValid());
        // Each export starts from the settings window's defaults, not the previous test's.
        for (const char* key : {kSelectdResolutionKey, kSelectdFrameRateKey, kSelectdFormatKey,
                                AfterConvertFinishedDoSameThingKey})
            UserDefaults::standardUserDefaults().removeObject(QString::fromLatin1(key));
        importAndWait({"/clips/ride.mp4"});
        clip = ctrl->_timelineOject;
        usage.sink->records.clear();
        engine.log->clear();
    }
    // Runs the export into `out`; `inSettings` acts in the settings window, `inProgress` (when
    // given) in the progress window.
    void runExport(std::function<void(VideoExportWindowController&)> inSettings,
                   std::function<void()> inProgress = {}) {
        MainQueue::async([this, inSettings, inProgress] {
            ASSERT_TRUE(ctrl->exportWindowController);
            auto& dialog = *ctrl->exportWindowController;
            dialog.outPutSaveFolderPath = out.path();
            if (inProgress)
                MainQueue::async(inProgress);
            inSettings(dialog);
        });
        ctrl->clickExport();
    }
    static void ok(VideoExportWindowController& d) { d.OKButton->click(); }
    // The export report's facts, "action|label" in the order sent; empty when none was sent.
    QStringList reportedFacts() const {
        QStringList facts;
        for (const QString& event : usageEvents("Orvane Export"))
            if (event.contains("|Export_File") || event.contains("|Export_Video"))
                facts << event.section('|', 1);
        return facts;
    }
    std::string outputFileLine() const {
        const auto lines = engine.log->matching("Encoder.SetOutputFile");
        return lines.empty() ? std::string() : lines.back();
    }

    QTemporaryDir out;
    std::shared_ptr<NRTimelineObject> clip;
};

TEST_F(ExportFlowTest, CancelLeavesThePlayerPausedAndCallsNothing) {
    player().play();
    runExport([](VideoExportWindowController& d) { d.cancleButton->click(); });
    EXPECT_EQ(player().playerStatus(), NRPlayerStatusPaused);
    EXPECT_EQ(engine.log->count("Encoder."), 0);
    EXPECT_TRUE(usage.sink->events().empty());
    EXPECT_TRUE(ctrl->exportWindowController);  // kept until the next export
}

TEST_F(ExportFlowTest, SameAsSourceExportsTheClipsSizeAndRateAndReportsUsage) {
    runExport(ok, [&] {
        EXPECT_FALSE(clip->enableChangeRenderSize());  // locked while encoding
        // The report went out before the encoder started.
        EXPECT_EQ(usageEvents("Module Export"), QStringList{"Module Export|ExportOrvaneTool|-"});
        encoder().reportState(KestEncoderState_Completed);
    });
    const QString path = out.path() + "/My Video.mp4";
    EXPECT_EQ(QString::fromStdString(outputFileLine()),
              QStringLiteral("Encoder.SetOutputFile(%1)").arg(path));
    EXPECT_EQ(engine.log->count("Encoder.Start()"), 1);
    EXPECT_EQ(reportedFacts(),
              (QStringList{"Export_FileName|My Video.mp4", "Export_FilePath|" + out.path(),
                           "Export_FileSize|36 M", "Export_FileSizeRange|0M~100M",
                           "Export_FileFormat|mp4", "Export_FileDuration|0.33 min",
                           "Export_FileDurationRange|0~15min", "Export_VideoResolution|1920*1080",
                           "Export_VideoFramerate|25.00"}));
    // No edits: no edit events.
    EXPECT_EQ(usageEvents("Orvane Edits"), QStringList());
    EXPECT_TRUE(clip->enableChangeRenderSize());
    // The finished export was announced (the progress window's own ending).
    EXPECT_TRUE(alerts().contains("Congratulations!")) << alerts().join(" / ").toStdString();
}

TEST_F(ExportFlowTest, ChosenSizeRateAndFormatAndTheNextFreeName) {
    QFile taken(out.path() + "/My Video.mov");
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    runExport(
        [](VideoExportWindowController& d) {
            choose(d.formatPopButton, "MOV");
            choose(d.resolutionPopButton, "1280x720");
            choose(d.frameRatePopButton, "30 fps");
            d.OKButton->click();
        },
        [&] { encoder().reportState(KestEncoderState_Completed); });
    EXPECT_EQ(QString::fromStdString(outputFileLine()),
              QStringLiteral("Encoder.SetOutputFile(%1/My Video-1.mov)").arg(out.path()));
    const QStringList facts = reportedFacts();
    EXPECT_TRUE(facts.contains("Export_FileName|My Video-1.mov"));
    EXPECT_TRUE(facts.contains("Export_FileFormat|mov"));
    EXPECT_TRUE(facts.contains("Export_VideoResolution|1280*720"));
    EXPECT_TRUE(facts.contains("Export_VideoFramerate|30.00"));
}

// What the repair and colour panels show at the export is what the report's edit events say.
TEST_F(ExportFlowTest, TheReportCarriesTheRepairAndColourPanelsEdits) {
    RepairViewController& repair = *ctrl->_repairViewCtr;
    repair.setDefishTabEnable(true);
    ASSERT_GT(repair._defishPopButton->count(), 1);
    {
        const QSignalBlocker quiet(repair._defishPopButton);
        repair._defishPopButton->setCurrentIndex(1);
    }
    const QString profile = repair._defishPopButton->currentText();
    clip->setEditParam(QVariant(1), QString::fromLatin1(OVEnabledStabilityKey));
    clip->setEditParam(QVariant(1), QString::fromLatin1(OVEnableDenoiseKey));
    ctrl->_tuningColorController->_brightnessSlider->setIntValue(12);

    runExport(ok, [&] { encoder().reportState(KestEncoderState_Completed); });
    EXPECT_TRUE(usageEvents("Orvane Export").contains("Orvane Export|Model|" + profile));
    EXPECT_EQ(usageEvents("Orvane Edits"),
              (QStringList{"Orvane Edits|LensCorrection|-", "Orvane Edits|Stabilization|-",
                           "Orvane Edits|AudioDenoise|-", "Orvane Edits|ColorTuning|-"}));
}

TEST_F(ExportFlowTest, TooLittleSpaceShowsTheWholeEstimateAndStartsNothing) {
    freeMiB = 35;  // the estimate is 36 MB
    runExport(ok);
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_TRUE(alerts().front().contains("please free up 36.0 MB disk space"))
        << alerts().front().toStdString();
    const SheetHost::AlertOptions& shown = sheets().alerts.back().options;
    EXPECT_EQ(shown.title, "Vantrel Orvane Tool");
    EXPECT_EQ(shown.centreOn, ctrl->window()->frameGeometry());
    EXPECT_EQ(engine.log->count("Encoder.Start()"), 0);
    EXPECT_TRUE(usage.sink->events().empty());
    EXPECT_TRUE(clip->enableChangeRenderSize());

    freeMiB = 36;  // exactly enough
    runExport(ok, [&] { encoder().reportState(KestEncoderState_Completed); });
    EXPECT_EQ(alerts().filter("please free up").size(), 1);
    EXPECT_EQ(engine.log->count("Encoder.Start()"), 1);
}

// The folder at OK: a missing one is made and exported into, one that cannot be made is named in
// the write-privilege alert, and only a folder that is there is checked for space. Free space
// reads as the disk reports it: none for a path that does not exist.
TEST_F(ExportFlowTest, TheOutputFolderIsMadeOrNamedBeforeTheSpaceCheck) {
    const QString noWrite = "Please make sure the output folder has write privilege.";
    const QString noSpace =
        "No enough space available for the output file（s），please free up "
        "36.0 MB disk space.";
    struct Case {
        const char* name;
        QString folder;  // under a fresh folder that holds one file, "file"
        float freeMiB;
        QString alert;  // the alert in place of the export; empty: the export runs
    };
    const Case cases[] = {
        {"a missing folder", "/Documents", 100000, {}},
        {"a missing folder in a missing folder", "/gone/Exports", 100000, {}},
        {"a folder under a file", "/file/Exports", 100000, noWrite},
        {"a file at the folder's path", "/file", 100000, noWrite},
        {"an existing folder short of space", "", 35, noSpace},  // the estimate is 36 MB
    };
    ctrl->freeSpaceFunction = [this](const QString& path) {
        return QFileInfo::exists(path) ? freeMiB : 0.0f;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        QFile file(root.filePath("file"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
        file.close();
        const QString folder = root.path() + c.folder;
        freeMiB = c.freeMiB;
        const size_t alertsAt = sheets().alerts.size();
        const int startsBefore = engine.log->count("Encoder.Start()");
        usage.sink->records.clear();
        bool progressShown = false;
        runExport(
            [&](VideoExportWindowController& d) {
                d.outPutSaveFolderPath = folder;
                d.OKButton->click();
            },
            [&] {
                QWidget* modal = ModalRunner::current().modalWindow();
                progressShown = modal && modal->objectName() == "ExportProgressWindowController";
                if (progressShown)
                    encoder().reportState(KestEncoderState_Completed);
            });
        MainQueue::drain();  // the progress step, where no progress window ran it

        std::vector<SheetHost::AlertOptions> shown;
        QStringList messages;
        for (size_t i = alertsAt; i < sheets().alerts.size(); ++i) {
            shown.push_back(sheets().alerts[i].options);
            messages << shown.back().messageText;
        }
        if (c.alert.isEmpty()) {
            EXPECT_TRUE(QFileInfo(folder).isDir());
            EXPECT_TRUE(progressShown);
            EXPECT_EQ(engine.log->count("Encoder.Start()"), startsBefore + 1);
            EXPECT_EQ(
                outputFileLine(),
                QStringLiteral("Encoder.SetOutputFile(%1/My Video.mp4)").arg(folder).toStdString());
            EXPECT_EQ(messages.join(" / ").toStdString(), "Congratulations!");
            continue;
        }
        EXPECT_EQ(messages.join(" / ").toStdString(), c.alert.toStdString());
        if (c.alert == noWrite && shown.size() == 1) {
            EXPECT_EQ(shown.front().informativeText.toStdString(),
                      "No write privilege for the target folder, please specify a new directory.");
            EXPECT_TRUE(shown.front().buttons.isEmpty());  // one OK button
        }
        EXPECT_FALSE(progressShown);
        EXPECT_EQ(engine.log->count("Encoder.Start()"), startsBefore);
        EXPECT_TRUE(usage.sink->events().empty());
        EXPECT_TRUE(clip->enableChangeRenderSize());
        // Nothing was written: the folder still holds its one file, as it was.
        const QDir::Filters all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden;
        EXPECT_EQ(QDir(root.path()).entryList(all).join(", ").toStdString(), "file");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().toStdString(), "kept");
        file.close();
    }
}

TEST_F(ExportFlowTest, AFailedExportEndsTheRunAndReleasesTheRenderSize) {
    runExport(ok, [&] { encoder().reportState(KestEncoderState_Failed); });
    EXPECT_TRUE(clip->enableChangeRenderSize());
    const QRectF rect = ctrl->calculatePlayerFrame();
    EXPECT_EQ(clip->renderSize(), QSizeF(int(rect.width()), int(rect.height())));
    EXPECT_FALSE(alerts().contains("Congratulations!"));
    // The next export works again.
    runExport(ok, [&] { encoder().reportState(KestEncoderState_Completed); });
    EXPECT_EQ(engine.log->count("Encoder.Start()"), 2);
}

TEST_F(ExportFlowTest, ImportsAskedForDuringTheExportWaitForItsEnd) {
    const int before = importEnds();
    runExport(
        [&](VideoExportWindowController& d) {
            ctrl->importLocalFiles({"/clips/next.mp4"});
            EXPECT_EQ(ctrl->heldImportCount(), 1u);
            d.OKButton->click();
        },
        [&] {
            // Still held in the progress window: never inside the next run of the same flow.
            EXPECT_EQ(ctrl->heldImportCount(), 1u);
            EXPECT_EQ(ctrl->_timelineOject, clip);
            encoder().reportState(KestEncoderState_Completed);
        });
    EXPECT_EQ(ctrl->heldImportCount(), 0u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return importEnds() > before; }, 10000));
    EXPECT_EQ(openPath(), "/clips/next.mp4");

    // Cancelled settings window: carried out once it has closed.
    runExport([&](VideoExportWindowController& d) {
        ctrl->importLocalFiles({"/clips/ride.mp4"});
        d.cancleButton->click();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return importEnds() > before + 1; }, 10000));
    EXPECT_EQ(openPath(), "/clips/ride.mp4");
}

}  // namespace
