#include "ViewController/OVPlayViewCtrl/PlayActionButton.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QShortcutEvent>

#include "Tools/QLUsefulFunctions.h"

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
