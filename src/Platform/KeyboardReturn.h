#pragma once

#include <QPointer>
#include <QWidget>

// Where a window's keyboard was when a modal window or a sheet came up over it, so that it goes
// back there once that one has gone (ModalRunner, SheetHost). Qt hands a window that is activated
// without a focus widget, or with one that has since been hidden, to the first control of its tab
// chain, which may be a text field that then takes the window's keys (the frame steps); here the
// window takes the keyboard itself instead. Main thread.
class KeyboardReturn {
  public:
    KeyboardReturn() = default;
    // Notes `window`'s (its top-level window's) focus widget now; a null window notes nothing.
    explicit KeyboardReturn(QWidget* window);
    // The same for the active window.
    static KeyboardReturn ofActiveWindow();

    // Gives the noted window its focus widget back, or the window itself when there was none or
    // that widget can no longer take the keyboard (gone, hidden, disabled, out of the window).
    // A window that is not active takes it when it is activated next. Nothing when the window has
    // gone or is hidden.
    void giveBack() const;

  private:
    QPointer<QWidget> window_;
    QPointer<QWidget> focus_;
};
