#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <ostream>

// Readable QStrings in test failures (the usage tests' support header has the same printer).
#ifndef ORVANE_QSTRING_PRINTTO
#define ORVANE_QSTRING_PRINTTO
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
#endif

// Writes a small file at `path` (its folder made first); answers whether it exists afterwards.
inline bool touchFile(const QString& path) {
    QDir().mkpath(path.section('/', 0, -2));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("x");
    return true;
}
