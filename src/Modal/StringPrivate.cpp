/*
 * Converts between QString and the engine's UTF-32 wchar_t strings and offers small time-text
 * helpers. Engine strings are encoded unit by unit into UTF-8 under a byte cap. The buffer form of
 * getWCharString reuses the std::wstring form and then truncates. stringWithTime,
 * isRightTimeString and getSeconds share the "hh:mm:ss" shape.
 */
#include "Modal/StringPrivate.h"

#include "Kest/Runtime/KestStrings.h"

#include <QByteArray>
#include <QStandardPaths>
#include <QStringList>

QString stringWithWCharString(const wchar_t* text) {
    if (!text)
        return QString();
    std::string utf8;
    std::string character;
    for (const wchar_t* p = text; *p != L'\0'; ++p) {
        // wchar_t is 32-bit and signed here: a negative unit is above U+10FFFF.
        character.clear();
        kest::appendUtf8(character, static_cast<char32_t>(static_cast<uint32_t>(*p)));
        // Each character is encoded on its own first so the cap check counts its whole length. For
        // example, at 2046 bytes a 2-byte character would reach 2048 and ends the loop, so no
        // character is split.
        if (utf8.size() + character.size() > size_t(kMaxEngineStringUtf8Bytes))
            break;
        utf8 += character;
    }
    return QString::fromStdString(utf8);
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
    // A length of 1 gives n = 0, so only the terminator is written. length - 1 cannot underflow
    // because lengths below 1 were rejected.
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
    // 3599.5 becomes 3600, giving "01:00:00". Hours above 99 print with more digits.
    const int64_t total = static_cast<int64_t>(seconds + 0.5);
    return QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(total / 3600),
                             static_cast<long long>((total % 3600) / 60),
                             static_cast<long long>(total % 60));
}

bool isRightTimeString(const QString& text) {
    if (text.size() != 8)
        return false;
    for (QChar c : text) {
        // The check below 0x80 keeps out non-ASCII digits that isDigit accepts.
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
