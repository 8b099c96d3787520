/*
 * Paints a QSlider from images and maps the pointer back to values. Each paint takes one Metrics
 * snapshot from metrics(), which places the knob rectangle in proportion to the value. drawBar
 * then stretches the track image three-part and adds white tick marks, and drawKnob adds the
 * filled track and the knob image on top. Press, move and release share isPressed_ and
 * grabOffset_: the press fixes the offset, and each move turns the pointer less that offset into a
 * value through valueAtKnobCentre, the inverse of metrics(). All geometry stays y-down until
 * drawFlipped converts it to y-up.
 */
#include "Tools/QLCustomSliderCell.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Platform/YUpGeometry.h"
#include "Tools/ControlArtwork.h"

namespace {

// Where tick marks stand below the track, and their size.
constexpr double kTickLength = 4;
// Opacity of the knob image while the control is disabled.
constexpr double kDisabledFraction = 0.6;

}  // namespace

QLCustomSliderCell::QLCustomSliderCell(QWidget* parent)
    : QLCustomSliderCell(Qt::Horizontal, parent) {}

QLCustomSliderCell::QLCustomSliderCell(Qt::Orientation orientation, QWidget* parent)
    : PointerControl<QSlider>(orientation, parent) {
    initDefaultParam();
}

void QLCustomSliderCell::initDefaultParam() {
    // A null image here only drops its part from the drawing: no track strip, no fill, or no knob.
    sliderTrackImage_ = ControlArtwork::image("slider-track-image");
    sliderTrackPosImage_ = ControlArtwork::image("slider-track-pos-image");
    knobNormalImage_ = ControlArtwork::image("slider-knob-normal");
    // The pressed knob starts with the normal knob's image, so a press looks the same until a
    // focus image is set.
    knobFocusImage_ = ControlArtwork::image("slider-knob-normal");
    isPressed_ = false;
}

void QLCustomSliderCell::setNumberOfTickMarks(int count) {
    // Negative counts become 0, which turns ticks off, lets the filled track draw again and drops
    // the knob rectangle's tick shift.
    numberOfTickMarks_ = std::max(0, count);
    update();
}

double QLCustomSliderCell::nearest(double v) {
    // For example nearest(7.5) is 8 and nearest(-0.5) is -1.
    return static_cast<double>(std::round(static_cast<float>(v)));
}

QRectF QLCustomSliderCell::knobRectFlipped(const QRectF& k, bool hasTickMarks) {
    if (!hasTickMarks)
        return k;
    // Example: (10, 0, 15, 20) becomes (10, 2, 15, 22), so the bottom moves from 20 to 24.
    return QRectF(k.x(), k.y() + 2, k.width(), k.height() + 2);
}

QLCustomSliderCell::Metrics QLCustomSliderCell::metrics() const {
    Metrics m;
    m.cellHeight = height();
    m.track = QRectF(0, 0, width(), height());
    const double span = maximum() - minimum();
    // pos is the value's fraction of the range, 0 at the minimum; an empty or inverted range pins
    // it to 0 rather than dividing by zero.
    const double pos = span > 0 ? (value() - minimum()) / span : 0.0;
    QRectF plain;
    if (orientation() == Qt::Horizontal) {
        m.knobWidth = kKnobWidth;
        // The left edge travels over the width less one knob: width 115 and value 50 of 0..100
        // give x = 100 * 0.5 = 50.
        plain = QRectF(m.track.x() + (m.track.width() - kKnobWidth) * pos, 0, kKnobWidth, height());
    } else {
        // Vertically the knob rectangle spans the whole width and is kKnobWidth tall, and pos is
        // reversed so the minimum sits at the bottom.
        m.knobWidth = width();
        const double kh = kKnobWidth;
        plain = QRectF(0, m.track.y() + (m.track.height() - kh) * (1.0 - pos), width(), kh);
    }
    // The tick shift applies to both orientations, and the vertical knob image is placed from this
    // shifted rectangle.
    m.knob = knobRectFlipped(plain, numberOfTickMarks_ > 0);
    return m;
}

std::vector<QRectF> QLCustomSliderCell::tickMarkRects() const {
    std::vector<QRectF> rects;
    const int n = numberOfTickMarks_;
    if (n <= 0)
        return rects;
    const Metrics m = metrics();
    for (int i = 0; i < n; ++i) {
        if (orientation() == Qt::Horizontal) {
            // Ticks spread over the knob centre's travel, half a knob in from each end; one tick
            // stands at the track's centre, avoiding a division by n - 1 = 0. Width 115, knobWidth
            // 15 and n 3 give centres 7.5, 57.5 and 107.5.
            const double usable = m.track.width() - m.knobWidth;
            const double cx = n == 1 ? m.track.center().x()
                                     : m.track.x() + m.knobWidth / 2 + usable * i / (n - 1);
            // Each tick is 1 wide and kTickLength tall, ending 1 above the cell's bottom.
            rects.emplace_back(cx - 0.5, m.cellHeight - kTickLength - 1, 1, kTickLength);
        } else {
            // kKnobWidth, not m.knobWidth, because vertically m.knobWidth holds the cell's width.
            const double usable = m.track.height() - kKnobWidth;
            const double cy =
                n == 1 ? m.track.center().y() : m.track.y() + kKnobWidth / 2 + usable * i / (n - 1);
            rects.emplace_back(width() - kTickLength - 1, cy - 0.5, kTickLength, 1);
        }
    }
    return rects;
}

QRectF QLCustomSliderCell::horizontalTrackStrip(const Metrics& m, double kiw, double h) {
    // Each end is inset by half the gap between the knob rectangle and the knob image, truncated:
    // knobWidth 15 and an 11-wide image give 2, and a 21-wide image gives -3, so the strip
    // overhangs the track by 3.
    const double inset = std::trunc((std::trunc(m.knobWidth) - kiw) / 2);
    const double y = nearest((m.cellHeight - h) / 2);
    return QRectF(m.track.x() + inset, y, m.track.width() - 2 * inset, h);
}

QRectF QLCustomSliderCell::verticalTrackStrip(const Metrics& m, double kih, double w) {
    // Centred across the track and trimmed at both ends by half the knob image's height,
    // truncated: a 15-tall image trims 7 from each end.
    const double half = std::trunc(kih / 2);
    return QRectF(m.track.x() + (m.track.width() - w) / 2, m.track.y() + half, w,
                  m.track.height() - 2 * half);
}

std::vector<StretchPiece> QLCustomSliderCell::stripPieces(const QSizeF& image, const QRectF& s,
                                                          bool horizontal) {
    if (horizontal) {
        const double W = image.width(), ih = image.height();
        // Caps keep their source size and only the centre column stretches: a 9-wide image gives
        // caps of 4 around column 4; a 10-wide one gives cap 4 and a 5-wide right source squeezed
        // into 4.
        const double cap = std::trunc((W - 1) / 2);
        return {
            {QRectF(0, 0, cap, ih), QRectF(s.x(), s.y(), cap, s.height())},
            {QRectF(cap, 0, 1, ih), QRectF(s.x() + cap, s.y(), s.width() - 2 * cap, s.height())},
            {QRectF(cap + 1, 0, W - cap - 1, ih),
             QRectF(s.x() + s.width() - cap, s.y(), cap, s.height())},
        };
    }
    const double H = image.height(), iw = image.width();
    // The same split along the height: top cap, one stretched row, bottom cap.
    const double cap = std::trunc((H - 1) / 2);
    return {
        {QRectF(0, 0, iw, cap), QRectF(s.x(), s.y(), s.width(), cap)},
        {QRectF(0, cap, iw, 1), QRectF(s.x(), s.y() + cap, s.width(), s.height() - 2 * cap)},
        {QRectF(0, cap + 1, iw, H - cap - 1),
         QRectF(s.x(), s.y() + s.height() - cap, s.width(), cap)},
    };
}

std::vector<StretchPiece> QLCustomSliderCell::horizontalFillPieces(const Metrics& m, double kiw,
                                                                   const QSizeF& fill) {
    const double h = fill.height();
    // Same rounding and inset as horizontalTrackStrip, taken on the fill image's height, so the
    // fill lies over the track's start.
    const double y = nearest((m.cellHeight - h) / 2);
    const double inset = std::trunc((std::trunc(m.knobWidth) - kiw) / 2);
    const double x = m.track.x() + inset;
    // f runs from the strip's start to the knob rectangle's centre: x 0 and a knob at 50, 15 wide
    // give 57.5. A centre at or before the start draws nothing.
    const double f = m.knob.x() + m.knob.width() / 2 - x;
    if (f <= 0)
        return {};
    // There is no right cap, since the fill's end lies under the knob. Capping at f - 1 keeps a
    // stretched column: fill width 9 and f 3 give cap 2 and a column 1 long.
    const double cap = std::min(std::trunc((fill.width() - 1) / 2), f - 1);
    return {
        {QRectF(0, 0, cap, h), QRectF(x, y, cap, h)},
        {QRectF(cap, 0, 1, h), QRectF(x + cap, y, f - cap, h)},
    };
}

std::vector<StretchPiece> QLCustomSliderCell::verticalFillPieces(const Metrics& m, double kih,
                                                                 const QSizeF& fill,
                                                                 const QRectF& strip) {
    const double w = fill.width(), ih = fill.height();
    const double x = m.track.x() + (m.track.width() - w) / 2;
    // The centre of the knob image as verticalKnobOrigin places it, not of the rectangle, so the
    // fill meets the image's middle.
    const double knobCentre = m.knob.y() + nearest((m.knob.height() - kih) / 2) + kih / 2;
    const double end = strip.y() + strip.height();
    // The fill runs from the knob's centre down to the strip's bottom end, where the minimum lies.
    const double f = end - knobCentre;
    if (f <= 0)
        return {};
    // The end cap comes from the image's bottom rows and sits at the strip's far end; the row just
    // above it stretches from the knob centre to that cap, f - cap long.
    const double cap = std::min(std::trunc((ih - 1) / 2), strip.height() - 1);
    return {
        {QRectF(0, ih - cap, w, cap), QRectF(x, end - cap, w, cap)},
        {QRectF(0, ih - cap - 1, w, 1), QRectF(x, knobCentre, w, f - cap)},
    };
}

QPointF QLCustomSliderCell::horizontalKnobOrigin(const Metrics& m, const QSizeF& image) {
    // The knob's bottom edge sits at H - near((H - ih) / 2) in the flipped control.
    const double bottom = m.cellHeight - nearest((m.cellHeight - image.height()) / 2);
    // Only the knob rectangle's x is used here, so the tick shift does not move a horizontal knob
    // image. Cell 20 and image 11 give bottom 20 - nearest(4.5) = 15, so top 4.
    return QPointF(m.knob.x() + nearest((m.knob.width() - image.width()) / 2),
                   bottom - image.height());
}

QPointF QLCustomSliderCell::verticalKnobOrigin(const Metrics& m, const QSizeF& image) {
    // Centred across the track and along the knob rectangle, each offset rounded with nearest.
    return QPointF(m.track.x() + nearest((m.track.width() - image.width()) / 2),
                   m.knob.y() + nearest((m.knob.height() - image.height()) / 2));
}

void QLCustomSliderCell::drawFlipped(QPainter& painter, const QImage& image, const QRectF& source,
                                     const QRectF& target, qreal opacity) {
    // Source rectangles here are y-down already; turn both into the y-up form the shared
    // drawing expects.
    const QSizeF size = imagePointSize(image);
    // The source flips about the image's point height and the target about the widget's height.
    drawImagePiece(painter, height(), image, YUpGeometry::fromQt(source, size.height()),
                   YUpGeometry::fromQt(target, height()), opacity);
}

void QLCustomSliderCell::drawBar(QPainter& painter, const Metrics& m) {
    // Without a track image only the ticks are drawn. The strip fits the normal knob image even
    // while the focus image is shown.
    if (!sliderTrackImage_.isNull()) {
        const QSizeF size = imagePointSize(sliderTrackImage_);
        const bool horizontal = orientation() == Qt::Horizontal;
        const QSizeF knob = imagePointSize(knobNormalImage_);
        const QRectF strip = horizontal ? horizontalTrackStrip(m, knob.width(), size.height())
                                        : verticalTrackStrip(m, knob.height(), size.width());
        for (const StretchPiece& p : stripPieces(size, strip, horizontal))
            drawFlipped(painter, sliderTrackImage_, p.source, p.destination);
    }
    // Painted after the track so they lie on top of it.
    for (const QRectF& tick : tickMarkRects())
        painter.fillRect(tick, Qt::white);
}

void QLCustomSliderCell::drawKnob(QPainter& painter, const Metrics& m) {
    // Only the knob takes this opacity; a disabled control skips the fill entirely through the
    // condition below.
    const qreal fraction = isEnabled() ? 1.0 : kDisabledFraction;
    const bool horizontal = orientation() == Qt::Horizontal;
    const QSizeF knobSize = imagePointSize(knobNormalImage_);
    // The fill goes before the knob so the knob covers the fill's end.
    if (numberOfTickMarks_ == 0 && isEnabled() && !sliderTrackPosImage_.isNull()) {
        const QSizeF fill = imagePointSize(sliderTrackPosImage_);
        std::vector<StretchPiece> pieces;
        if (horizontal) {
            pieces = horizontalFillPieces(m, knobSize.width(), fill);
        } else {
            // The vertical fill needs the track strip to find the minimum end, rebuilt here from
            // the track image's width.
            const QSizeF track = imagePointSize(sliderTrackImage_);
            pieces = verticalFillPieces(m, knobSize.height(), fill,
                                        verticalTrackStrip(m, knobSize.height(), track.width()));
        }
        for (const StretchPiece& p : pieces)
            drawFlipped(painter, sliderTrackPosImage_, p.source, p.destination);
    }
    // drawnKnobRect picks the same image, so hit tests match what is drawn.
    const QImage& knob = isPressed_ ? knobFocusImage_ : knobNormalImage_;
    if (knob.isNull())
        return;
    const QSizeF size = imagePointSize(knob);
    const QPointF origin = horizontal ? horizontalKnobOrigin(m, size) : verticalKnobOrigin(m, size);
    drawFlipped(painter, knob, QRectF(QPointF(0, 0), size), QRectF(origin, size), fraction);
}

void QLCustomSliderCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // One snapshot, so the bar and the knob agree; the bar is drawn first and the knob over it.
    const Metrics m = metrics();
    drawBar(painter, m);
    drawKnob(painter, m);
}

QRectF QLCustomSliderCell::drawnKnobRect() const {
    const Metrics m = metrics();
    const QImage& knob = isPressed_ ? knobFocusImage_ : knobNormalImage_;
    // Without a knob image, hits are tested against the plain knob rectangle.
    if (knob.isNull())
        return m.knob;
    const QSizeF size = imagePointSize(knob);
    const QPointF origin = orientation() == Qt::Horizontal ? horizontalKnobOrigin(m, size)
                                                           : verticalKnobOrigin(m, size);
    return QRectF(origin, size);
}

double QLCustomSliderCell::along(const QPointF& point) const {
    // x horizontally, y vertically, both y-down.
    return orientation() == Qt::Horizontal ? point.x() : point.y();
}

double QLCustomSliderCell::knobCentreAlong() const {
    return along(metrics().knob.center());
}

QPointF QLCustomSliderCell::grabbedKnobCentre(const QPointF& pointer) const {
    // Moves only along the axis, so the knob keeps the distance from the pointer that it had at
    // the press.
    return orientation() == Qt::Horizontal ? pointer - QPointF(grabOffset_, 0)
                                           : pointer - QPointF(0, grabOffset_);
}

int QLCustomSliderCell::valueAtKnobCentre(const QPointF& point) const {
    // The inverse of the knob placement in metrics(): the knob's centre travels over the track
    // less one knob, bottom to top for a vertical slider.
    const Metrics m = metrics();
    const bool horizontal = orientation() == Qt::Horizontal;
    // kKnobWidth in both orientations matches the knob's length along the axis in metrics(). A
    // track no longer than one knob leaves no travel, so the answer is the minimum.
    const double travel = (horizontal ? m.track.width() : m.track.height()) - kKnobWidth;
    if (travel <= 0)
        return minimum();
    const double start = (horizontal ? m.track.x() : m.track.y()) + kKnobWidth / 2;
    // Track 115 wide at 0, range 0..100, point 57.5: start 7.5, pos 0.5, value 50. Points past
    // either end clamp to the range's ends.
    double pos = std::clamp((along(point) - start) / travel, 0.0, 1.0);
    if (!horizontal)
        pos = 1.0 - pos;
    const double span = double(maximum()) - double(minimum());
    // The span in double keeps wide int ranges from overflowing; lround sends halves away from
    // zero.
    return int(std::lround(minimum() + pos * span));
}

void QLCustomSliderCell::mousePressEvent(QMouseEvent* event) {
    // Other buttons, and a range of a single value, are ignored so the press can pass on to the
    // parent.
    if (event->button() != Qt::LeftButton || maximum() == minimum()) {
        event->ignore();
        return;
    }
    event->accept();
    const QPointF point = event->position();
    // Taken before isPressed_ is set, so the hit test uses the normal knob image. On the knob the
    // offset keeps it from jumping; elsewhere it is 0 and the knob centre jumps to the pointer.
    grabOffset_ = drawnKnobRect().contains(point) ? along(point) - knobCentreAlong() : 0;
    isPressed_ = true;
    // Down before the position, so QAbstractSlider treats the change as a user drag.
    setSliderDown(true);
    setSliderPosition(valueAtKnobCentre(grabbedKnobCentre(point)));
    // Repaints for the pressed image even when the value did not change.
    update();
}

void QLCustomSliderCell::mouseMoveEvent(QMouseEvent* event) {
    // Moves count only between an accepted press and its release.
    if (!isSliderDown()) {
        event->ignore();
        return;
    }
    event->accept();
    setSliderPosition(valueAtKnobCentre(grabbedKnobCentre(event->position())));
}

void QLCustomSliderCell::mouseReleaseEvent(QMouseEvent* event) {
    // A release of another button, or one with no drag under way, is ignored.
    if (event->button() != Qt::LeftButton || !isSliderDown()) {
        event->ignore();
        return;
    }
    event->accept();
    isPressed_ = false;
    // setSliderDown(false) emits sliderReleased and lets QAbstractSlider settle the value at the
    // dragged position.
    setSliderDown(false);
    update();
}
