/*
 * Converts between wide strings of code points and UTF-8, encoding each code point as one to four
 * bytes and decoding with strict checks. Every invalid unit or malformed byte sequence becomes
 * U+FFFD.
 */
#include "Kest/Runtime/KestStrings.h"

#include <cstdint>

namespace kest {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Refuses the surrogate range and anything above U+10FFFF.
bool validCodePoint(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

}  // namespace

void appendUtf8(std::string& out, char32_t c) {
    if (!validCodePoint(c))
        c = kReplacement;
    // The byte count follows the code point's size. U+00E9 becomes 0xC0 | 3 = 0xC3, then 0x80 |
    // 0x29 = 0xA9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string toUtf8(const wchar_t* text) {
    std::string out;
    if (!text)
        return out;
    for (const wchar_t* p = text; *p; ++p)
        appendUtf8(out, static_cast<char32_t>(static_cast<uint32_t>(*p)));
    return out;
}

std::wstring fromUtf8(const std::string& text) {
    std::wstring out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char b = s[i];
        // Lead-byte classes are 0xxxxxxx, 110xxxxx, 1110xxxx and 11110xxx; a continuation byte or
        // 0xF8 and above gives -1.
        int extra = b < 0x80           ? 0
                    : (b >> 5) == 0x6  ? 1
                    : (b >> 4) == 0xE  ? 2
                    : (b >> 3) == 0x1E ? 3
                                       : -1;
        // A lead byte whose sequence would run past the end is replaced, and only that byte is
        // consumed.
        if (extra < 0 || i + extra >= n + (extra == 0 ? 1 : 0)) {
            out += static_cast<wchar_t>(kReplacement);
            ++i;
            continue;
        }
        // Keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
        char32_t c = extra == 0 ? b : (b & (0x3F >> extra));
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= n || (s[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        // Smallest value per length, which rejects overlong forms: C0 80 decodes to 0, below 0x80,
        // and is replaced.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || c < kMin[extra] || !validCodePoint(c)) {
            out += static_cast<wchar_t>(kReplacement);
            // Only the lead byte is consumed, so the bytes after it are examined again as possible
            // leads.
            ++i;
            continue;
        }
        out += static_cast<wchar_t>(c);
        i += extra + 1;
    }
    return out;
}

}  // namespace kest
