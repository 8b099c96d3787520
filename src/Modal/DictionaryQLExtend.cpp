/*
 * Reads only the first entry of a key-ordered map, to compare two maps or to write that entry in
 * PHP's serialised form.
 */
#include "Modal/DictionaryQLExtend.h"

QString firstKey(const QVariantMap& dictionary) {
    return dictionary.isEmpty() ? QString() : dictionary.firstKey();
}

int compareToDictionary(const QVariantMap& dictionary, const QVariantMap& other) {
    if (dictionary.isEmpty())
        return 0;
    // An empty `other` gives a null key, so any non-empty receiver compares as 1.
    const int c = dictionary.firstKey().compare(firstKey(other));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QString getPHPFormatSerializeString(const QVariantMap& dictionary) {
    if (dictionary.isEmpty())
        return QString();
    auto item = [](const QString& text) {
        // The length counts UTF-16 units, so the key "ab" gives s:2:"ab";.
        return QString::asprintf("s:%lld:\"", static_cast<long long>(text.size())) + text +
               QStringLiteral("\";");
    };
    return item(dictionary.firstKey()) + item(dictionary.first().toString());
}
