// The whole road of one clip, as the editor and a user take it, on a real X server (Xvfb) with
// the real engine: the stand-in editor starts this executable as the tool (ToolSide), which
// launches as the tool's own main does and opens the camera-like clip the editor sends (1080p at
// 60 fps, H.264 with B-frames, with sound). The user adds a 0.5x mark, a 2x mark with three
// reversed replays and a freeze frame, sets a lens profile, stabilisation, denoise, colour and
// a 3D LUT, pre-renders and plays five seconds, then exports MP4 at the source's size and MOV at
// 1280x720, each handed over to the editor. A picture of each step goes to build/screenshots/
// (road-*.png). The exported files are then probed, and every frame's number is checked against
// the engine's own time map.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdio>

#include "Kest/Edit/KestRenderSource.h"
#include "Kest/Edit/KestTimelineState.h"
#include "Kest/Media/KestFrameSource.h"
#include "Kest/Media/KestMediaProbe.h"
#include "Modal/KestCommonObjectFactory.h"
#include "Modal/NRFreezeObject.h"
#include "Modal/NRMarkInfoObject.h"
#include "Modal/NRTimelineObject.h"
#include "OrvaneDelegate/OrvaneAppDelegate.h"
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"
#include "Platform/LaunchArguments.h"
#include "Platform/MainQueue.h"
#include "Platform/SheetHost.h"
#include "Platform/UserDefaults.h"
#include "PretreatmentWndctl/PreTreatmentWndCtl.h"
#include "Process/LosslessAndVekClient.h"
#include "Tools/ImageButton.h"
#include "Tools/QLCustomPopupButton.h"
#include "Tools/QLCustomSliderCell.h"
#include "Tools/TabCheckButtom.h"
#include "Tools/TabSelectButton.h"
#include "Tools/TabSelectView.h"
#include "ViewController/ExportWindowCtrl/VideoExportWindowController.h"
#include "ViewController/FilmStripViewCtrl/FilmStripViewCtrl.h"
#include "ViewController/OVPlayViewCtrl/OVPlayViewCtrl.h"
#include "ViewController/RepairViewCtrl/RepairViewController.h"
#include "ViewController/SpeedViewCtrl/SpeedViewController.h"
#include "ViewController/TuningColor/TuningColorController.h"
#include "ViewController/TuningColor/VekSilderView.h"
#include "support/EditorStandInRun.h"
#include "support/FrameCodedClip.h"
#include "support/TempDir.h"

using namespace editorstandin;

namespace {

const char* const kRoadDirVariable = "ORVANE_WHOLE_ROAD_DIR";

// The road folder the two sides share: the clip, the LUT, the exports and the expected frames.
QString clipIn(const QString& dir) {
    return dir + "/ride.mp4";
}
QString lutIn(const QString& dir) {
    return dir + "/warm.cube";
}
QString exportsIn(const QString& dir) {
    return dir + "/exports";
}
QString expectedFramesIn(const QString& dir) {
    return dir + "/expected-frames.txt";
}

void say(const QString& line) {
    std::printf("tool: %s\n", qPrintable(line));
    std::fflush(stdout);
}

// A picture of `widget`'s window for this step, as the screen shows it.
void shoot(QWidget* widget, const char* name) {
    if (!widget)
        return;
    QDir().mkpath(ORVANE_SCREENSHOTS_DIR);
    const QString path = QString(ORVANE_SCREENSHOTS_DIR) + "/road-" + name + ".png";
    EXPECT_TRUE(widget->window()->grab().save(path)) << path.toStdString();
}

// Lets the window catch up with what was just done (paints, thumbnails, the player's picture).
void settle(int ms = 700) {
    QTest::qWait(ms);
}

// A mild warm grade as a 17-point cube: black stays dark and white stays light.
bool writeWarmLut(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = "TITLE \"Warm\"\nLUT_3D_SIZE 17\n";
    for (int b = 0; b < 17; ++b)
        for (int g = 0; g < 17; ++g)
            for (int r = 0; r < 17; ++r)
                text += QByteArray::number(0.06 + 0.92 * r / 16.0, 'f', 4) + ' ' +
                        QByteArray::number(0.03 + 0.92 * g / 16.0, 'f', 4) + ' ' +
                        QByteArray::number(0.01 + 0.86 * b / 16.0, 'f', 4) + '\n';
    return f.write(text) == text.size();
}

// The first shown window (a sheet included) of type T, if any.
template <class T>
T* shownWindowOf() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<T*>(w); found && found->isVisible())
            return found;
    return nullptr;
}

// Clicks the check box in the header of section `index` of a panel's list.
void clickSectionBox(TabSelectView* list, int index) {
    ASSERT_LT(index, list->buttons().size());
    auto* box = list->buttons().at(index)->findChild<TabCheckButtom*>();
    ASSERT_TRUE(box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier,
                      QPoint(TabCheckButtom::kBoxZoneWidth / 2, box->height() / 2));
}

// Takes a picture of the first window (not `mainWindow`) whose progress bar passes 20% while it
// is watching: the pre-render and export windows, which run modally.
class ProgressShot {
  public:
    ProgressShot(QWidget* mainWindow, const char* name) {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this, mainWindow, name] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w == mainWindow || !w->isVisible())
                    continue;
                for (QProgressBar* bar : w->findChildren<QProgressBar*>()) {
                    if (bar->isVisible() &&
                        bar->value() >= bar->minimum() + (bar->maximum() - bar->minimum()) / 5) {
                        shoot(w, name);
                        timer_.stop();
                        return;
                    }
                }
            }
        });
        timer_.start();
    }

  private:
    QTimer timer_;
};

// One export through the two export windows as the user makes it, handed over to the editor;
// pictures of both windows on the way.
void exportAs(OrvaneMainWndCtrl& ctrl, const QString& format, const QString& resolution,
              const char* settingsShot, const char* progressShot) {
    std::unique_ptr<ProgressShot> watch;
    MainQueue::async([&] {
        ASSERT_TRUE(ctrl.exportWindowController);
        VideoExportWindowController& settings = *ctrl.exportWindowController;
        choose(settings.formatPopButton, format);
        choose(settings.resolutionPopButton, resolution);
        choose(settings.frameRatePopButton, "60 fps");
        choose(settings.combAfterPopButton, "Upload to Vantrel");
        settle(300);
        shoot(settings.formatPopButton, settingsShot);
        watch = std::make_unique<ProgressShot>(ctrl.mainWindow(), progressShot);
        settings.OKButton->click();
    });
    QTest::mouseClick(ctrl._exportBtn, Qt::LeftButton);  // returns once the export has ended
}

}  // namespace

// The tool's side, run by the stand-in editor with the bundle name and the socket path as its
// last arguments. Skipped in an ordinary run.
TEST(WholeRoad, ToolSide) {
    const QString dir = qEnvironmentVariable(kRoadDirVariable);
    if (dir.isEmpty())
        GTEST_SKIP() << "the tool's half of WholeRoad.FromTheEditorsClipToTheHandOver";

    // Launch as the tool's main does, with the real sheets and alerts.
    LaunchArguments::setArguments(QCoreApplication::arguments());
    KestCommonObjectFactory::resetForTesting();
    SheetHost::setCurrent(nullptr);
    LosslessAndVekClient& client = LosslessAndVekClient::standardLosslessAndVekClient();
    exitWithTheTestsStatus(client);
    OrvaneAppDelegate delegate(&client);
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();
    OrvaneMainWndCtrl& ctrl = *delegate._mainWndCtrl;
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.isConnected(); }, kHangGuardMs));
    settle();
    shoot(ctrl.mainWindow(), "01-started");
    say("started");

    // The editor sends the clip.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctrl._timelineOject != nullptr; }, kHangGuardMs));
    const std::shared_ptr<NRTimelineObject> clip = ctrl._timelineOject;
    ASSERT_EQ(clip->markDownDuration(), 300);
    settle(1500);
    shoot(ctrl.mainWindow(), "02-imported");

    // Speed: a 0.5x mark, a 2x mark played three times alternating backwards, a freeze frame.
    ctrl.clickSpeedTuning();
    SpeedViewController& speed = *ctrl._speedViewCtr;
    NRBasePlayer& player = *ctrl._playCtrl->_player;
    auto addMark = [&](int64_t at, const char* value) {
        player.seek(at);
        settle(200);
        QTest::mouseClick(speed._addMarkerBtn, Qt::LeftButton);
        speed._speedChkBtn->setChecked(true);
        speed.speedChkBtnClick();
        speed._inSpeedTxtField->setText(value);
        speed.controlTextDidEndEditing(speed._inSpeedTxtField);
    };
    addMark(20, "0.5");
    addMark(150, "2");
    speed._replayChkBtn->setChecked(true);
    speed.replayChkBtnClick();
    speed._replayTimesPopBtn->setCurrentText("3");
    speed.replayTimesClick();
    speed._reverseChkBtn->setChecked(true);
    speed.reverseChkBtnClick();
    player.seek(270);
    settle(200);
    QTest::mouseClick(speed._addFreezeFrameBtn, Qt::LeftButton);
    ASSERT_EQ(clip->markInfoCount(), 2);
    ASSERT_EQ(clip->freezeCount(), 1);
    for (int i = 0; i < 2; ++i) {
        const auto mark = clip->markInfoAtIndex(i);
        say(QStringLiteral("mark %1: %2..%3 at %4x")
                .arg(i)
                .arg(mark->startFrameIndex())
                .arg(mark->endFrameIndex())
                .arg(mark->speedValue()));
    }
    EXPECT_EQ(clip->markInfoAtIndex(0)->speedValue(), 0.5);
    EXPECT_EQ(clip->markInfoAtIndex(1)->replayTimes(), 3);
    EXPECT_TRUE(clip->markInfoAtIndex(1)->enabledReverse());
    settle();
    shoot(ctrl.mainWindow(), "03-speed");

    // Repair: a lens profile for 1080p, stabilisation and denoise.
    ctrl.clickRepairVideo();
    RepairViewController& repair = *ctrl._repairViewCtr;
    clickSectionBox(repair._repairSelectView, 0);
    const int profile = repair._defishPopButton->findText("Medium 120");
    ASSERT_GE(profile, 0);
    choose(repair._defishPopButton, "Medium 120");
    choose(repair._defishResolutionPopButton, "1920x1080");
    clickSectionBox(repair._repairSelectView, 1);
    clickSectionBox(repair._repairSelectView, 2);
    for (const char* key : {OVEnableLensCorrectionKey, OVEnabledStabilityKey, OVEnableDenoiseKey})
        EXPECT_EQ(clip->editParamWithKey(key), QVariant(1)) << key;
    for (int i = 0; i < 3; ++i) {
        auto* box = repair._repairSelectView->buttons().at(i)->findChild<TabCheckButtom*>();
        EXPECT_EQ(repair.checkBoxState(repair._repairSelectView, i), 1) << i;
        EXPECT_TRUE(box && box->isChecked()) << i;
    }
    settle();
    shoot(ctrl.mainWindow(), "04-repair");

    // Colour: brighter, warmer, more saturated, then the LUT imported through the open panel.
    ctrl.clickColorTuning();
    TuningColorController& color = *ctrl._tuningColorController;
    for (int i = 0; i < 8; ++i) {
        color._brightnessSlider->keyDownWithKeyCode(VekSilderView::kRightArrowKeyCode);
        color._satuationSlider->keyDownWithKeyCode(VekSilderView::kRightArrowKeyCode);
        color._temperatureSlider->keyDownWithKeyCode(VekSilderView::kLeftArrowKeyCode);
    }
    EXPECT_TRUE(color.isAdjustedColorTuning());
    settle();
    shoot(ctrl.mainWindow(), "05-colour");
    choose(color._lut3DPupButton, "Load New LUT...");
    QFileDialog* open = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (open = shownWindowOf<QFileDialog>()); }, kHangGuardMs));
    open->setDirectory(dir);
    open->selectFile(lutIn(dir));
    settle(300);
    shoot(open, "06-lut-open-panel");
    QMetaObject::invokeMethod(open, "accept");  // the panel's Open button
    ASSERT_TRUE(QTest::qWaitFor([&] { return color._lut3DPupButton->currentText() == "warm"; },
                                kHangGuardMs));
    EXPECT_EQ(clip->editParamWithKey(OV3DLUTFileAliasKey), QVariant(QString("warm")));
    settle();
    shoot(ctrl.mainWindow(), "07-lut");

    // Play: the effects need a pre-render first; then five seconds of playing.
    player.seek(0);
    {
        ProgressShot watch(ctrl.mainWindow(), "08-pre-render");
        QTest::mouseClick(ctrl._playCtrl->_playBtn,
                          Qt::LeftButton);  // returns after the pre-render
    }
    ASSERT_TRUE(ctrl._pretreatMentCtl);
    EXPECT_EQ(ctrl._pretreatMentCtl->progress(), 100.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.playerStatus() == NRPlayerStatusPlaying; },
                                kHangGuardMs));
    const double playFrom = player.progress();  // the source frame shown
    QTest::qWait(2500);
    shoot(ctrl.mainWindow(), "09-playing");
    QTest::qWait(2500);
    QTest::mouseClick(ctrl._playCtrl->_playBtn, Qt::LeftButton);
    EXPECT_EQ(player.playerStatus(), NRPlayerStatusPaused);
    // Five seconds of the marked clip reach about source frame 254 (the marks and replays go
    // by at their own speeds); a loaded machine may drop frames but the clock moves on.
    const double reached = player.progress() - playFrom;
    say(QStringLiteral("played up to source frame %1").arg(reached));
    EXPECT_GT(reached, 60);

    // What the engine will render: its own time map, one source frame per rendered frame.
    {
        const auto state = kest::timelineStateOf(clip->pointerValue());
        ASSERT_TRUE(state);
        const kest::KestTimeMap map = state->timeMapSnapshot();
        QFile expected(expectedFramesIn(dir));
        ASSERT_TRUE(expected.open(QIODevice::WriteOnly));
        for (int64_t r = 0; r < map.renderDuration(); ++r)
            expected.write(QByteArray::number(qint64(map.locate(r).sourceFrame)) + '\n');
        say(QStringLiteral("rendered frames %1").arg(map.renderDuration()));
    }

    // Export twice, each handed over to the editor.
    QDir().mkpath(exportsIn(dir));
    UserDefaults::standardUserDefaults().setObject(exportsIn(dir), kSelectdFilePathStringKey);
    exportAs(ctrl, "MP4", "Same as Source", "10-export-mp4", "11-exporting-mp4");
    say("exported mp4");
    exportAs(ctrl, "MOV", "1280x720", "12-export-mov", "13-exporting-mov");
    say("exported mov");
    EXPECT_TRUE(clip->enableChangeRenderSize());
    settle();
    shoot(ctrl.mainWindow(), "14-after-export");
    say("road done");

    // The editor ends the link when it is done; the client then ends this process with status 0.
    QTest::qWait(kHangGuardMs);
    FAIL() << "the editor did not end the link";
}

namespace {

// Every frame of an export shows the source frame the time map gives for it; its sound lasts
// as long as its pictures.
void expectRoadExport(const QString& path, int width, int height,
                      const std::vector<int64_t>& expected) {
    SCOPED_TRACE(path.toStdString());
    ASSERT_TRUE(QFileInfo(path).isFile());
    auto probe = KestMediaProbe::open(path.toStdString());
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->width(), width);
    EXPECT_EQ(probe->height(), height);
    EXPECT_EQ(probe->frameRate(), (KestRational{60, 1}));
    ASSERT_EQ(probe->frameCount(), int64_t(expected.size()));
    EXPECT_TRUE(probe->hasAudio());
    ASSERT_TRUE(probe->duration());
    EXPECT_NEAR(*probe->duration(), expected.size() / 60.0, 0.1);
    KestFrameSource::Options options;
    options.format = KestPixelFormat::Yuv420p;
    auto source = KestFrameSource::open(probe, options);
    ASSERT_TRUE(source);
    auto read = [](const KestVideoFrame& frame, double zoom) {
        return FrameCodedClip::readFrameNumber(frame.plane(0), frame.stride(0), frame.width(),
                                               frame.height(), 1, zoom);
    };
    // Stabilisation and lens correction magnify the picture by a fixed amount: found once, as
    // the middle of the longest run of magnifications at which the first frame reads right.
    const auto first = source->frameAt(0);
    ASSERT_TRUE(first);
    int bestStart = -1, bestLength = 0;
    for (int start = -1, i = 0; i <= 80; ++i) {
        const bool reads = i < 80 && read(*first, 1.0 + i / 100.0) == expected[0];
        if (reads && start < 0)
            start = i;
        if (!reads && start >= 0) {
            if (i - start > bestLength)
                bestStart = start, bestLength = i - start;
            start = -1;
        }
    }
    ASSERT_GT(bestLength, 0) << "the first frame reads at no magnification";
    const double zoom = 1.0 + (bestStart + (bestLength - 1) / 2.0) / 100.0;
    std::printf("%s: magnified %.3f times\n", qPrintable(path), zoom);
    // Every frame, in order: the source frame the time map puts there. A frame whose cells do
    // not read at that magnification is read at the others that suited the first frame (the
    // graded, stabilised picture can leave a cell grey). A frame that then reads no number at
    // all is as wrong as one that reads another: a blank or garbled frame must not pass.
    int wrong = 0;
    std::vector<size_t> unreadable;
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto frame = source->frameAt(int64_t(i));
        ASSERT_TRUE(frame) << "frame " << i << " cannot be read";
        int64_t got = read(*frame, zoom);
        for (int z = bestStart; got < 0 && z < bestStart + bestLength; ++z)
            got = read(*frame, 1.0 + z / 100.0);
        if (got < 0) {
            unreadable.push_back(i);
        } else if (got != expected[i] && ++wrong <= 5) {
            ADD_FAILURE() << "frame " << i << " shows source frame " << got << ", expected "
                          << expected[i];
        }
    }
    EXPECT_EQ(wrong, 0) << "of " << expected.size() << " frames";
    QStringList list;
    for (size_t i : unreadable)
        list << QString::number(i);
    std::printf("%s: %zu of %zu frames read no number: %s\n", qPrintable(path), unreadable.size(),
                expected.size(), qPrintable(list.join(' ')));
    EXPECT_TRUE(unreadable.empty()) << "frames reading no number: " << qPrintable(list.join(' '));
}

}  // namespace

TEST(WholeRoad, FromTheEditorsClipToTheHandOver) {
#if !defined(ORVANE_EDITOR_STANDIN)
    GTEST_SKIP() << "no stand-in editor in this build";
#else
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    FrameCodedClip::Options o;
    o.width = 1920;
    o.height = 1080;
    o.rateNum = 60;
    o.rateDen = 1;
    o.frames = 300;
    o.gop = 60;
    o.bFrames = 2;
    o.audio = true;
    o.texture = true;
    const QString made = QString::fromStdString(FrameCodedClip::make(o));
    ASSERT_FALSE(made.isEmpty());
    TempDir dir;
    ASSERT_TRUE(QFile::copy(made, clipIn(dir.path())));
    ASSERT_TRUE(writeWarmLut(lutIn(dir.path())));

    EditorRun run(ORVANE_EDITOR_STANDIN, "WholeRoad.ToolSide", kRoadDirVariable, dir.path(),
                  "1600x1000x24");
    ASSERT_TRUE(run.started());
    Output& lines = run.lines();
    ASSERT_EQ(lines.waitForLineStarting("tool: started"), "tool: started") << lines.all();
    run.send("import " + clipIn(dir.path()));

    const QString folder = exportsIn(dir.path());
    EXPECT_EQ(lines.waitForLineStarting("editor: hand-over: " + folder + "/My Video.mp4"),
              "editor: hand-over: " + folder + "/My Video.mp4-QLDrovikToVantrel-")
        << lines.all();
    EXPECT_EQ(lines.waitForLineStarting("editor: hand-over: " + folder + "/My Video.mov"),
              "editor: hand-over: " + folder + "/My Video.mov-QLDrovikToVantrel-")
        << lines.all();
    ASSERT_EQ(lines.waitForLineStarting("tool: road done"), "tool: road done") << lines.all();
    run.quitAndExpectToolExited();
    std::printf("%s", lines.all().c_str());

    QFile expectedFile(expectedFramesIn(dir.path()));
    ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly));
    std::vector<int64_t> expected;
    for (const QByteArray& line : expectedFile.readAll().split('\n'))
        if (!line.isEmpty())
            expected.push_back(line.toLongLong());
    ASSERT_GT(expected.size(), 300u);
    expectRoadExport(folder + "/My Video.mp4", 1920, 1080, expected);
    expectRoadExport(folder + "/My Video.mov", 1280, 720, expected);
#endif
}
