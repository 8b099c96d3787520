/*
 * Draws a checkable button as an indicator image plus a title. stateImage picks the on or off
 * image from the checked state. paintEvent draws that image at its point size, dimmed to 0.6
 * opacity when disabled, or falls back to the style's primitive, and then draws the title after
 * the indicator zone.
 */
#include "Tools/StateImageButton.h"

#include <QPainter>
#include <QStyleOptionButton>

#include "Tools/ControlArtwork.h"
#include "Tools/ImageStretchDrawing.h"

StateImageButton::StateImageButton(QWidget* parent, const QString& onImageName,
                                   const QString& offImageName, QStyle::PrimitiveElement fallback)
    : PointerControl<QAbstractButton>(parent),
      onImage_(ControlArtwork::image(onImageName)),
      offImage_(ControlArtwork::image(offImageName)),
      fallback_(fallback) {
    setCheckable(true);
}

QImage StateImageButton::stateImage() const {
    // Both images are required: if either is null, neither is used, so the two states never mix an
    // image with the platform indicator.
    if (onImage_.isNull() || offImage_.isNull())
        return {};
    return isChecked() ? onImage_ : offImage_;
}

QSize StateImageButton::sizeHint() const {
    return QSize(kIndicatorZoneWidth + fontMetrics().horizontalAdvance(text()) + 4,
                 qMax(18, fontMetrics().height()));
}

void StateImageButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QImage image = stateImage();
    if (!image.isNull()) {
        const QSizeF s = imagePointSize(image);
        // The image sits 2 points from the left and is centred vertically; for example, a 14-high
        // image in a 20-high button starts at y 3.
        const QRectF target(2, (height() - s.height()) / 2, s.width(), s.height());
        painter.setOpacity(isEnabled() ? 1.0 : 0.6);
        painter.drawImage(target, image);
        painter.setOpacity(1.0);
    } else {
        QStyleOptionButton option;
        option.initFrom(this);
        // The fallback indicator is 14 by 14 in the same place. State_On or State_Off tells the
        // style which state to draw.
        option.rect = QRect(2, (height() - 14) / 2, 14, 14);
        option.state |= isChecked() ? QStyle::State_On : QStyle::State_Off;
        style()->drawPrimitive(fallback_, &option, &painter, this);
    }
    if (!text().isEmpty()) {
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::WindowText));
        painter.drawText(QRect(kIndicatorZoneWidth, 0, width() - kIndicatorZoneWidth, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
}
