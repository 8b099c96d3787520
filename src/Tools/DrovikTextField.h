#pragma once

#include <QLineEdit>

// A digit field of the time-entry control: shortly after it takes the focus it selects its
// whole text, so that typing replaces the value. Main thread.
class DrovikTextField : public QLineEdit {
    Q_OBJECT
  public:
    static constexpr int kSelectAllDelayMs = 200;

    explicit DrovikTextField(QWidget* parent = nullptr);

    // The delay of the select-all after taking the focus (tests shorten it).
    int selectAllDelayMs = kSelectAllDelayMs;

  protected:
    void focusInEvent(QFocusEvent* event) override;
};
