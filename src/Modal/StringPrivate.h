#pragma once

#include <QString>
#include <cstdint>
#include <string>

// Conversions between the tool's strings and the engine's wide strings (UTF-32 in wchar_t),
// and the small string helpers offered beside them. No state; any thread.

// Longest UTF-8 form, in bytes, of a string that comes from the engine.
inline constexpr int kMaxEngineStringUtf8Bytes = 2047;

// A string from a zero-terminated engine wide string. Null gives the empty string. Each unit is
// encoded as UTF-8; a unit above U+10FFFF or in the surrogate range becomes U+FFFD. The result
// keeps at most the first 2047 bytes of UTF-8, ending before the first character that does not
// fit whole.
QString stringWithWCharString(const wchar_t* text);

// `text` as a zero-terminated wide string: one unit per character (also outside the basic
// plane), the terminator right after the last. Callers pass `.c_str()` to the engine while the
// returned string lives.
std::wstring getWCharString(const QString& text);

// Writes `text` as UTF-32 into `buffer` of `length` wide characters: at most length - 1
// characters and always a terminator. Answers false (buffer untouched) for a null buffer or a
// length below 1, true otherwise, also when the text was cut.
bool getWCharString(const QString& text, wchar_t* buffer, int length);

// Base64 of the UTF-8 bytes of `text`.
QString toBase64String(const QString& text);
// The user's Movies folder.
QString moviePath();
// Seconds as "hh:mm:ss", rounded to whole seconds (0.5 added, then truncated).
QString stringWithTime(double seconds);
// Whether `text` is 8 characters of "0123456789:" that split at ":" into three parts, hours
// not negative, minutes and seconds 0 .. 59.
bool isRightTimeString(const QString& text);
// hours x 3600 + minutes x 60 + seconds of "h:m:s" (parts read as integers); 0 unless the text
// has exactly three parts.
int64_t getSeconds(const QString& text);
