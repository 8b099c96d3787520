#pragma once

#include <QAbstractButton>
#include <QImage>

// A check box drawn from two images: the on image while checked, the off image otherwise. When
// either image is missing it draws the platform's own box. The box sits in the first 20 points,
// the title after it. Setting an image does not repaint. Main thread.
class QLCustomCheckboxCell : public QAbstractButton {
    Q_OBJECT
  public:
    // The width of the box's area, before the title.
    static constexpr int kBoxZoneWidth = 20;

    explicit QLCustomCheckboxCell(QWidget* parent = nullptr);

    QImage chkOnImage() const { return chkOnImage_; }
    void setChkOnImage(const QImage& image) { chkOnImage_ = image; }
    QImage chkOffImage() const { return chkOffImage_; }
    void setChkOffImage(const QImage& image) { chkOffImage_ = image; }

    // The image drawn for the current state; null means the platform's own box.
    QImage boxImage() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage chkOnImage_;
    QImage chkOffImage_;
};
