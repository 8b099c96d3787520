#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Base64 (standard alphabet, "=" padding) and byte-prefix tests on byte arrays. Pure; any
// thread.
namespace NSDataAdditions {

// Decodes; never fails. No text, or text that is not pure ASCII: empty. Characters outside the
// alphabet are skipped; the first "=" ends decoding (a group cut short yields one byte after one
// or two characters, two after three); an unfinished last group without "=" is dropped.
QByteArray dataWithBase64EncodedString(const std::optional<QString>& string);
// Encodes in groups of four; with a line length above 0 a line feed follows each group with
// which the line reaches or passes that length (the last group included).
QByteArray base64EncodingWithLineLength(const QByteArray& data, qsizetype lineLength);
inline QByteArray base64Encoding(const QByteArray& data) {
    return base64EncodingWithLineLength(data, 0);
}
// Whether the data starts (ends) with `length` bytes equal to `bytes`; false for no bytes, a
// length of 0 or data shorter than the length.
bool hasPrefixBytes(const QByteArray& data, const char* bytes, qsizetype length);
bool hasSuffixBytes(const QByteArray& data, const char* bytes, qsizetype length);

}  // namespace NSDataAdditions
