#pragma once

#include <QComboBox>
#include <QImage>

#include "Tools/PointerControl.h"

// A pop-up button whose face is drawn from "popupbutton_nor" ("popupbutton_down" while its menu
// is open) stretched three-part, with an optional leading image and the current title. The
// control is flipped like the platform's: the geometry below is y-down. Main thread.
class QLCustomPopupButton : public PointerControl<QComboBox> {
    Q_OBJECT
  public:
    explicit QLCustomPopupButton(QWidget* parent = nullptr);

    QImage image() const { return image_; }
    void setImage(const QImage& image);
    bool isHighlighted() const;

    // Where the title starts: 10 without an image, the image's width + 16 with one.
    static double titleX(double imageWidth, bool hasImage);
    // The title's rectangle in a button W x H, for a title `titleHeight` tall.
    static QRectF titleRect(const QSizeF& bounds, double titleHeight, double imageWidth,
                            bool hasImage);
    // The leading image's rectangle (x 10, centred vertically).
    static QRectF imageRect(const QSizeF& bounds, const QSizeF& imageSize);
    // The least width at which every item's title shows whole in the title's rectangle.
    int widthForTitles() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage image_;
};
