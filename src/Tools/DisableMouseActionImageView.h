#pragma once

#include <QLabel>

#include "Tools/MouseSwallowing.h"

// An image view that swallows mouse events. Main thread.
class DisableMouseActionImageView : public MouseSwallowing<QLabel> {
    Q_OBJECT
  public:
    explicit DisableMouseActionImageView(QWidget* parent = nullptr);
};
