/*
 * Paints the newest picture from the hand-off onto black, either at its own size or scaled with
 * the aspect kept, centred. pictureRect() decides where the picture goes and paintEvent uses it.
 */
#include "Kest/Playback/KestPlayerViewWidget.h"

#include <QImage>
#include <QPainter>

namespace kest {

KestPlayerViewWidget::KestPlayerViewWidget(QWidget* parent) : QWidget(parent) {
    // paintEvent covers the whole widget with black first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("KestPlayerView"));
}

void KestPlayerViewWidget::setPicture(std::shared_ptr<const KestPicture> picture) {
    // The picture is kept while hidden, so a later setShowing(true) shows it at once.
    picture_ = std::move(picture);
    if (showing_)
        update();
}

void KestPlayerViewWidget::setShowing(bool showing, int mode) {
    showing_ = showing;
    mode_ = mode;
    update();
}

QRect KestPlayerViewWidget::pictureRect() const {
    if (!showing_ || !picture_ || picture_->isEmpty() || width() <= 0 || height() <= 0)
        return {};
    QSize size(picture_->width, picture_->height);
    if (mode_ == 1)
        size.scale(this->size(), Qt::KeepAspectRatio);
    if (size.isEmpty())
        return {};
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void KestPlayerViewWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QRect target = pictureRect();
    if (target.isEmpty())
        return;
    const KestPicture& p = *picture_;
    // The QImage wraps the picture's bytes without copying. picture_ keeps them alive while they
    // are drawn.
    const QImage image(p.pixels.data(), p.width, p.height, p.stride, QImage::Format_RGBA8888);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
}

}  // namespace kest
