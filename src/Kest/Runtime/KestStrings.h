#pragma once

// Engine-side conversions between wide strings (UTF-32) and UTF-8 paths. Invalid code points
// (surrogates, above U+10FFFF) become U+FFFD. Any thread.

#include <string>

namespace kest {

std::string toUtf8(const wchar_t* text);  // empty for null
// Appends the UTF-8 bytes of one code point (U+FFFD for an invalid one).
void appendUtf8(std::string& out, char32_t c);
std::wstring fromUtf8(const std::string& text);

}  // namespace kest
