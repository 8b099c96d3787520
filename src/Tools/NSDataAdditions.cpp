/*
 * Converts between bytes and standard base64 text and compares the leading or trailing bytes of
 * data. Decoding gathers four six-bit values per group into three bytes, with "=" ending it early.
 * Encoding reads three bytes at a time and pads the last group.
 */
#include "Tools/NSDataAdditions.h"

#include <cstring>

namespace NSDataAdditions {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps an alphabet character to its six-bit value (A to Z give 0 to 25, a to z give 26 to 51,
// digits give 52 to 61); -1 makes the decoder skip the character, so line feeds and spaces are
// passed over.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

QByteArray dataWithBase64EncodedString(const std::optional<QString>& string) {
    if (!string)
        return {};
    for (QChar c : *string)
        if (c.unicode() > 127)
            return {};
    const QByteArray ascii = string->toLatin1();
    QByteArray out;
    int group[4];
    int n = 0;
    for (char c : ascii) {
        if (c == '=') {
            // With n at 1, group[1] is not yet set, so only group[0]'s bits are used. For example,
            // n 2 with values 16 and 16 gives (16<<2)|(16>>4) = 65.
            if (n == 1 || n == 2) {
                out.append(char((group[0] << 2) | (n == 2 ? group[1] >> 4 : 0)));
            } else if (n == 3) {
                out.append(char((group[0] << 2) | (group[1] >> 4)));
                out.append(char(((group[1] & 0x0F) << 4) | (group[2] >> 2)));
            }
            return out;
        }
        const int v = sextet(c);
        if (v < 0)
            continue;
        group[n++] = v;
        if (n == 4) {
            // The 24 bits of four values become three bytes, split as 6+2, 4+4 and 2+6 bits.
            out.append(char((group[0] << 2) | (group[1] >> 4)));
            out.append(char(((group[1] & 0x0F) << 4) | (group[2] >> 2)));
            out.append(char(((group[2] & 0x03) << 6) | group[3]));
            n = 0;
        }
    }
    return out;
}

QByteArray base64EncodingWithLineLength(const QByteArray& data, qsizetype lineLength) {
    QByteArray out;
    qsizetype line = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    // A missing b1 or b2 is read as 0 so the shared bit arithmetic still works, and the "="
    // choices below replace the characters it would spoil; one byte left gives two characters and
    // "==".
    for (qsizetype i = 0; i < data.size(); i += 3) {
        const qsizetype left = data.size() - i;
        const unsigned b0 = bytes[i];
        const unsigned b1 = left > 1 ? bytes[i + 1] : 0;
        const unsigned b2 = left > 2 ? bytes[i + 2] : 0;
        out.append(kAlphabet[b0 >> 2]);
        out.append(kAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)]);
        out.append(left > 1 ? kAlphabet[((b1 & 0x0F) << 2) | (b2 >> 6)] : '=');
        out.append(left > 2 ? kAlphabet[b2 & 0x3F] : '=');
        // line counts characters since the last feed; with a length of 10 the feed comes after 12
        // characters, since groups are never split.
        if (lineLength > 0) {
            line += 4;
            if (line >= lineLength) {
                out.append('\n');
                line = 0;
            }
        }
    }
    return out;
}

// memcmp runs only once data holds at least length bytes, so it never reads past the end of data.
bool hasPrefixBytes(const QByteArray& data, const char* bytes, qsizetype length) {
    if (!bytes || length <= 0 || data.size() < length)
        return false;
    return std::memcmp(data.constData(), bytes, size_t(length)) == 0;
}

bool hasSuffixBytes(const QByteArray& data, const char* bytes, qsizetype length) {
    if (!bytes || length <= 0 || data.size() < length)
        return false;
    return std::memcmp(data.constData() + data.size() - length, bytes, size_t(length)) == 0;
}

}  // namespace NSDataAdditions
