#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QStyle>

#include "Tools/PointerControl.h"

// The common ground of the image-drawn check box and radio button: a checkable button drawn from
// two images, the on image while checked and the off image otherwise. When either image is
// missing it draws the platform's own indicator. The indicator sits in the first
// kIndicatorZoneWidth points, the title after it. Setting an image does not repaint. Main thread.
class StateImageButton : public PointerControl<QAbstractButton> {
    Q_OBJECT
  public:
    // The width of the indicator's area, before the title.
    static constexpr int kIndicatorZoneWidth = 20;

    QSize sizeHint() const override;

  protected:
    // Loads both images by name; `fallback` is the platform indicator drawn without them.
    StateImageButton(QWidget* parent, const QString& onImageName, const QString& offImageName,
                     QStyle::PrimitiveElement fallback);

    QImage onImage() const { return onImage_; }
    void setOnImage(const QImage& image) { onImage_ = image; }
    QImage offImage() const { return offImage_; }
    void setOffImage(const QImage& image) { offImage_ = image; }

    // The image drawn for the current state; null means the platform's own indicator.
    QImage stateImage() const;

    void paintEvent(QPaintEvent* event) override;

  private:
    QImage onImage_;
    QImage offImage_;
    QStyle::PrimitiveElement fallback_;
};
