/*
 * Implements the press-and-hold label button. A left press while enabled sets mouseDown_, shows
 * the pressed image and calls downAction. A left release, a leave, or a move outside the rectangle
 * while held all end in release(), which shows the normal image and calls upAction. showImage
 * keeps shown_ in step with the pixmap, so shownImage() reports what is on screen.
 */
#include "Tools/CATOriginalButton.h"

#include <QMouseEvent>
#include <QPixmap>

CATOriginalButton::CATOriginalButton(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
}

void CATOriginalButton::showImage(const QImage& image) {
    shown_ = image;
    // A null image clears the pixmap instead of being converted.
    setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
}

void CATOriginalButton::setImageNor(const QImage& image) {
    imageNor_ = image;
    showImage(image);
}

void CATOriginalButton::mousePressEvent(QMouseEvent* event) {
    // Only the primary button holds the button down.
    if (!isEnabled() || event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    mouseDown_ = true;
    showImage(imageDown_);
    if (downAction)
        downAction(this);
}

void CATOriginalButton::mouseReleaseEvent(QMouseEvent* event) {
    if (!isEnabled() || event->button() != Qt::LeftButton) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    release();
}

void CATOriginalButton::mouseMoveEvent(QMouseEvent* event) {
    // While held, Qt keeps the pointer grabbed and reports no leave: a move outside is the exit.
    if (mouseDown_ && !rect().contains(event->position().toPoint()))
        mouseExited();
    QLabel::mouseMoveEvent(event);
}

void CATOriginalButton::leaveEvent(QEvent* event) {
    mouseExited();
    QLabel::leaveEvent(event);
}

void CATOriginalButton::mouseExited() {
    // A leave with no press, or while disabled, changes nothing, so this path calls upAction only
    // after a down.
    if (!mouseDown_ || !isEnabled())
        return;
    release();
}

void CATOriginalButton::release() {
    mouseDown_ = false;
    showImage(imageNor_);
    if (upAction)
        upAction(this);
}
