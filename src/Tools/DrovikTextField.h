#pragma once

#include <QLineEdit>

// A digit field of the time-entry control: shortly after it takes the focus it selects its
// whole text, so that typing replaces the value. While read-only it takes no keyboard focus (a
// click or Tab passes it by, and a field turned read-only gives the keyboard back to the
// window), so that the window's keys, the frame steps among them, never end in a field that
// cannot be typed into. Main thread.
class DrovikTextField : public QLineEdit {
    Q_OBJECT
  public:
    static constexpr int kSelectAllDelayMs = 200;

    explicit DrovikTextField(QWidget* parent = nullptr);

    // The delay of the select-all after taking the focus (tests shorten it).
    int selectAllDelayMs = kSelectAllDelayMs;

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
};
