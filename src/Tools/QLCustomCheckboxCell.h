#pragma once

#include "Tools/StateImageButton.h"

// A check box drawn from two images: the on image while checked, the off image otherwise. When
// either image is missing it draws the platform's own box. The box sits in the first 20 points,
// the title after it. Setting an image does not repaint. Main thread.
class QLCustomCheckboxCell : public StateImageButton {
    Q_OBJECT
  public:
    // The width of the box's area, before the title.
    static constexpr int kBoxZoneWidth = kIndicatorZoneWidth;

    explicit QLCustomCheckboxCell(QWidget* parent = nullptr);

    QImage chkOnImage() const { return onImage(); }
    void setChkOnImage(const QImage& image) { setOnImage(image); }
    QImage chkOffImage() const { return offImage(); }
    void setChkOffImage(const QImage& image) { setOffImage(image); }

    // The image drawn for the current state; null means the platform's own box.
    QImage boxImage() const { return stateImage(); }
};
