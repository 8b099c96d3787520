/*
 * Paints the scroll bar in three layers on every paint: the knob slot from bkImage, then the arrow
 * images when all four are set, then the style's own slider on top. The knob and background images
 * come once from a shared set, chosen by whether the bar is its scroll area's horizontal bar.
 * Press and release record the hit sub-control in pressedPart_, so drawArrows can show the
 * highlight image of the pressed arrow. knobSlotPieces works out the stretch pieces, and
 * drawImagePiece draws them flipped with the bar height.
 */
#include "Tools/CustomizeScroller.h"

#include <QAbstractScrollArea>
#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>
#include <cmath>

#include "Platform/YUpGeometry.h"
#include "Tools/ControlArtwork.h"

namespace {

// Loaded once for every scroll bar.
struct ScrollerImages {
    QImage hKnob, vKnob, hBackground, vBackground;
};

const ScrollerImages& scrollerImages() {
    // Function-local static: loaded on first use and shared by every scroll bar.
    // ControlArtwork::image registers the artwork before each lookup.
    static const ScrollerImages images{
        ControlArtwork::image("h_knob"), ControlArtwork::image("v_knob"),
        ControlArtwork::image("h_background"), ControlArtwork::image("v_background")};
    return images;
}

}  // namespace

CustomizeScroller::CustomizeScroller(QWidget* parent) : QScrollBar(parent) {
    awakeFromNib();
}

bool CustomizeScroller::isHorizontal() const {
    // Only the nearest QAbstractScrollArea ancestor decides. A bar under an area but not its
    // horizontal bar counts as vertical.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            return area->horizontalScrollBar() == this;
    return false;
}

void CustomizeScroller::awakeFromNib() {
    // Clearing increaseImage lets initImage's guard pass, so each call picks the images again for
    // the current orientation.
    increaseImage = increaseHightlightImage = decreaseImage = decreaseHightlightImage = QImage();
    knobImage = bkImage = QImage();
    initImage();
}

void CustomizeScroller::initImage() {
    // Once an increase image is set, initImage leaves every image as it is.
    if (!increaseImage.isNull())
        return;
    increaseImage = increaseHightlightImage = decreaseImage = decreaseHightlightImage = QImage();
    const ScrollerImages& images = scrollerImages();
    const bool horizontal = isHorizontal();
    knobImage = horizontal ? images.hKnob : images.vKnob;
    bkImage = horizontal ? images.hBackground : images.vBackground;
}

bool CustomizeScroller::allArrowImagesSet() const {
    return !increaseImage.isNull() && !increaseHightlightImage.isNull() &&
           !decreaseImage.isNull() && !decreaseHightlightImage.isNull();
}

std::vector<StretchPiece> CustomizeScroller::knobSlotPieces(const QSizeF& image, const QRectF& r,
                                                            bool horizontal, bool knobHasWidth) {
    const double bw = image.width(), bh = image.height();
    if (horizontal) {
        // For an 11-wide image, cap = trunc(10 / 2) = 5 and the middle column is 1 wide. With no
        // knob width, only that middle column is stretched over the whole slot.
        const double cap = std::trunc((bw - 1) / 2);
        if (!knobHasWidth)
            return {{QRectF(cap, 0, bw - 2 * cap, r.height()), r}};
        return {
            {QRectF(0, 0, cap, bh), QRectF(0, 0, cap, r.height())},
            {QRectF(bw - cap, 0, cap, bh), QRectF(r.width() - cap, 0, cap, r.height())},
            {QRectF(cap, 0, bw - 2 * cap, bh), QRectF(cap, 0, r.width() - 2 * cap, r.height())},
        };
    }
    // The vertical case ignores knobHasWidth. For an 11-high image and a 100-high slot, the caps
    // fill rows 0–5 and 95–100, and source row 5 stretches over rows 5–95.
    const double cap = std::trunc((bh - 1) / 2);
    return {
        {QRectF(0, 0, bw, cap), QRectF(0, 0, r.width(), cap)},
        {QRectF(0, bh - cap, bw, cap), QRectF(0, r.height() - cap, r.width(), cap)},
        {QRectF(0, cap, bw, bh - 2 * cap), QRectF(0, cap, r.width(), r.height() - 2 * cap)},
    };
}

void CustomizeScroller::showRect(const QRectF& r) {
    qInfo().noquote() << QString::asprintf("rect width:%f height:%f x:%f y:%f", r.width(),
                                           r.height(), r.x(), r.y());
}

void CustomizeScroller::drawKnobSlotInRect(QPainter& painter, const QRectF& slot) {
    QStyleOptionSlider option;
    initStyleOption(&option);
    // Without a background image, or with an empty slot, the style's own groove is drawn instead.
    if (bkImage.isNull() || slot.width() == 0 || slot.height() == 0) {
        option.subControls = QStyle::SC_ScrollBarGroove;
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
        return;
    }
    const bool horizontal = orientation() == Qt::Horizontal;
    // A bar whose maximum equals its minimum has nothing to scroll, so the horizontal slot is
    // drawn without caps.
    const bool knobHasWidth = maximum() > minimum();
    for (const StretchPiece& p :
         knobSlotPieces(imagePointSize(bkImage), slot, horizontal, knobHasWidth))
        drawImagePiece(painter, height(), bkImage, p.source, p.destination);
}

void CustomizeScroller::drawArrows(QPainter& painter) {
    if (!allArrowImagesSet())
        return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    const bool horizontal = orientation() == Qt::Horizontal;
    QRect sub =
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubLine, this);
    // On a horizontal bar, the decrease arrow's rectangle extends 4 pixels further left than the
    // style gives.
    if (horizontal)
        sub.adjust(-4, 0, 0, 0);
    const QRect add =
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, this);
    // pressedPart_ holds the sub-control hit at the last press; 0 after a release, so no highlight
    // shows.
    const QImage& dec =
        pressedPart_ == QStyle::SC_ScrollBarSubLine ? decreaseHightlightImage : decreaseImage;
    const QImage& inc =
        pressedPart_ == QStyle::SC_ScrollBarAddLine ? increaseHightlightImage : increaseImage;
    painter.drawImage(QRectF(sub), dec);
    painter.drawImage(QRectF(add), inc);
}

void CustomizeScroller::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // No arrows: the slot takes the whole bar (y-up and Qt agree on a rectangle at the origin).
    drawKnobSlotInRect(painter, QRectF(0, 0, width(), height()));
    drawArrows(painter);
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_ScrollBarSlider;
    // The slider is drawn last, so it sits above the slot and arrows.
    style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
}

void CustomizeScroller::mousePressEvent(QMouseEvent* event) {
    QStyleOptionSlider option;
    initStyleOption(&option);
    // Hit-tests with the same style option used for painting, so the recorded part matches what is
    // drawn.
    pressedPart_ = style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option,
                                                  event->position().toPoint(), this);
    QScrollBar::mousePressEvent(event);
}

void CustomizeScroller::mouseReleaseEvent(QMouseEvent* event) {
    pressedPart_ = 0;
    QScrollBar::mouseReleaseEvent(event);
}
