#include "Tools/QLCustomCheckboxCell.h"

#include <QPainter>
#include <QStyleOptionButton>

#include "Tools/ControlArtwork.h"
#include "Tools/ImageStretchDrawing.h"

QLCustomCheckboxCell::QLCustomCheckboxCell(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    chkOnImage_ = ControlArtwork::image("custom_chk_on");
    chkOffImage_ = ControlArtwork::image("custom_chk_off");
}

QImage QLCustomCheckboxCell::boxImage() const {
    if (chkOnImage_.isNull() || chkOffImage_.isNull())
        return {};
    return isChecked() ? chkOnImage_ : chkOffImage_;
}

QSize QLCustomCheckboxCell::sizeHint() const {
    return QSize(kBoxZoneWidth + fontMetrics().horizontalAdvance(text()) + 4,
                 qMax(18, fontMetrics().height()));
}

void QLCustomCheckboxCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QImage box = boxImage();
    if (!box.isNull()) {
        const QSizeF s = imagePointSize(box);
        const QRectF target(2, (height() - s.height()) / 2, s.width(), s.height());
        painter.setOpacity(isEnabled() ? 1.0 : 0.6);
        painter.drawImage(target, box);
        painter.setOpacity(1.0);
    } else {
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = QRect(2, (height() - 14) / 2, 14, 14);
        option.state |= isChecked() ? QStyle::State_On : QStyle::State_Off;
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, this);
    }
    if (!text().isEmpty()) {
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::WindowText));
        painter.drawText(QRect(kBoxZoneWidth, 0, width() - kBoxZoneWidth, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
}
