// From the editor's import request to the first picture in the preview, for the 30-second and a
// 10-minute 1080p60 clip, with the tool's resident memory once that clip is open, beside the
// ffmpeg program decoding the first frame of the same file (`-frames:v 1`).
//
//   FirstPictureBench [--runs 3] [--long-seconds 600] [--work DIR]
//
// Each of our runs is a fresh child process with the tool's main window (offscreen) already up,
// as after launch: the request arrives on another thread as the link's does, and the clock stops
// when the preview has drawn the clip's picture. The peer's time includes its process start-up;
// so does neither of ours (the tool is running when the editor asks). Needs the ffmpeg program.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QWidget>
#include <cstdio>
#include <string>
#include <thread>

#include "BenchSupport.h"
#include "Kest/Playback/KestPlayerViewWidget.h"
#include "OrvaneDelegate/OrvaneAppDelegate.h"
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"
#include "Process/LosslessAndVekClient.h"

namespace {

// How long a run may wait for its picture before it counts as failed.
constexpr int kPictureDeadlineMs = 120000;

// The resident set of this process now, in KiB (VmRSS); 0 when unreadable.
int residentKiB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toInt();
    return 0;
}

// The preview's picture widget inside the main window, once it has a picture.
kest::KestPlayerViewWidget* shownPicture(QWidget* window) {
    for (QWidget* w : window->findChildren<QWidget*>()) {
        auto* view = dynamic_cast<kest::KestPlayerViewWidget*>(w);
        if (view && view->picture() && view->showing())
            return view;
    }
    return nullptr;
}

// In the child: the tool's window up, then one import request timed to the first picture drawn.
bench::ChildReport firstPicture(const std::string& clip, const std::string& home) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", QByteArray::fromStdString(home));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(home + "/.local/share"));
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(home + "/.cache"));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home + "/.config"));
    int argc = 1;
    char name[] = "FirstPictureBench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    LosslessAndVekClient client;  // never linked: the request is handed over as the link would
    OrvaneAppDelegate delegate(&client);
    delegate.applicationWillFinishLaunching();
    delegate._mainWndCtrl->showWindow();
    QWidget* window = delegate._mainWndCtrl->window();
    QCoreApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    std::thread receive([&] { delegate.needImportFile(QString::fromStdString(clip)); });
    receive.join();
    kest::KestPlayerViewWidget* view = nullptr;
    while (!(view = shownPicture(window)) && timer.elapsed() < kPictureDeadlineMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    if (!view)
        return {};
    view->repaint();  // drawn, not only delivered
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return {seconds, residentKiB()};
}

void measure(const char* label, const std::string& clip, const std::string& home, int runs) {
    bench::Run ours, peer;
    for (int i = 0; i < runs; ++i) {
        bench::keepFaster(ours, bench::timedInChild([&] { return firstPicture(clip, home); }));
        bench::keepFaster(
            peer, bench::runFfmpeg({"-nostdin", "-i", clip, "-frames:v", "1", "-f", "null", "-"}));
    }
    if (!ours.ok || !peer.ok) {
        std::printf("%-8s failed (ours %s, ffmpeg %s)\n", label, ours.ok ? "ok" : "failed",
                    peer.ok ? "ok" : "failed");
        return;
    }
    std::printf(
        "%-8s first picture %7.3f s   ffmpeg -frames:v 1 %7.3f s   ratio %5.2f   "
        "resident %6.1f MiB\n",
        label, ours.seconds, peer.seconds, ours.seconds / peer.seconds, ours.count / 1024.0);
}

std::vector<std::string> clipArgs(int seconds, const char* preset) {
    return {"-nostdin",
            "-f",
            "lavfi",
            "-i",
            "testsrc2=size=1920x1080:rate=60",
            "-f",
            "lavfi",
            "-i",
            "sine=frequency=1000:sample_rate=48000",
            "-t",
            std::to_string(seconds),
            "-ac",
            "2",
            "-c:v",
            "libx264",
            "-preset",
            preset,
            "-g",
            "60",
            "-bf",
            "2",
            "-pix_fmt",
            "yuv420p",
            "-c:a",
            "aac",
            "-b:a",
            "128k",
            "-threads",
            "3"};
}

}  // namespace

int main(int argc, char** argv) {
    const std::string work = bench::workFolder(argc, argv, "orvane-first-picture-bench");
    const int runs = bench::intOption(argc, argv, "--runs", 3);
    const int longSeconds = bench::intOption(argc, argv, "--long-seconds", 600);
    const std::string home = work + "/home";

    const std::string shortClip = work + "/clip-1080p60-30s.mp4";
    const std::string longClip = work + "/clip-1080p60-" + std::to_string(longSeconds) + "s.mp4";
    if (!bench::makeClipOnce(shortClip, clipArgs(30, "veryfast")) ||
        !bench::makeClipOnce(longClip, clipArgs(longSeconds, "ultrafast")))
        return 1;
    std::printf("best of %d runs each; ratio = ours / ffmpeg (below 1 is faster)\n", runs);
    measure("30 s", shortClip, home, runs);
    measure((std::to_string(longSeconds / 60) + " min").c_str(), longClip, home, runs);
    return 0;
}
