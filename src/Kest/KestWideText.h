#pragma once

// Engine wide strings (UTF-32) to and from UTF-8, for paths handed to the file system.

#include <QString>
#include <string>

namespace kest {

inline std::string utf8FromWide(const wchar_t* text) {
    return text ? QString::fromWCharArray(text).toStdString() : std::string();
}

}  // namespace kest
