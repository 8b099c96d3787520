// The filmstrip: empty with its tip, and a clip with speed marks, replay and reverse icons and
// freeze frames at the fitted and at a finer zoom. The owner below stands in for the main
// window's filmstrip adapter; thumbnails are drawn here from the time they show.
#include <QPainter>
#include <cmath>

#include "Modal/NRMediaObject.h"
#include "Platform/ImageStore.h"
#include "ScreenshotRegistry.h"
#include "ViewController/FilmStripViewCtrl/FilmStripViewCtrl.h"

namespace {

// Plain stand-ins, registered only for names that no artwork provides, so that the marks'
// layout shows before the artwork is in place.
void placeholderIfMissing(const QString& name, QSize size, QColor color, bool outline = false) {
    if (!ImageStore::named(name).isNull())
        return;
    // The canvas starts transparent, so only the painted parts cover the strip beneath.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // The outline form draws a hollow frame of 10-pixel side bars and 3-pixel top and bottom bars;
    // for the 23 x 57 trim mark that leaves an open centre 3 wide and 51 tall.
    if (outline) {
        p.fillRect(QRect(0, 0, 10, size.height()), color);
        p.fillRect(QRect(size.width() - 10, 0, 10, size.height()), color);
        p.fillRect(QRect(0, 0, size.width(), 3), color);
        p.fillRect(QRect(0, size.height() - 3, size.width(), 3), color);
    } else {
        // Without an outline the whole size becomes one filled rectangle with 3-pixel rounded
        // corners.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 3, 3);
    }
    // Painting is ended before the image is registered, so the stored image is complete.
    p.end();
    ImageStore::registerImage(name, image);
}

void placeholders() {
    // Each mark name gets a "_normal" and a "_focus" image; the focus variant uses the amber frame
    // colour.
    for (const char* suffix : {"_normal", "_focus"}) {
        const bool focus = QString(suffix) == "_focus";
        const QColor frame = focus ? QColor(255, 186, 0) : QColor(225, 225, 225);
        placeholderIfMissing(QString("filmstrip_mark_trim") + suffix, {23, 57}, frame, true);
        // The freeze mark turns amber when focused, while the three speed backgrounds keep one
        // colour in both states.
        placeholderIfMissing(QString("filmstrip_mark_freeze") + suffix, {11, 15},
                             focus ? QColor(255, 186, 0) : QColor(70, 140, 220));
        placeholderIfMissing(QString("filmstrip_mark_speed_fast_bk") + suffix, {11, 16},
                             QColor(232, 128, 44));
        placeholderIfMissing(QString("filmstrip_mark_speed_slow_bk") + suffix, {11, 16},
                             QColor(62, 132, 214));
        placeholderIfMissing(QString("filmstrip_mark_speed_normal_bk") + suffix, {11, 16},
                             QColor(140, 140, 140));
        // These four icons share the frame colour: light grey normally and amber in focus.
        for (const char* icon : {"vantrel_mark_speed_fast", "vantrel_mark_speed_slow",
                                 "filmstrip_mark_replay", "filmstrip_mark_reverse"})
            placeholderIfMissing(QString(icon) + suffix, {14, 14}, frame);
    }
    // The playhead image has no state suffix, so it is registered only once.
    placeholderIfMissing("time_vernier.png", {9, 15}, QColor(226, 58, 52));
}

class ShotClip : public NRMediaObject {
  public:
    // The length is stored straight from the seconds given, with a fixed 1920 x 1080 size at 30
    // frames a second.
    explicit ShotClip(double seconds) {
        mediaLength_ = seconds;
        resolution_ = QSizeF(1920, 1080);
        frameRate_ = 30;
    }
};

// The colour follows the time: hue = (ms / 100) mod 360, one degree per 100 ms, wrapping every 36
// seconds. At 4000 ms the top is hue 40, the bottom hue 80, and the label reads "4.0 s".
QImage thumbnailAt(int64_t ms, const QSizeF& size) {
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    const int hue = int(ms / 100) % 360;
    QLinearGradient sky(0, 0, 0, image.height());
    sky.setColorAt(0, QColor::fromHsv(hue, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 200, 120));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);
    // The caption sits bottom-left, inset 4 pixels from the left and 2 from the other edges.
    p.drawText(image.rect().adjusted(4, 2, -2, -2), Qt::AlignLeft | Qt::AlignBottom,
               QString::asprintf("%.1f s", ms / 1000.0));
    return image;
}

// The main window's answers, with the marks given in seconds.
class ShotOwner : public FilmStripViewCtrlDelegate {
  public:
    // One trim mark in seconds, with its speed, its on/off flags and its replay count.
    struct Mark {
        double start, end, speed;
        bool speedOn, reverse, replay;
        int replays;
    };

    FilmStripViewCtrl* ctrl = nullptr;
    std::vector<Mark> marks;
    std::vector<double> freezes;
    // This stays negative until a shot picks the time whose marks should be drawn focused.
    double focusTime = -1;

    // Seconds become whole milliseconds and then a ruler pixel, so positions follow the current
    // zoom. This needs ctrl, which setUp assigns.
    int32_t px(double seconds) const {
        return ctrl->timescaleView()->ruler.timeToPixel(int64_t(seconds * 1000));
    }
    void filmStripVernierPositionChanged(double) override {}
    void filmStripVernierPositionChangedEx(const MarkPresentObject&) override {}
    // The list is rebuilt from seconds on each call, so a zoom change moves every mark. Trim marks
    // come first, then freezes, whose start and end are the same pixel.
    std::optional<std::vector<MarkInfo>> filmViewMarkInfomation() override {
        std::vector<MarkInfo> out;
        for (const Mark& m : marks) {
            MarkInfo r;
            r.markType = MarkType::Trim;
            r.startPos = px(m.start);
            r.endPos = px(m.end);
            r.bSpeed = m.speedOn;
            r.speedValue = m.speed;
            r.bReverse = m.reverse;
            r.bReplay = m.replay;
            r.replayTimes = m.replays;
            out.push_back(r);
        }
        for (double f : freezes) {
            MarkInfo r;
            r.markType = MarkType::Freeze;
            r.startPos = r.endPos = px(f);
            out.push_back(r);
        }
        return out;
    }
    // Edits made in the view are ignored and answered with zeros, so the marks never change.
    std::pair<int32_t, double> filmViewMarkInfoChanged(const MarkInfo&, bool) override {
        return {0, 0};
    }
    bool defaultDrawDash() override { return false; }
    std::optional<QString> defaultDrawBkText() override {
        return QStringLiteral("Import an Orvane Video");
    }
    std::optional<QColor> defaultDrawTextColor() override { return QColor(159, 159, 159); }
    QImage defaultDrawTipImage() override { return {}; }
    QImage defaultDrawBkImage() override { return {}; }
    std::optional<QColor> defaultDrawBkColor() override { return QColor(235, 235, 235); }
    // Focus is tested in pixels. A freeze is focused only at exactly the playhead's pixel, a trim
    // mark when that pixel lies within its span, ends included. At 4.0 s only the 2.0–6.0 mark is
    // focused.
    bool markInfoIsFocus(const MarkInfo& m) override {
        const int32_t p = px(focusTime);
        return m.markType == MarkType::Freeze ? m.startPos == p : m.startPos <= p && p <= m.endPos;
    }
    bool filmViewCanOperation() override { return true; }
    bool filmstripViewCanTrim() override { return true; }
    bool filmViewCanAddMultiFiles() override { return false; }
    void filmViewWillAddFile(const QStringList&) override {}
    void fileViewMediaObjectChanged(const std::shared_ptr<NRMediaObject>&) override {}
    bool filmViewDeleteKeyDown() override { return false; }
};

// As the main window sets the filmstrip up.
void setUp(FilmStripViewCtrl& ctrl, ShotOwner& owner) {
    placeholders();
    owner.ctrl = &ctrl;
    QWidget* view = ctrl.view();
    view->resize(834, 140);
    // Fitting is turned off, so the scale the slider sets later is kept.
    ctrl.setAutoFitTimescale(false);
    ctrl.delegate = &owner;
    ctrl.setFilmStripMarginDist(17, 17, 4, 10);
    ctrl.filmView()->trimMarkDrawType = TrimMarkDrawType::InSideDraw;
    ctrl.filmView()->trimMarkDrawSideWidth = 10;
    ctrl.filmView()->fillTrimAlpha = false;
    ctrl.filmViewThumbSize = QSizeF(95, 53);
    // The lookup ignores the media object and the last flag, and draws each tile from its time
    // alone.
    ctrl.setThumbnailLookup([](const NRMediaObject&, int64_t ms, const QSizeF& size, bool) {
        return thumbnailAt(ms, size);
    });
    view->show();
}

}  // namespace

ORVANE_SCREENSHOT("filmstrip-empty") {
    FilmStripViewCtrl ctrl;
    ShotOwner owner;
    setUp(ctrl, owner);
    screenshots::save(ctrl.view(), outDir, "filmstrip-empty");
    // The owner is declared after ctrl and so is destroyed first; clearing the delegate keeps ctrl
    // from calling into it.
    ctrl.delegate = nullptr;
}

ORVANE_SCREENSHOT("filmstrip-marks") {
    FilmStripViewCtrl ctrl;
    ShotOwner owner;
    setUp(ctrl, owner);
    // Slow at 0.5; fast at 2 with reverse and 3 replays; and speed off with replay on.
    owner.marks = {{2.0, 6.0, 0.5, true, false, false, 2},
                   {9.0, 14.0, 2.0, true, true, true, 3},
                   {18.5, 22.0, 1.0, false, false, true, 2}};
    // One freeze falls between the first two marks, and one between the last two.
    owner.freezes = {7.5, 16.0};
    owner.focusTime = 4.0;
    ctrl.setMediaObj(std::make_shared<ShotClip>(30.0));
    ctrl.changeVernierPosition(4.0);
    screenshots::save(ctrl.view(), outDir, "filmstrip-marks-fit");

    ctrl.setSliderValueByUser(563);  // twice the fitted scale; the view follows the playhead
    // 16.0 s is the second freeze, so at the finer zoom a freeze mark is the focused one.
    owner.focusTime = 16.0;
    ctrl.changeVernierPosition(16.0);
    screenshots::save(ctrl.view(), outDir, "filmstrip-marks-zoomed");
    ctrl.delegate = nullptr;
}
