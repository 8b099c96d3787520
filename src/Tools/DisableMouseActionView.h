#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

#include "Tools/MouseSwallowing.h"

// A view that swallows every mouse event and every key but the space bar, optionally filled
// with a colour. Main thread.
class DisableMouseActionView : public MouseSwallowing<QWidget> {
    Q_OBJECT
  public:
    explicit DisableMouseActionView(QWidget* parent = nullptr);

    std::optional<QColor> bkColor;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
