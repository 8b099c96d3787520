#pragma once

#include <QEnterEvent>
#include <QMouseEvent>

// Lays over a widget class so that every press, release, double click and move is accepted
// and stops here instead of reaching what lies beneath; entering and leaving do nothing.
// Main thread.
template <class Base>
class MouseSwallowing : public Base {
  public:
    using Base::Base;

  protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
    void enterEvent(QEnterEvent*) override {}
    void leaveEvent(QEvent*) override {}
};
