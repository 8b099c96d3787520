#pragma once

#include "Tools/StateImageButton.h"

// A radio button drawn from two images (on while checked, off otherwise); the platform's own
// dot when either image is missing. Setting an image does not repaint. Main thread.
class QLCustomRadioCell : public StateImageButton {
    Q_OBJECT
  public:
    explicit QLCustomRadioCell(QWidget* parent = nullptr);

    QImage radioOnImage() const { return onImage(); }
    void setRadioOnImage(const QImage& image) { setOnImage(image); }
    QImage radioOffImage() const { return offImage(); }
    void setRadioOffImage(const QImage& image) { setOffImage(image); }

    // The image drawn for the current state; null means the platform's own dot.
    QImage dotImage() const { return stateImage(); }
};
