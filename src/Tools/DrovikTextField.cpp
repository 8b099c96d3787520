#include "Tools/DrovikTextField.h"

#include <QEvent>
#include <QTimer>

DrovikTextField::DrovikTextField(QWidget* parent) : QLineEdit(parent) {}

void DrovikTextField::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() != QEvent::ReadOnlyChange)
        return;
    setFocusPolicy(isReadOnly() ? Qt::NoFocus : Qt::StrongFocus);
    // To the window, not to the next field in the tab chain, as Qt would on its own.
    if (isReadOnly() && window() && window()->focusWidget() == this)
        clearFocus();
}

void DrovikTextField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Tied to the field: a field that goes away first cancels it.
    QTimer::singleShot(selectAllDelayMs, this, [this] {
        if (window() && hasFocus())
            selectAll();
    });
}
