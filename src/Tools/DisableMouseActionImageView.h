#pragma once

#include <QLabel>

// An image view that swallows mouse events. Main thread.
class DisableMouseActionImageView : public QLabel {
    Q_OBJECT
  public:
    explicit DisableMouseActionImageView(QWidget* parent = nullptr);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
