#pragma once

// Engine-side conversions between wide strings (UTF-32) and UTF-8 paths. Invalid code points
// (surrogates, above U+10FFFF) become U+FFFD. Any thread.

#include <string>

namespace kest {

std::string toUtf8(const wchar_t* text);  // empty for null
std::wstring fromUtf8(const std::string& text);

}  // namespace kest
