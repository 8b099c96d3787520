#pragma once

#include <QString>
#include <QVariantMap>

// Small dictionary helpers offered beside the engine binding. The dictionary lists its keys in
// key order. No state; any thread.

// The first key; a null string for an empty dictionary.
QString firstKey(const QVariantMap& dictionary);
// The first keys compared: -1, 0 or 1 (0 when the receiver is empty).
int compareToDictionary(const QVariantMap& dictionary, const QVariantMap& other);
// s:<length>:"<key>";s:<length>:"<value>"; of the first key and its value (lengths in
// characters); the empty string for an empty dictionary.
QString getPHPFormatSerializeString(const QVariantMap& dictionary);
