#include "ViewController/OVPlayViewCtrl/PlayActionButton.h"

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcutEvent>
#include <QTextEdit>

bool PlayActionButton::isEditingText(const QWidget* focus) {
    if (!focus)
        return false;
    if (auto* line = qobject_cast<const QLineEdit*>(focus))
        return !line->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(focus))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(focus))
        return !plain->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(focus) != nullptr;
}

bool PlayActionButton::event(QEvent* event) {
    if (event->type() == QEvent::Shortcut) {
        QWidget* focus = window() ? window()->focusWidget() : nullptr;
        if (isEditingText(focus)) {
            // Not handled here: the key goes on to the field being edited.
            const QKeySequence key = static_cast<QShortcutEvent*>(event)->key();
            if (!key.isEmpty()) {
                const QKeyCombination combo = key[0];
                QKeyEvent press(QEvent::KeyPress, combo.key(), combo.keyboardModifiers());
                QCoreApplication::sendEvent(focus, &press);
            }
            return true;
        }
        // Stepped at once, as a click (the base would click after its press animation).
        if (isEnabled())
            click();
        return true;
    }
    return ImageButton::event(event);
}
