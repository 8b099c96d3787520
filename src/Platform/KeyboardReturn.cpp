/*
 * Records a top-level window and its focus widget in QPointers at construction. giveBack checks
 * both again, since either may have been destroyed, hidden or disabled in the meantime.
 */
#include "Platform/KeyboardReturn.h"

#include <QApplication>

KeyboardReturn::KeyboardReturn(QWidget* window) {
    if (!window)
        return;
    window_ = window->window();
    focus_ = window_->focusWidget();
}

KeyboardReturn KeyboardReturn::ofActiveWindow() {
    return KeyboardReturn(QApplication::activeWindow());
}

void KeyboardReturn::giveBack() const {
    if (!window_ || !window_->isVisible())
        return;
    QWidget* target = window_.data();
    // The window() test rejects a widget that has since been moved into another window.
    if (focus_ && focus_ != target && focus_->window() == target && focus_->isVisible() &&
        focus_->isEnabled() && focus_->focusPolicy() != Qt::NoFocus)
        target = focus_.data();
    // Already there: no focus events for nothing.
    if (window_->focusWidget() != target)
        target->setFocus(Qt::OtherFocusReason);
}
