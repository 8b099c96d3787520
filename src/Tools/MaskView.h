#pragma once

#include <QColor>
#include <QWidget>

// A translucent cover that tints what lies under it and swallows clicks. Main thread.
class MaskView : public QWidget {
    Q_OBJECT
  public:
    static inline const QColor kMaskColor{212, 208, 219, 102};  // alpha 0.4

    explicit MaskView(QWidget* parent = nullptr);

    QColor color() const { return color_; }
    // Replaced by kMaskColor at every draw.
    void setColor(const QColor& color) { color_ = color; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    QColor color_;
};
