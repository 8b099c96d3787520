// Painting the filmstrip: the whole visible strip (thumbnails ready, speed marks and freeze
// frames drawn) at the fitted zoom and at the finest zoom, for a 30-second and a 10-minute
// 1080p60 clip with a keyframe every second. There is no peer program for this work: the figures
// stand against the aim of 4 ms a paint (a quarter of a 60 Hz frame).
//
// The filmstrip is set up as the main window sets it up (834 x 140, margins 17, 17, 4, 10,
// handles inside the marks, thumbnails 95 x 53) over the clip's real thumbnails, asked through
// the clip as the strip asks for them; before timing, every tile in view is made ready (the
// strip is drawn and the ready notifications awaited until no tile is missing). Marks cover the
// clip: a speed mark every twentieth of it (slow, fast with replay and reverse, plain in turn)
// and a freeze frame between each two. Mark images that no artwork provides are plain stand-ins.
//
// Usage: FilmStripBench [--work DIR] [--paints N] [--positions P] [--long 0] [--settle MS]
// The clips are made with the ffmpeg program on first use and kept in the work folder; the
// 10-minute one takes minutes (--long 0 skips it).
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Modal/FilmStripStreamMgr.h"
#include "Modal/NRMediaFileInfoKeys.h"
#include "Modal/NRMediaObject.h"
#include "Platform/ImageStore.h"
#include "Platform/NotificationCenter.h"
#include "ViewController/FilmStripViewCtrl/FilmStripViewCtrl.h"

namespace {

using bench::Clock;
using bench::since;

void standInIfMissing(const QString& name, QSize size, QColor color) {
    if (!ImageStore::named(name).isNull())
        return;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    ImageStore::registerImage(name, image);
}

void standIns() {
    for (const char* suffix : {"_normal", "_focus"}) {
        standInIfMissing(QString("filmstrip_mark_trim") + suffix, {23, 57}, QColor(225, 225, 225));
        standInIfMissing(QString("filmstrip_mark_freeze") + suffix, {11, 15}, QColor(70, 140, 220));
        for (const char* bk : {"filmstrip_mark_speed_fast_bk", "filmstrip_mark_speed_slow_bk",
                               "filmstrip_mark_speed_normal_bk"})
            standInIfMissing(QString(bk) + suffix, {11, 16}, QColor(62, 132, 214));
        for (const char* icon : {"vantrel_mark_speed_fast", "vantrel_mark_speed_slow",
                                 "filmstrip_mark_replay", "filmstrip_mark_reverse"})
            standInIfMissing(QString(icon) + suffix, {14, 14}, Qt::white);
    }
    standInIfMissing("time_vernier.png", {9, 15}, QColor(226, 58, 52));
}

// The main window's adapter, reduced to what drawing asks: records in pixels at the ruler's
// zoom for marks given in seconds.
class BenchOwner : public FilmStripViewCtrlDelegate {
  public:
    FilmStripViewCtrl* ctrl = nullptr;
    double seconds = 0;

    int32_t px(double s) const {
        return ctrl->timescaleView()->ruler.timeToPixel(int64_t(s * 1000));
    }
    std::optional<std::vector<MarkInfo>> filmViewMarkInfomation() override {
        std::vector<MarkInfo> out;
        const double step = seconds / 20;
        for (int i = 0; i < 20; ++i) {
            MarkInfo m;
            m.markType = MarkType::Trim;
            m.startPos = px(i * step);
            m.endPos = px(i * step + step * 0.4);
            m.bSpeed = i % 3 != 2;
            m.speedValue = i % 3 == 0 ? 0.5 : 2.0;
            m.bReplay = m.bReverse = i % 3 == 1;
            m.replayTimes = 3;
            out.push_back(m);
        }
        for (int i = 0; i < 20; ++i) {
            MarkInfo f;
            f.markType = MarkType::Freeze;
            f.startPos = f.endPos = px(i * step + step * 0.7);
            out.push_back(f);
        }
        return out;
    }
    void filmStripVernierPositionChanged(double) override {}
    void filmStripVernierPositionChangedEx(const MarkPresentObject&) override {}
    std::pair<int32_t, double> filmViewMarkInfoChanged(const MarkInfo&, bool) override {
        return {0, 0};
    }
    bool defaultDrawDash() override { return false; }
    std::optional<QString> defaultDrawBkText() override { return std::nullopt; }
    std::optional<QColor> defaultDrawTextColor() override { return std::nullopt; }
    QImage defaultDrawTipImage() override { return {}; }
    QImage defaultDrawBkImage() override { return {}; }
    std::optional<QColor> defaultDrawBkColor() override { return QColor(235, 235, 235); }
    bool markInfoIsFocus(const MarkInfo& m) override { return m.startPos % 2 == 0; }
    bool filmViewCanOperation() override { return true; }
    bool filmstripViewCanTrim() override { return true; }
    bool filmViewCanAddMultiFiles() override { return false; }
    void filmViewWillAddFile(const QStringList&) override {}
    void fileViewMediaObjectChanged(const std::shared_ptr<NRMediaObject>&) override {}
    bool filmViewDeleteKeyDown() override { return false; }
};

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

void measure(const std::string& clip, double seconds, int paints, int positions, int settleMs) {
    FilmStripViewCtrl ctrl;
    BenchOwner owner;
    owner.ctrl = &ctrl;
    owner.seconds = seconds;
    QWidget* view = ctrl.view();
    view->show();
    view->resize(834, 140);
    ctrl.delegate = &owner;
    ctrl.setFilmStripMarginDist(17, 17, 4, 10);
    ctrl.filmView()->trimMarkDrawType = TrimMarkDrawType::InSideDraw;
    ctrl.filmViewThumbSize = QSizeF(95, 53);
    int misses = 0;
    ctrl.setThumbnailLookup(
        [&](const NRMediaObject& obj, int64_t ms, const QSizeF& size, bool start) {
            QSizeF asked = size;
            QImage image = obj.thumbImageWithTime(ms, &asked, start);
            if (image.isNull() && !start)
                ++misses;
            return image;
        });
    QEventLoop ready;
    NotificationCenter::defaultCenter().addObserver(&ready, NRFilmstripDataChangedNotification,
                                                    nullptr,
                                                    [&](const Notification&) { ready.quit(); });
    ctrl.setMediaObj(NRMediaObject::initWithFileInfo(
        QVariantMap{{NROrignMediaFilePathKey, QString::fromStdString(clip)},
                    {NROrignMediaFileLengthKey, seconds},
                    {NROrignMediaFileReslutionKey, QSizeF(1920, 1080)}}));
    const double fitted = ctrl.sliderValue();

    for (const char* zoomName : {"fit", "finest"}) {
        if (std::string(zoomName) == "finest")
            ctrl.setSliderValueByUser(780);
        else
            ctrl.setSliderValueByUser(fitted);
        const int spots = std::string(zoomName) == "fit" ? 1 : positions;
        FilmStripView* strip = ctrl.filmView();
        std::vector<double> times;
        double waited = 0;
        for (int i = 0; i < spots; ++i) {
            ctrl.changeVernierPosition(seconds * (i + 0.5) / spots);
            QImage canvas(strip->size(), QImage::Format_ARGB32_Premultiplied);
            // Make every tile in view ready before timing.
            const auto w0 = Clock::now();
            for (;;) {
                misses = 0;
                strip->render(&canvas);
                if (misses == 0)
                    break;
                QTimer::singleShot(30000, &ready, &QEventLoop::quit);
                ready.exec();
            }
            waited += since(w0);
            // Let background work started by the last requests finish, when asked to.
            QElapsedTimer settle;
            settle.start();
            while (settle.elapsed() < settleMs)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            for (int k = 0; k < paints; ++k) {
                const auto t0 = Clock::now();
                strip->render(&canvas);
                times.push_back(since(t0) * 1000);
            }
        }
        std::printf(
            "%-8s %6.0f s  zoom %-6s (%6.1f)  ruler %8.0f px  %3d positions x %d paints:"
            "  median %.3f ms  p95 %.3f ms  max %.3f ms  (thumbnails made ready in %.1f s)\n",
            seconds < 60 ? "30-s" : "10-min", seconds, zoomName, ctrl.timescaleView()->ruler.zoom(),
            ctrl.timescaleView()->boundsWidth(), spots, paints, percentile(times, 0.5),
            percentile(times, 0.95), *std::max_element(times.begin(), times.end()), waited);
    }
    NotificationCenter::defaultCenter().removeObserver(&ready);
    ctrl.delegate = nullptr;
    ctrl.setMediaObj(nullptr);
    FilmStripStreamMgr::sharedFilmStripStreamMgr().removeAllObjects();
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string work = bench::workFolder(argc, argv, "filmstrip-bench");
    const int paints = bench::intOption(argc, argv, "--paints", 50);
    const int positions = bench::intOption(argc, argv, "--positions", 20);
    const bool withLong = bench::intOption(argc, argv, "--long", 1) != 0;
    const int settleMs = bench::intOption(argc, argv, "--settle", 0);
    int qargc = 1;
    char name[] = "FilmStripBench";
    char* qargv[] = {name, nullptr};
    QApplication app(qargc, qargv);
    standIns();

    struct Clip {
        double seconds;
        std::string file;
    };
    std::vector<Clip> clips{{30, work + "/clip-30s-1080p60-g60.mp4"}};
    if (withLong)
        clips.push_back({600, work + "/clip-10min-1080p60-g60.mp4"});
    for (const Clip& c : clips) {
        if (!bench::makeClipOnce(
                c.file, {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=60", "-t",
                         std::to_string(int(c.seconds)), "-c:v", "libx264", "-preset", "ultrafast",
                         "-g", "60", "-threads", "4", "-pix_fmt", "yuv420p"}))
            return 1;
        measure(c.file, c.seconds, paints, positions, settleMs);
    }
    std::printf("aim: under 4 ms a paint\n");
    return 0;
}
