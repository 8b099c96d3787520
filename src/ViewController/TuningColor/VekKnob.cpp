/*
 * Keeps a knob's frame as y-up doubles within its parent and places the widget at the rounded Qt
 * rectangle. Every origin change re-places the widget and emits frameOriginChanged. A left press
 * while enabled records the origin and the pointer's screen x, each move shifts the origin by the
 * pointer's screen-x change, clamped to 0..parent width minus knob width, and a release ends the
 * drag.
 */
#include "ViewController/TuningColor/VekKnob.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Platform/YUpGeometry.h"
#include "Tools/ControlArtwork.h"

VekKnob::VekKnob(const QRectF& frame, QWidget* parent)
    : QWidget(parent), origin_(frame.topLeft()), size_(frame.size()) {
    place();
}

void VekKnob::setIsEnable(bool isEnable) {
    _isEnable = isEnable;
    update();
}

QString VekKnob::imageName() const {
    return _isEnable ? QStringLiteral("slider-knob-normal") : QStringLiteral("slider-knob-disable");
}

void VekKnob::setFrameOrigin(const QPointF& origin) {
    origin_ = origin;
    place();
    emit frameOriginChanged();
}

void VekKnob::place() {
    // The frame is y-up in the parent; the widget stands at the nearest whole point.
    const double parentHeight = parentWidget() ? parentWidget()->height() : size_.height();
    const QRectF qt = YUpGeometry::toQt(QRectF(origin_, size_), parentHeight);
    // std::lround rounds halves away from zero, so a Qt x of 3.5 places the widget at 4.
    setGeometry(int(std::lround(qt.x())), int(std::lround(qt.y())), int(std::lround(qt.width())),
                int(std::lround(qt.height())));
}

void VekKnob::paintEvent(QPaintEvent*) {
    const QImage image = ControlArtwork::image(imageName());
    if (image.isNull() || !YUpGeometry::isDrawable(QRectF(rect())))
        return;
    QPainter painter(this);
    painter.drawImage(QRectF(rect()), image, QRectF(image.rect()));
}

void VekKnob::mousePressEvent(QMouseEvent* event) {
    if (!_isEnable || event->button() != Qt::LeftButton) {
        // An ignored press goes on to the parent widget.
        event->ignore();
        return;
    }
    tracking_ = true;
    trackOrigin_ = origin_;
    // Screen x is used because the widget moves under the pointer, so a local x would drift during
    // the drag.
    trackScreenX_ = event->globalPosition().x();
    event->accept();
}

void VekKnob::mouseMoveEvent(QMouseEvent* event) {
    if (!tracking_)
        return;
    // For a parent 200 wide and a knob 12 wide, maxX is 188; with no parent maxX is negative and
    // the clamp pins x to 0.
    const double maxX = (parentWidget() ? parentWidget()->width() : 0) - size_.width();
    double x = trackOrigin_.x() + (event->globalPosition().x() - trackScreenX_);
    x = std::max(0.0, std::min(x, maxX));
    setFrameOrigin(QPointF(x, trackOrigin_.y()));
}

void VekKnob::mouseReleaseEvent(QMouseEvent*) {
    tracking_ = false;
}
