// A private HOME, XDG folders and TMPDIR inside `home`, so that a test or picture run never reads
// or writes the user's files. Header-only: the test main and the screenshot program both use it,
// and the screenshot program is built without the test libraries when tests are off.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

// False when `home` could not be made.
inline bool usePrivateHome(const QTemporaryDir& home) {
    if (!home.isValid())
        return false;
    const QByteArray h = home.path().toUtf8();
    qputenv("HOME", h);
    qputenv("XDG_DATA_HOME", h + "/.local/share");
    qputenv("XDG_CACHE_HOME", h + "/.cache");
    qputenv("XDG_CONFIG_HOME", h + "/.config");
    qputenv("TMPDIR", h + "/tmp");
    QDir().mkpath(home.path() + "/tmp");
    return true;
}
