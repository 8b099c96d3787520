#pragma once

#include <QPointF>
#include <QSizeF>
#include <QWidget>

// The knob of a VekSilderView, a child of its slider. Its frame is held in doubles (y-up within
// the slider, like the slider's own geometry) so that positions read back exactly; the widget is
// placed at the nearest whole point. Every change of the origin is reported synchronously with
// frameOriginChanged, which the slider reads back into its value. While enabled the knob can be
// dragged horizontally within its slider. Main thread.
class VekKnob : public QWidget {
    Q_OBJECT
  public:
    explicit VekKnob(const QRectF& frame, QWidget* parent = nullptr);

    bool isEnable() const { return _isEnable; }
    // Stores the flag and redraws (normal or disabled image).
    void setIsEnable(bool isEnable);

    QPointF frameOrigin() const { return origin_; }
    // Moves the knob (y-up in the slider) and reports the move, also when it did not change.
    void setFrameOrigin(const QPointF& origin);
    QSizeF frameSize() const { return size_; }
    QRectF frame() const { return QRectF(origin_, size_); }

    // The image the knob draws now: "slider-knob-normal" or "slider-knob-disable".
    QString imageName() const;

  signals:
    void frameOriginChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void place();

    bool _isEnable = true;
    QPointF origin_;
    QSizeF size_;
    // Drag tracking: the knob's origin and the pointer's screen x at the press.
    bool tracking_ = false;
    QPointF trackOrigin_;
    double trackScreenX_ = 0;
};
