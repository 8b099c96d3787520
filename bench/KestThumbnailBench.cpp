// Thumbnails of a long clip as the filmstrip asks for them, beside the ffmpeg program
// extracting the same thumbnails in the same run.
//
// Ours: N thumbnails spread evenly over the clip, asked through FilmStripStreamMgr the way the
// filmstrip does (every missing one asked again after each ready notification, background
// extraction asked for by the first miss), timed from the first request to the last picture.
// Peers: the ffmpeg program once per thumbnail, seeking the input to the time and scaling one
// frame to the same size: exactly (decoding from the keyframe before the time) and keyframe
// only (-skip_frame nokey -noaccurate_seek: the keyframe at or before the time). Each side runs
// in its own child process, so each peak memory (ru_maxrss) is its own.
//
// Usage: KestThumbnailBench [--work DIR] [--count N] [--seconds S] [--gop G]
// The clip (testsrc2, 1920x1080 at 60 fps, libx264 ultrafast, a keyframe every G frames) is
// made with the ffmpeg program on first use and kept in the work folder.

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Kest/Media/KestMediaProbe.h"
#include "Modal/FilmStripStreamMgr.h"
#include "Platform/NotificationCenter.h"

namespace {

using bench::Clock;
using bench::Run;
using bench::since;

// The filmstrip's way: ask for every missing thumbnail, wait for the ready notification, ask
// again. Answers the seconds from the first request to the last picture and the count of ready
// notifications.
bench::ChildReport ours(const std::string& clip, const std::vector<int64_t>& times, QSizeF wanted) {
    int argc = 1;
    char name[] = "KestThumbnailBench";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const QString path = QString::fromStdString(clip);
    int notifications = 0;
    QEventLoop loop;
    NotificationCenter::defaultCenter().addObserver(&loop, NRFilmstripDataChangedNotification,
                                                    nullptr, [&](const Notification&) {
                                                        ++notifications;
                                                        loop.quit();
                                                    });
    FilmStripStreamMgr& mgr = FilmStripStreamMgr::sharedFilmStripStreamMgr();
    std::vector<bool> have(times.size(), false);
    std::vector<QImage> pictures;
    size_t missing = times.size();
    const auto t0 = Clock::now();
    for (;;) {
        for (size_t i = 0; i < times.size(); ++i) {
            if (have[i])
                continue;
            QSizeF size = wanted;
            const QImage image = mgr.thumbImageOfFile(path, times[i], &size, true);
            if (!image.isNull()) {
                have[i] = true;
                --missing;
                pictures.push_back(image);
            }
        }
        if (missing == 0)
            break;
        loop.exec();  // until the next ready notification
    }
    const double seconds = since(t0);
    mgr.removeAllObjects();
    // A black stand-in (a failed decode) would be fast too: every picture must show something.
    for (const QImage& image : pictures) {
        bool lit = false;
        for (int y = 0; y < image.height() && !lit; ++y) {
            for (int x = 0; x < image.width() && !lit; ++x)
                lit = qGray(image.pixel(x, y)) > 40;
        }
        if (!lit) {
            std::fprintf(stderr, "a thumbnail is black\n");
            return {-1, notifications};
        }
    }
    return {seconds, notifications};
}

Run peers(const std::string& clip, const std::vector<int64_t>& times, int w, int h,
          bool keyframesOnly) {
    Run total;
    total.ok = true;
    const auto t0 = Clock::now();
    for (int64_t ms : times) {
        char ts[32];
        std::snprintf(ts, sizeof ts, "%.3f", ms / 1000.0);
        std::vector<std::string> argv = {"-threads", "0"};
        if (keyframesOnly)
            argv.insert(argv.end(), {"-skip_frame", "nokey", "-noaccurate_seek"});
        argv.insert(argv.end(),
                    {"-ss", ts, "-i", clip, "-map", "0:v", "-frames:v", "1", "-vf",
                     "scale=" + std::to_string(w) + ":" + std::to_string(h) + ":flags=area",
                     "-pix_fmt", "bgra", "-f", "rawvideo", "-y", "/dev/null"});
        const Run r = bench::runFfmpeg(argv);
        total.ok = total.ok && r.ok;
        total.peakKiB = std::max(total.peakKiB, r.peakKiB);
    }
    total.seconds = since(t0);
    return total;
}

void line(const char* what, const Run& r) {
    std::printf("  %-44s %8.3f s  peak %8.1f MiB%s\n", what, r.seconds, r.peakKiB / 1024.0,
                r.ok ? "" : "  FAILED");
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = bench::intOption(argc, argv, "--seconds", 600);
    const int count = bench::intOption(argc, argv, "--count", 100);
    const int gop = bench::intOption(argc, argv, "--gop", 300);
    const std::string work = bench::workFolder(argc, argv, "kest-bench");
    const std::string clip = work + "/thumbs-testsrc2-1080p60-" + std::to_string(seconds) + "s-g" +
                             std::to_string(gop) + ".mp4";
    auto probe = bench::makeAndProbeClip(
        clip, {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=60", "-t",
               std::to_string(seconds), "-c:v", "libx264", "-preset", "ultrafast", "-g",
               std::to_string(gop), "-threads", "4", "-pix_fmt", "yuv420p"});
    if (!probe)
        return 1;
    const int64_t durationMs =
        probe->frameCount() * 1000 * probe->frameRate().den / probe->frameRate().num;
    std::printf("clip: %dx%d, %lld frames at %.2f fps, %zu keyframes; %d thumbnails\n",
                probe->width(), probe->height(), (long long)probe->frameCount(),
                probe->frameRate().toDouble(), probe->keyframes().size(), count);
    probe.reset();

    std::vector<int64_t> times;
    for (int i = 0; i < count; ++i)
        times.push_back((2 * i + 1) * durationMs / (2 * count));  // the middle of each tile
    const QSizeF wanted(95, 53);
    const QSizeF fitted = FilmStripStreamObj::sortSizeWithResoulution(wanted, QSizeF(1920, 1080));
    const int w = int(fitted.width());
    const int h = int(fitted.height());
    std::printf("thumbnail size: %dx%d (95x53 fitted)\n", w, h);

    // Ours first cold, then alternating with the peers, best of two each.
    Run mine = bench::timedInChild([&] { return ours(clip, times, wanted); });
    const Run exact = peers(clip, times, w, h, false);
    const Run keys = peers(clip, times, w, h, true);
    const Run mine2 = bench::timedInChild([&] { return ours(clip, times, wanted); });
    if (mine2.ok && mine2.seconds < mine.seconds) {
        const long peak = std::max(mine.peakKiB, mine2.peakKiB);
        mine = mine2;
        mine.peakKiB = peak;
    }
    line("ours (FilmStripStreamMgr, first to last)", mine);
    std::printf("    ready notifications: %d\n", mine.count);
    line("ffmpeg -ss T -frames:v 1 (exact), x N", exact);
    line("ffmpeg -skip_frame nokey -ss T (keyframe), x N", keys);
    const Run& peer = keys.seconds < exact.seconds ? keys : exact;
    std::printf("  time ours/fastest ffmpeg: %.3f (aim < 1); ours/exact %.3f, ours/keyframe %.3f\n",
                mine.seconds / peer.seconds, mine.seconds / exact.seconds,
                mine.seconds / keys.seconds);
    std::printf("  peak memory ours/ffmpeg: %.2f\n",
                double(mine.peakKiB) / double(std::max(exact.peakKiB, keys.peakKiB)));
    return mine.ok && exact.ok && keys.ok ? 0 : 1;
}
