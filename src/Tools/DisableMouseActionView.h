#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

// A view that swallows every mouse event and every key but the space bar, optionally filled
// with a colour. Main thread.
class DisableMouseActionView : public QWidget {
    Q_OBJECT
  public:
    explicit DisableMouseActionView(QWidget* parent = nullptr);

    std::optional<QColor> bkColor;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
