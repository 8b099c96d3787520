#include "Modal/StringPrivate.h"

#include <QByteArray>
#include <QStandardPaths>
#include <QStringList>

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kMaxCodePoint = 0x10FFFF;

bool isSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// UTF-8 bytes of one code point into `out`; answers their number.
int encodeUtf8(char32_t c, char out[4]) {
    if (c > kMaxCodePoint || isSurrogate(c))
        c = kReplacementCharacter;
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

}  // namespace

QString stringWithWCharString(const wchar_t* text) {
    if (!text)
        return QString();
    QByteArray utf8;
    char bytes[4];
    for (const wchar_t* p = text; *p != L'\0'; ++p) {
        // wchar_t is 32-bit and signed here: a negative unit is above U+10FFFF.
        const char32_t unit = static_cast<char32_t>(static_cast<uint32_t>(*p));
        const int n = encodeUtf8(unit, bytes);
        if (utf8.size() + n > kMaxEngineStringUtf8Bytes)
            break;
        utf8.append(bytes, n);
    }
    return QString::fromUtf8(utf8);
}

std::wstring getWCharString(const QString& text) {
    std::wstring out;
    const std::u32string ucs4 = text.toStdU32String();
    out.reserve(ucs4.size());
    for (char32_t c : ucs4)
        out.push_back(static_cast<wchar_t>(c));
    return out;
}

bool getWCharString(const QString& text, wchar_t* buffer, int length) {
    if (!buffer || length < 1)
        return false;
    const std::wstring wide = getWCharString(text);
    const size_t n = std::min(wide.size(), static_cast<size_t>(length - 1));
    wide.copy(buffer, n);
    buffer[n] = L'\0';
    return true;
}

QString toBase64String(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toBase64());
}

QString moviePath() {
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
}

QString stringWithTime(double seconds) {
    const int64_t total = static_cast<int64_t>(seconds + 0.5);
    return QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(total / 3600),
                             static_cast<long long>((total % 3600) / 60),
                             static_cast<long long>(total % 60));
}

bool isRightTimeString(const QString& text) {
    if (text.size() != 8)
        return false;
    for (QChar c : text) {
        if (!(c.isDigit() && c.unicode() < 0x80) && c != QLatin1Char(':'))
            return false;
    }
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return false;
    const int hours = parts[0].toInt();
    const int minutes = parts[1].toInt();
    const int secs = parts[2].toInt();
    return hours >= 0 && minutes >= 0 && minutes <= 59 && secs >= 0 && secs <= 59;
}

int64_t getSeconds(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return 0;
    return parts[0].toLongLong() * 3600 + parts[1].toLongLong() * 60 + parts[2].toLongLong();
}
