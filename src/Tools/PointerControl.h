#pragma once

#include <QAbstractSlider>
#include <QWheelEvent>
#include <QWidget>
#include <type_traits>

// Lays over a control class so that it behaves as the desktop controls the windows were designed
// with: a click gives it no keyboard focus (the focus stays where it was, so a text field being
// typed into keeps its typing and Space or the arrows never reach a control clicked before), and
// the wheel is not its own: it passes on to the view beneath, so a scroll area scrolls over it
// instead of changing its value. Text fields are not built on it, and a control that is meant to
// be keyboard-driven sets its own focus policy after construction. Main thread.
template <class Base>
class PointerControl : public Base {
  public:
    explicit PointerControl(QWidget* parent = nullptr) : Base(parent) { clickGivesNoFocus(); }
    PointerControl(Qt::Orientation orientation,
                   QWidget* parent) requires std::is_base_of_v<QAbstractSlider, Base>
        : Base(orientation, parent) {
        clickGivesNoFocus();
    }

  protected:
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }

  private:
    void clickGivesNoFocus() { this->setFocusPolicy(Qt::NoFocus); }
};
