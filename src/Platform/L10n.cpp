/*
 * Loads one JSON table on the first tr call into a global cache, which setLanguage drops. The
 * table comes from the first preferred language whose file opens. Non-string values are skipped,
 * and a file that opens but holds no JSON object gives an empty table.
 */
#include "Platform/L10n.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <optional>

#include "Platform/Bundle.h"

namespace {

QString g_language;
std::optional<QHash<QString, QString>> g_table;

QHash<QString, QString> loadTable() {
    QHash<QString, QString> table;
    for (const QString& lang : L10n::preferredLanguages()) {
        QFile file(Bundle::mainBundle().resourcePath() + "/l10n/" + lang + ".json");
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject obj = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            if (it.value().isString())
                table.insert(it.key(), it.value().toString());
        }
        // The search stops at the first file that opens, so with "de_DE.json" present "de.json" is
        // never read, not even for entries missing from it.
        break;
    }
    return table;
}

}  // namespace

namespace L10n {

QStringList preferredLanguages() {
    const QString name = g_language.isEmpty() ? QLocale::system().name() : g_language;
    QStringList langs{name};
    // Example: "de_DE" gives ["de_DE", "de"]; "C" or "de" gives only itself; sep > 0 ignores a
    // leading underscore.
    const qsizetype sep = name.indexOf('_');
    if (sep > 0)
        langs << name.left(sep);
    return langs;
}

void setLanguage(const QString& language) {
    g_language = language;
    g_table.reset();
}

QString tr(const QString& english) {
    if (!g_table)
        g_table = loadTable();
    const auto it = g_table->constFind(english);
    return it == g_table->cend() ? english : it.value();
}

QString trKey(const QString& key, const QString& english) {
    const QString text = tr(key);
    // tr returns the key itself when the table has no entry for it, and the English text is then
    // looked up; an entry whose text equals its key is treated as missing.
    return text == key ? tr(english) : text;
}

}  // namespace L10n
