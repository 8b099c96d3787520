#pragma once

#include <QString>
#include <QStringList>

// Visible texts, looked up by their English text in Resources/l10n/<language>.json of the main
// bundle. A missing table or entry gives the English text itself.
namespace L10n {

// Main thread (tables load on first use).
QString tr(const QString& english);
inline QString tr(const char* english) {
    return tr(QString::fromUtf8(english));
}

// A text looked up by its key (not by its English): the table's entry for `key`; without one,
// tr(english). Main thread.
QString trKey(const QString& key, const QString& english);

// The languages tried, most preferred first ("de_DE", "de"), from the system locale unless set.
QStringList preferredLanguages();
// Tests and start-up: choose the language ("" returns to the system's); reloads the table.
void setLanguage(const QString& language);

}  // namespace L10n
