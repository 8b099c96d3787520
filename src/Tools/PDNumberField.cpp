#include "Tools/PDNumberField.h"

#include <QDebug>

#include "Tools/PDNumberFormatter.h"

PDNumberField::PDNumberField(QWidget* parent) : QLineEdit(parent) {
    setup();
}

void PDNumberField::setup() {
    formatter_ = new PDNumberFormatter(this);
    QLineEdit::setValidator(formatter_);
    setInputMethodHints(Qt::ImhLatinOnly);
}

uint64_t PDNumberField::max() const {
    return formatter_->max;
}
void PDNumberField::setMax(uint64_t max) {
    formatter_->max = max;
}
unsigned PDNumberField::numberStyleForShow() const {
    return formatter_->numberStyle;
}
void PDNumberField::setNumberStyleForShow(unsigned style) {
    formatter_->numberStyle = style;
}

void PDNumberField::setValidator(const QValidator*) {
    qInfo() << "Can't change formatter";
}

void PDNumberField::recordBeforeEdit() {
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    formatter_->recordBeforeEdit(text(), start, int(selectedText().size()));
}

void PDNumberField::keyPressEvent(QKeyEvent* event) {
    recordBeforeEdit();
    QLineEdit::keyPressEvent(event);
}

void PDNumberField::inputMethodEvent(QInputMethodEvent* event) {
    recordBeforeEdit();
    QLineEdit::inputMethodEvent(event);
}

void PDNumberField::dropEvent(QDropEvent* event) {
    recordBeforeEdit();
    QLineEdit::dropEvent(event);
}
