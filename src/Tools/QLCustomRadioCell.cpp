#include "Tools/QLCustomRadioCell.h"

#include <QPainter>
#include <QStyleOptionButton>

#include "Tools/ControlArtwork.h"
#include "Tools/ImageStretchDrawing.h"

QLCustomRadioCell::QLCustomRadioCell(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setAutoExclusive(true);
    radioOnImage_ = ControlArtwork::image("custom_radio_on");
    radioOffImage_ = ControlArtwork::image("custom_radio_off");
}

QImage QLCustomRadioCell::dotImage() const {
    if (radioOnImage_.isNull() || radioOffImage_.isNull())
        return {};
    return isChecked() ? radioOnImage_ : radioOffImage_;
}

QSize QLCustomRadioCell::sizeHint() const {
    return QSize(20 + fontMetrics().horizontalAdvance(text()) + 4,
                 qMax(18, fontMetrics().height()));
}

void QLCustomRadioCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QImage dot = dotImage();
    if (!dot.isNull()) {
        const QSizeF s = imagePointSize(dot);
        painter.setOpacity(isEnabled() ? 1.0 : 0.6);
        painter.drawImage(QRectF(2, (height() - s.height()) / 2, s.width(), s.height()), dot);
        painter.setOpacity(1.0);
    } else {
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = QRect(2, (height() - 14) / 2, 14, 14);
        option.state |= isChecked() ? QStyle::State_On : QStyle::State_Off;
        style()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &option, &painter, this);
    }
    if (!text().isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(20, 0, width() - 20, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
}
