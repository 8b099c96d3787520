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
    // The formatter judges an edit against the text and selection from before it: keep them
    // current after every change (an edit is validated before these signals report it).
    connect(this, &QLineEdit::textChanged, this, &PDNumberField::recordBeforeEdit);
    connect(this, &QLineEdit::selectionChanged, this, &PDNumberField::recordBeforeEdit);
    connect(this, &QLineEdit::cursorPositionChanged, this, &PDNumberField::recordBeforeEdit);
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
