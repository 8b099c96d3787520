// The preview: a picture with its control row, and the before/after captions. The player below
// stands in for the engine's: it shows a drawn picture where the engine's view would be.
#include <QLabel>
#include <QPainter>

#include "Modal/NRMediaObject.h"
#include "Platform/ImageStore.h"
#include "ScreenshotRegistry.h"
#include "ViewController/OVPlayViewCtrl/OVPlayViewCtrl.h"

namespace {

// Plain stand-ins for the control row's images, registered only for names that no artwork
// provides, so that the row's layout shows before the artwork is in place.
void placeholderIfMissing(const QString& name, int size, int sides, bool pointsLeft) {
    if (!ImageStore::named(name).isNull())
        return;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // "_down" names get the darker grey, which shows the pressed state.
    p.setBrush(name.endsWith("_down") ? QColor(60, 60, 60) : QColor(110, 110, 110));
    const double s = size;
    // Three sides give a triangle for play and frame stepping; any other count gives the pause
    // image of two bars.
    if (sides == 3) {
        QPolygonF tri;
        // On the 24-pixel left-pointing image the points are (18, 4.8), (18, 19.2) and (7.2, 12).
        if (pointsLeft)
            tri << QPointF(s * 0.75, s * 0.2) << QPointF(s * 0.75, s * 0.8)
                << QPointF(s * 0.3, s * 0.5);
        else
            tri << QPointF(s * 0.3, s * 0.2) << QPointF(s * 0.3, s * 0.8)
                << QPointF(s * 0.8, s * 0.5);
        p.drawPolygon(tri);
    } else {
        // Each bar is 15% of the size wide and 60% tall, with a 10% gap between the two.
        p.drawRect(QRectF(s * 0.3, s * 0.2, s * 0.15, s * 0.6));
        p.drawRect(QRectF(s * 0.55, s * 0.2, s * 0.15, s * 0.6));
    }
    p.end();
    ImageStore::registerImage(name, image);
}

void placeholders() {
    // Each of the four buttons gets a normal and a pressed image.
    for (const char* state : {"_normal", "_down"}) {
        placeholderIfMissing(QString("play") + state, 28, 3, false);
        placeholderIfMissing(QString("pause") + state, 28, 2, false);
        placeholderIfMissing(QString("preFrame") + state, 24, 3, true);
        placeholderIfMissing(QString("nextFrame") + state, 24, 3, false);
    }
}

// The muted palette is greyer; the split view uses it for the left half.
QImage scene(QSize size, bool muted) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, muted ? QColor(150, 160, 170) : QColor(90, 170, 240));
    sky.setColorAt(0.6, muted ? QColor(190, 190, 180) : QColor(250, 210, 140));
    sky.setColorAt(1, muted ? QColor(90, 95, 90) : QColor(40, 120, 60));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(muted ? QColor(70, 75, 80) : QColor(60, 70, 110));
    QPolygonF hills;
    // The polygon runs from the bottom-left corner over five ridge points to the bottom-right
    // corner, so the hills close along the bottom edge.
    hills << QPointF(0, size.height()) << QPointF(0, size.height() * 0.7)
          << QPointF(size.width() * 0.3, size.height() * 0.45)
          << QPointF(size.width() * 0.6, size.height() * 0.65)
          << QPointF(size.width() * 0.85, size.height() * 0.5)
          << QPointF(size.width(), size.height() * 0.62) << QPointF(size.width(), size.height());
    p.drawPolygon(hills);
    return image;
}

// Shows a drawn picture over the whole view, or, split, the two half-size pictures of the
// colour panel's comparison.
class PictureStandInPlayer : public NRBasePlayer {
  public:
    bool split = false;

    // A label is made a child of the given view in place of the engine's view, so the view deletes
    // it.
    void addPlayer(const QRectF& rect, QWidget* inView) override {
        picture_ = new QLabel(inView);
        picture_->setGeometry(rect.toRect());
    }
    void setFrame(const QRectF& rect) override {
        // A frame set before addPlayer has no label to draw into and is skipped.
        if (!picture_)
            return;
        picture_->setGeometry(rect.toRect());
        QImage canvas(rect.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        if (split) {
            // Each half is half the width at 16:9, centred vertically. An 800 x 450 frame gives
            // 400 x 225 halves at y = 112, the muted one on the left.
            const QSize half(canvas.width() / 2, canvas.width() / 2 * 9 / 16);
            const int y = (canvas.height() - half.height()) / 2;
            p.drawImage(QPoint(0, y), scene(half, true));
            p.drawImage(QPoint(half.width(), y), scene(half, false));
        } else {
            p.drawImage(QPoint(0, 0), scene(canvas.size(), false));
        }
        p.end();
        picture_->setPixmap(QPixmap::fromImage(canvas));
        // Lowering the label keeps the sibling widgets, such as the captions, drawn over the
        // picture.
        picture_->lower();
    }
    // The 900 here matches the clip's length below.
    double length() const override { return 900; }
    // The frame is stored, but the delegate always receives the same timecode text, whatever the
    // frame.
    void seek(double frame) override {
        _progress = frame;
        if (_delegate)
            _delegate->playerProgressChanged(frame, QStringLiteral("00:00:10:12"));
    }
    NRPlayerStatus playerStatus() const override { return NRPlayerStatusPaused; }

  private:
    QLabel* picture_ = nullptr;
};

class ShotClip : public NRMediaObject {
  public:
    ShotClip() {
        mediaLength_ = 900;
        resolution_ = QSizeF(1920, 1080);
        frameRate_ = 29.97f;
    }
};

class ShotOwner : public OVPlayerViewCtrlDelegate {
  public:
    void playerProgressIsChanged(double) override {}
    void playerStopped() override {}
    std::optional<QSizeF> getPlaySourceRenderSize() override { return QSizeF(1920, 1080); }
};

// As the main window places the preview: the picture in the 16:9 rectangle of the play area,
// the control row along its bottom.
void showPreview(const QString& outDir, const QString& name, bool split) {
    placeholders();
    QWidget area;
    area.resize(800, 490);
    area.setObjectName(QStringLiteral("PlayerArea"));
    area.setStyleSheet(QStringLiteral("#PlayerArea { background: rgb(250, 250, 250); }"));
    OVPlayViewCtrl ctrl;
    ShotOwner owner;
    auto player = std::make_shared<PictureStandInPlayer>();
    player->split = split;
    // The view and the control row are both parented to the area, so one save captures them
    // together.
    ctrl.view()->setParent(&area);
    ctrl.setBeforPlayIsNeedPreTreatment(true);
    ctrl.initPlayerObject(player, false);
    ctrl.setDelegate(&owner);
    const QRectF rect(0, 0, 800, 450);
    // 800 x 450 is 16:9 and fills the area's width; the row is placed directly under it.
    ctrl.setPlayerFrame(rect);
    QWidget* row = ctrl.playControlView();
    row->setParent(&area);
    row->setGeometry(0, 450, 800, row->height());
    ctrl.adjustPlayerControlButtonPosition();
    ctrl.setPlayerMediaResource(std::make_shared<ShotClip>());
    // Seeking after the clip is set sends a progress report through the delegate.
    player->seek(312);
    if (split)
        ctrl.startLeftRightTwoMode();
    screenshots::save(&area, outDir, name);
    // The owner is destroyed before ctrl, so the delegate is cleared first.
    ctrl.setDelegate(nullptr);
}

}  // namespace

ORVANE_SCREENSHOT("preview") {
    showPreview(outDir, "preview", false);
}

ORVANE_SCREENSHOT("preview-captions") {
    showPreview(outDir, "preview-captions", true);
}
