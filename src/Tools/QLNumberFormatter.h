#pragma once

#include <QValidator>
#include <QVariant>

// The formatter of the time-entry fields: the text is the value, and typing admits only the
// empty text or one whole number (leading white space and a sign allowed). Main thread.
class QLNumberFormatter : public QValidator {
    Q_OBJECT
  public:
    explicit QLNumberFormatter(QObject* parent = nullptr);

    // True for the empty text, or white space, an optional sign and digits to the end.
    static bool stringIsNumber(const QString& string);

    // The value's text; the text as the value (always succeeds).
    QString stringForObjectValue(const QVariant& object) const { return object.toString(); }
    bool getObjectValue(QVariant* object, const QString& string) const;
    // The partial-text check of typing; never changes the proposed text.
    bool isPartialStringValid(const QString& partial) const { return stringIsNumber(partial); }

    State validate(QString& input, int& pos) const override;
};
