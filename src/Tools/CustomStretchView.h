#pragma once

#include <QImage>
#include <QWidget>

// A view that draws one image stretched over its bounds: three-part along y or x, or nine-part.
// Without an image it fills the dirty area red. Setting the image does not repaint: the owner
// asks for display. Main thread.
class CustomStretchView : public QWidget {
    Q_OBJECT
  public:
    enum class StretchType { VerticalThreePart = 0, HorizontalThreePart = 1, NinePart = 2 };

    explicit CustomStretchView(QWidget* parent = nullptr);

    StretchType drawType = StretchType::NinePart;

    QImage image() const { return image_; }
    void setImage(const QImage& image) { image_ = image; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage image_;
};
