// The main window: empty after start, and with a clip open (a generated test picture, made with
// the ffmpeg program) on each of the three pages; on the Speed page also with a speed mark
// (speed 2, reverse, 3 replays) and a freeze frame on the filmstrip, each selected in turn.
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

namespace {

// A 10-second 1280 x 720 clip with a moving test picture; empty when ffmpeg cannot make it.
QString makeClip(const QString& folder) {
    const QString path = QDir(folder).filePath("ride.mp4");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
                 {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30",
                  "-t", "10", "-c:v", "libx264", "-pix_fmt", "yuv420p", path});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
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

}  // namespace

ORVANE_SCREENSHOT("main-window") {
    OrvaneMainWndCtrl ctrl(QStringLiteral("OrvaneMainWndCtrl"));
    ctrl.showWindow();
    screenshots::save(ctrl.window(), outDir, "main-window-empty");

    QTemporaryDir folder;
    const QString clip = makeClip(folder.path());
    if (clip.isEmpty())
        return;
    ctrl.importLocalFiles({clip});
    if (!settleUntil([&] { return ctrl._timelineOject != nullptr; }, 20000))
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
