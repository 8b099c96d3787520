// The main window: empty after start, and with a clip open (a generated test picture, made with
// the ffmpeg program) on each of the three pages.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "Modal/NRTimelineObject.h"
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"
#include "ScreenshotRegistry.h"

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
    ctrl.clickColorTuning();
    screenshots::save(ctrl.window(), outDir, "main-window-clip-color");
}
