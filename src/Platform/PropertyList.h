#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

// Property lists (XML or binary) as QVariant trees: dictionary <-> QVariantMap, array <->
// QVariantList, string <-> QString, integer <-> qint64, real <-> double, boolean <-> bool,
// data <-> QByteArray, date <-> QDateTime (UTC). Keyed-archive UIDs are not read here.
namespace PropertyList {

enum class Format { Xml, Binary };

// Any thread. Nothing for data that is not a property list.
std::optional<QVariant> fromData(const QByteArray& data);
std::optional<QVariant> readFile(const QString& path);

// Any thread. Empty for a value that has no property-list form.
QByteArray toData(const QVariant& value, Format format);
// Any thread. Writes under a temporary name and renames, so the file is old or new, never half.
bool writeFile(const QString& path, const QVariant& value, Format format = Format::Xml);

}  // namespace PropertyList
