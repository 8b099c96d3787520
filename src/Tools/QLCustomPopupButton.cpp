/*
 * Paints a combo box as a pop-up button. After the standard painting it lays over it the face
 * artwork stretched three-part to the full size, the optional leading image and the current text.
 * The static helpers place the image and the title from fixed insets, and widthForTitles gives a
 * width at which the widest item fits the title rectangle.
 */
#include "Tools/QLCustomPopupButton.h"

#include <QAbstractItemView>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Tools/ControlArtwork.h"
#include "Tools/ImageStretchDrawing.h"

namespace {
constexpr double kInset = 10;
constexpr double kImageGap = 6;
constexpr double kTitleWidthLess = 30;
}  // namespace

QLCustomPopupButton::QLCustomPopupButton(QWidget* parent) : PointerControl<QComboBox>(parent) {}

void QLCustomPopupButton::setImage(const QImage& image) {
    image_ = image;
    update();
}

bool QLCustomPopupButton::isHighlighted() const {
    // The face switches to the pressed artwork while the item list's view is shown.
    return view() && view()->isVisible();
}

double QLCustomPopupButton::titleX(double imageWidth, bool hasImage) {
    return hasImage ? kInset + imageWidth + kImageGap : kInset;
}

QRectF QLCustomPopupButton::titleRect(const QSizeF& b, double th, double imageWidth,
                                      bool hasImage) {
    // For a 120x22 button, a title 16 tall and an image 12 wide, this gives x 28, y 3 and width
    // 90.
    return QRectF(titleX(imageWidth, hasImage), (b.height() - th) / 2, b.width() - kTitleWidthLess,
                  b.height());
}

QRectF QLCustomPopupButton::imageRect(const QSizeF& b, const QSizeF& s) {
    return QRectF(kInset, (b.height() - s.height()) / 2, s.width(), s.height());
}

int QLCustomPopupButton::widthForTitles() const {
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
    // Adds back the 30 points by which the title rectangle is narrower than the button.
    return widest + int(std::ceil(kTitleWidthLess));
}

void QLCustomPopupButton::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    QPainter painter(this);
    const QSizeF bounds = size();
    const QImage face =
        ControlArtwork::image(isHighlighted() ? "popupbutton_down" : "popupbutton_nor");
    if (!face.isNull()) {
        if (auto stretched = stretchableImageForThreePart(face, bounds, true, 1.0))
            painter.drawImage(QPointF(0, 0), *stretched);
    }
    const QSizeF imageSize = imagePointSize(image_);
    if (!image_.isNull())
        painter.drawImage(imageRect(bounds, imageSize), image_);
    const double th = fontMetrics().height();
    const QRectF title = titleRect(bounds, th, imageSize.width(), !image_.isNull());
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(title, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, currentText());
}
