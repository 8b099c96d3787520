#pragma once

#include <QComboBox>
#include <QImage>

#include "Tools/PointerControl.h"

// A combo box with an optional image drawn over it, covering all but its last 4 points.
// Main thread.
class QLCustomComboBoxCell : public PointerControl<QComboBox> {
    Q_OBJECT
  public:
    explicit QLCustomComboBoxCell(QWidget* parent = nullptr);

    QImage image() const { return image_; }
    void setImage(const QImage& image) { image_ = image; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage image_;
};
