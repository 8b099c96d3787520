/*
 * Wraps stringIsNumber as a QValidator; validate accepts or rejects each text outright, never
 * answering Intermediate or editing it.
 */
#include "Tools/QLNumberFormatter.h"

QLNumberFormatter::QLNumberFormatter(QObject* parent) : QValidator(parent) {}

bool QLNumberFormatter::stringIsNumber(const QString& s) {
    if (s.isEmpty())
        return true;
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    const qsizetype digitsStart = i;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9')
        ++i;
    // Example: "", "42" and " -7" pass; "-", "4 2" and "12 " fail, for lacking digits or stopping
    // short of the end.
    return i > digitsStart && i == s.size();
}

bool QLNumberFormatter::getObjectValue(QVariant* object, const QString& string) const {
    if (object)
        *object = string;
    return true;
}

QValidator::State QLNumberFormatter::validate(QString& input, int&) const {
    return stringIsNumber(input) ? Acceptable : Invalid;
}
