#pragma once

#include "Tools/ImageButton.h"

class QWidget;

// The frame-step buttons. Their key equivalents are not theirs while a text field of the window
// is being edited: the key then goes to the field, and no frame is stepped. Main thread.
class PlayActionButton : public ImageButton {
    Q_OBJECT
  public:
    explicit PlayActionButton(QWidget* parent = nullptr) : ImageButton(parent) {}

  protected:
    bool event(QEvent* event) override;
};
