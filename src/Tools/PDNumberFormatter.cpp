/*
 * Judges each edit against the text and selection recorded before it. An edit that does not
 * lengthen the text passes. Otherwise the inserted characters must all be digits and the whole
 * text must parse to a number no greater than max. validate feeds the recorded state to that
 * check.
 */
#include "Tools/PDNumberFormatter.h"

PDNumberFormatter::PDNumberFormatter(QObject* parent) : QValidator(parent) {}

bool PDNumberFormatter::isPartialStringValid(const QString& proposed, int cursor,
                                             const QString& original, int selStart,
                                             int selLength) const {
    (void)selLength;
    if (proposed.size() <= original.size())
        return true;
    // The inserted run lies between the old selection start and the new cursor; typing 7 at the
    // end of "12" gives from 2 and to 3, so only the 7 is checked.
    const int from = qBound(0, selStart, int(proposed.size()));
    const int to = qBound(from, cursor, int(proposed.size()));
    for (int i = from; i < to; ++i)
        if (!proposed[i].isDigit())
            return false;
    bool ok = false;
    uint64_t value = proposed.toULongLong(&ok);
    if (!ok) {
        const qlonglong signedValue = proposed.toLongLong(&ok);
        value = uint64_t(signedValue);
    }
    return ok && value <= max;
}

void PDNumberFormatter::recordBeforeEdit(const QString& text, int selectionStart,
                                         int selectionLength) {
    before_ = text;
    beforeSelectionStart_ = selectionStart;
    beforeSelectionLength_ = selectionLength;
}

QValidator::State PDNumberFormatter::validate(QString& input, int& pos) const {
    return isPartialStringValid(input, pos, before_, beforeSelectionStart_, beforeSelectionLength_)
               ? Acceptable
               : Invalid;
}
