/*
 * Draws the current image, then the title centred over it, choosing the normal or alternate
 * version of each through showsAlternate. The drawing frames are y-up and are converted to Qt's
 * y-down rectangles using the button's height. Every setter repaints; setTitleFont and setImage
 * also call updateGeometry, because only the normal title font and the normal image feed sizeHint.
 * Both fonts start as the widget's own font.
 */
#include "Tools/ImageButton.h"

#include <QFontMetricsF>
#include <QPainter>

#include "Platform/YUpGeometry.h"
#include "Tools/ImageStretchDrawing.h"

ImageButton::ImageButton(QWidget* parent) : PointerControl<QAbstractButton>(parent) {
    titleFont_ = font();
    alternateTitleFont_ = font();
}

void ImageButton::setAlternateTitle(const QString& title) {
    alternateTitle_ = title;
    update();
}

void ImageButton::setTitleColor(const QColor& color) {
    titleColor_ = color;
    update();
}

void ImageButton::setAlternateTitleColor(const QColor& color) {
    alternateTitleColor_ = color;
    update();
}

void ImageButton::setTitleFont(const QFont& font) {
    titleFont_ = font;
    updateGeometry();
    update();
}

void ImageButton::setAlternateTitleFont(const QFont& font) {
    alternateTitleFont_ = font;
    update();
}

void ImageButton::setImage(const QImage& image) {
    image_ = image;
    updateGeometry();
    update();
}

void ImageButton::setAlternateImage(const QImage& image) {
    alternateImage_ = image;
    update();
}

bool ImageButton::showsAlternate() const {
    return isDown() || (isCheckable() && isChecked());
}

QString ImageButton::shownTitle() const {
    return showsAlternate() && !alternateTitle_.isEmpty() ? alternateTitle_ : text();
}

QColor ImageButton::shownTitleColor() const {
    return showsAlternate() && alternateTitleColor_.isValid() ? alternateTitleColor_ : titleColor_;
}

QFont ImageButton::shownTitleFont() const {
    return showsAlternate() ? alternateTitleFont_ : titleFont_;
}

QImage ImageButton::shownImage() const {
    return showsAlternate() && !alternateImage_.isNull() ? alternateImage_ : image_;
}

// Uses the normal image and font only. Example: a 15×10 image and a 30×14 title give max(15, 46)
// by max(10, 20), that is 46×20.
QSize ImageButton::sizeHint() const {
    const QSizeF imageSize = imagePointSize(image_);
    const QSizeF textSize = QFontMetricsF(titleFont_).size(Qt::TextSingleLine, text());
    return QSize(qCeil(qMax(imageSize.width(), textSize.width() + 16)),
                 qCeil(qMax(imageSize.height(), textSize.height() + 6)));
}

QColor ImageButton::titleColorForDrawing() const {
    QColor c = shownTitleColor();
    // Example: an opaque colour drops to alpha 0.5 while disabled, matching the 0.5 opacity
    // drawImage uses for the image.
    if (!isEnabled())
        c.setAlphaF(c.alphaF() * 0.5);
    return c;
}

void ImageButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF frame(0, 0, width(), height());
    const QImage image = shownImage();
    if (!image.isNull())
        drawImage(painter, image, frame);
    const QString title = shownTitle();
    if (!title.isEmpty())
        drawTitle(painter, title, frame);
}

void ImageButton::drawImage(QPainter& painter, const QImage& image, const QRectF& frame) {
    QSizeF size = imagePointSize(image);
    // Only larger images shrink: a 30×20 image in a 15×10 button becomes 15×10, while smaller
    // images keep their own size and are centred.
    if (size.width() > frame.width() || size.height() > frame.height())
        size.scale(frame.size(), Qt::KeepAspectRatio);
    const QRectF target(frame.x() + (frame.width() - size.width()) / 2,
                        frame.y() + (frame.height() - size.height()) / 2, size.width(),
                        size.height());
    drawImagePiece(painter, height(), image, QRectF(QPointF(0, 0), imagePointSize(image)), target,
                   isEnabled() ? 1.0 : 0.5);
}

QRectF ImageButton::drawTitle(QPainter& painter, const QString& title, const QRectF& frame) {
    // save and restore keep the font and pen from spilling into later drawing; the drawn rectangle
    // is converted back to y-up for the caller.
    painter.save();
    painter.setFont(shownTitleFont());
    painter.setPen(titleColorForDrawing());
    const QRectF qtFrame = YUpGeometry::toQt(frame, height());
    QRectF drawn;
    painter.drawText(qtFrame, Qt::AlignCenter | Qt::TextSingleLine, title, &drawn);
    painter.restore();
    return YUpGeometry::fromQt(drawn, height());
}
