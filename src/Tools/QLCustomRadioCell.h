#pragma once

#include <QAbstractButton>
#include <QImage>

// A radio button drawn from two images (on while checked, off otherwise); the platform's own
// dot when either image is missing. Setting an image does not repaint. Main thread.
class QLCustomRadioCell : public QAbstractButton {
    Q_OBJECT
  public:
    explicit QLCustomRadioCell(QWidget* parent = nullptr);

    QImage radioOnImage() const { return radioOnImage_; }
    void setRadioOnImage(const QImage& image) { radioOnImage_ = image; }
    QImage radioOffImage() const { return radioOffImage_; }
    void setRadioOffImage(const QImage& image) { radioOffImage_ = image; }

    // The image drawn for the current state; null means the platform's own dot.
    QImage dotImage() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage radioOnImage_;
    QImage radioOffImage_;
};
