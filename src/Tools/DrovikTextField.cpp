#include "Tools/DrovikTextField.h"

#include <QTimer>

DrovikTextField::DrovikTextField(QWidget* parent) : QLineEdit(parent) {}

void DrovikTextField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Tied to the field: a field that goes away first cancels it.
    QTimer::singleShot(selectAllDelayMs, this, [this] {
        if (window() && hasFocus())
            selectAll();
    });
}
