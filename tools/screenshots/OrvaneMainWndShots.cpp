// The main window: empty after start, and with a clip open (a generated test picture, made with
// the ffmpeg program) on each of the three pages; on the Speed page also with a speed mark
// (speed 2, reverse, 3 replays) and a freeze frame on the filmstrip, each selected in turn; and a
// turned (portrait) clip.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "Modal/NRFreezeObject.h"
#include "Modal/NRMarkInfoObject.h"
#include "Modal/NRTimelineObject.h"
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"
#include "ScreenshotRegistry.h"
#include "ViewController/OVPlayViewCtrl/OVPlayViewCtrl.h"
#include "ViewController/SpeedViewCtrl/SpeedViewController.h"
#include "ViewController/TuningColor/TuningColorController.h"

namespace {

bool runFfmpeg(const QStringList& arguments) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-loglevel", "error", "-y"} + arguments);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

// A 10-second 1280 x 720 clip with a moving test picture; empty when ffmpeg cannot make it.
QString makeClip(const QString& folder) {
    const QString path = QDir(folder).filePath("ride.mp4");
    if (!runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30", "-t", "10", "-c:v",
                    "libx264", "-pix_fmt", "yuv420p", path}))
        return QString();
    return path;
}

// The same picture stored 1280 x 720 and shown a quarter turn round (a camera held upright):
// the display matrix is written when the stream is copied.
QString makeTurnedClip(const QString& folder) {
    const QString stored = makeClip(folder);
    const QString path = QDir(folder).filePath("upright.mp4");
    if (stored.isEmpty() ||
        !runFfmpeg({"-i", stored, "-c", "copy", "-metadata:s:v:0", "rotate=90", path}))
        return QString();
    return path;
}

// Lets queued work run until `done` answers true or `ms` have passed.
template <typename Done>
bool settleUntil(Done done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        screenshots::settle(20);
    return done();
}

// Imports `clip` (nothing when it could not be made); true once it is the open clip.
bool openClip(OrvaneMainWndCtrl& ctrl, const QString& clip) {
    if (clip.isEmpty())
        return false;
    ctrl.importLocalFiles({clip});
    return settleUntil([&] { return ctrl._timelineOject != nullptr; }, 20000);
}

}  // namespace

ORVANE_SCREENSHOT("main-window") {
    OrvaneMainWndCtrl ctrl(QStringLiteral("OrvaneMainWndCtrl"));
    ctrl.showWindow();
    screenshots::save(ctrl.window(), outDir, "main-window-empty");

    QTemporaryDir folder;
    if (!openClip(ctrl, makeClip(folder.path())))
        return;
    screenshots::settle(500);  // the first picture
    screenshots::save(ctrl.window(), outDir, "main-window-clip");
    ctrl.clickSpeedTuning();
    screenshots::save(ctrl.window(), outDir, "main-window-clip-speed");

    // A mark at the playhead and a freeze frame later on, as a user adds them on the Speed page.
    NRBasePlayer& player = *ctrl._playCtrl->_player;
    player.seek(30);
    ctrl._speedViewCtr->addMarkerClick();
    if (auto mark = ctrl._timelineOject->markInfoFromFrameIndex(30)) {
        mark->setEnabledSpeed(true);
        mark->setSpeedValue(2);
        mark->setEnabledReverse(true);
        mark->setEnableReplay(true);
        mark->setReplayTimes(3);
    }
    player.seek(200);
    ctrl._speedViewCtr->addFreezeFrameClick();
    player.seek(40);
    screenshots::settle(300);
    screenshots::save(ctrl.window(), outDir, "main-window-clip-speed-mark");
    player.seek(200);
    screenshots::settle(1000);
    screenshots::save(ctrl.window(), outDir, "main-window-clip-speed-freeze");
    ctrl.clickColorTuning();
    screenshots::save(ctrl.window(), outDir, "main-window-clip-color");
}

// A turned (portrait) clip, upright and unstretched: between black bars in the player, in tiles
// of its own proportions in the filmstrip; the before/after captions over the picture's halves.
ORVANE_SCREENSHOT("main-window-turned") {
    OrvaneMainWndCtrl ctrl(QStringLiteral("OrvaneMainWndCtrl"));
    ctrl.showWindow();
    QTemporaryDir folder;
    if (!openClip(ctrl, makeTurnedClip(folder.path())))
        return;
    screenshots::settle(1000);  // the first picture and the thumbnails
    screenshots::save(ctrl.window(), outDir, "main-window-turned");
    ctrl.clickColorTuning();
    ctrl._tuningColorController->clickShowOriginal();  // the before/after comparison
    screenshots::settle(300);
    screenshots::save(ctrl.window(), outDir, "main-window-turned-color");
}
