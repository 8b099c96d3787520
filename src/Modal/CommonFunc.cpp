/*
 * File-system, identity and bundle helpers for the tool. The path helpers create missing folders
 * recursively and pick a free numbered name. Bookmarks are kept as a path-to-path dictionary in
 * user defaults. The machine identity comes from the firmware serial, else a hash of the machine
 * id, else a fresh random UUID. The two identity file paths are globals that
 * setPlatformIdentityFiles replaces, so it must run before getPlatformSerialNumber for the new
 * paths to be read.
 */
#include "Modal/CommonFunc.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include "Platform/Bundle.h"
#include "Platform/Folders.h"
#include "Platform/SystemPower.h"
#include "Platform/UserDefaults.h"

namespace {
QString g_serialFile = "/sys/class/dmi/id/product_serial";
QString g_machineIdFile = "/etc/machine-id";

// Firmware placeholders that are not a real serial.
bool isPlaceholderSerial(const QString& s) {
    // Matching is case-insensitive; an empty or unreadable serial also counts as a placeholder,
    // which sends the caller on to the machine id.
    const QString l = s.toLower();
    return l.isEmpty() || l == "0" || l.contains("to be filled") || l.contains("default string") ||
           l.contains("not specified") || l == "none" || l.startsWith("0000000");
}

QString readFirstLine(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Only the first line, trimmed; a file that cannot be opened yields an empty string.
    return QString::fromUtf8(f.readLine()).trimmed();
}
}  // namespace

bool makeFolderExist(const QString& path) {
    if (path.isEmpty())
        return false;
    QString p = path;
    // Trailing slashes are dropped but a lone "/" is kept, so QFileInfo::path() gives the real
    // parent.
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    QFileInfo info(p);
    if (info.exists())
        return info.isDir();
    const QString parent = info.path();
    // Parents are made first, recursively; the parent != p test stops at the root, whose parent is
    // itself.
    if (parent != p && !parent.isEmpty() && !makeFolderExist(parent))
        return false;
    // A failed mkdir still counts as success when the folder exists by now, for example if another
    // process made it meanwhile.
    return QDir().mkdir(p) || QFileInfo(p).isDir();
}

QString AutoRenamePath(const QString& path) {
    QString p = path;
    if (p.startsWith("~/") || p == "~")
        p = QDir::homePath() + p.mid(1);
    p = QDir::cleanPath(p);
    QFileInfo info(p);
    makeFolderExist(info.path());
    // A dangling symbolic link counts as taken even though exists() is false for it.
    if (!info.exists() && !info.isSymLink())
        return p;
    const QString ext = info.suffix();
    // The suffix is taken after the last dot only: "/tmp/a.tar.gz" gives base "/tmp/a.tar" and
    // first candidate "/tmp/a.tar-1.gz".
    const QString base = ext.isEmpty() ? p : p.left(p.size() - ext.size() - 1);
    return AutoRenamePathWithNo(base, ext, 1);
}

QString AutoRenamePathWithNo(const QString& base, const QString& extension, int n) {
    // Counts up from n with no upper bound and returns the first free name, for example
    // clip-1.mov, then clip-2.mov.
    for (int i = n;; ++i) {
        QString candidate = base + "-" + QString::number(i);
        if (!extension.isEmpty())
            candidate += "." + extension;
        QFileInfo info(candidate);
        if (!info.exists() && !info.isSymLink())
            return candidate;
    }
}

bool ItemWritable(const QString& path) {
    return !path.isEmpty() && ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

bool ItemReadable(const QString& path) {
    return !path.isEmpty() && ::access(QFile::encodeName(path).constData(), R_OK) == 0;
}

bool isAuthoredFilePath(const QString& path) {
    const QString name = Bundle::mainBundle().infoDictionary().value("CFBundleName").toString();
    const QStringList prefixes{Folders::applicationSupport() + "/" + name, Folders::movies(),
                               Folders::pictures(), Folders::music(), Folders::downloads()};
    // A plain string-prefix test on the path as given; nothing is resolved or normalised.
    for (const QString& prefix : prefixes) {
        if (path.startsWith(prefix))
            return true;
    }
    return false;
}

bool storeFileURLWithBookmark(const QString& path, const QString& key) {
    if (path.isEmpty() || key.isEmpty())
        return false;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    QVariantMap map = defaults.dictionaryForKey(key).value_or(QVariantMap());
    // The path is stored as both key and value; an existing dictionary under key is kept and
    // extended.
    map.insert(path, path);
    return defaults.setObject(map, key);
}

QString getPathStoreBookmark(const QString& path, const QString& key) {
    const auto map = UserDefaults::standardUserDefaults().dictionaryForKey(key);
    // Falls back to the path itself when there is no dictionary, no entry, or a non-string entry.
    if (map && map->value(path).metaType().id() == QMetaType::QString) {
        return map->value(path).toString();
    }
    return path;
}

int32_t SendAppleEventToSystemProcess(uint32_t eventID) {
    switch (eventID) {
        case kAESleep:
            return SystemPower::current().send(SystemPower::Request::Suspend);
        case kAEShutDown:
            return SystemPower::current().send(SystemPower::Request::PowerOff);
        default:
            return -1708;  // the event is not handled
    }
}

float getLocalDeviceSize(const QString& path) {
    struct statvfs st {};
    if (path.isEmpty() || ::statvfs(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    // Blocks available to this user, not the free count that includes the administrator's
    // reserve: an export checked against the larger figure could pass and then run out.
    const double mib =
        static_cast<double>(st.f_frsize) / 1024.0 * static_cast<double>(st.f_bavail) / 1024.0;
    return static_cast<float>(mib);
}

QString getPlatformSerialNumber() {
    const QString serial = readFirstLine(g_serialFile);
    if (!isPlaceholderSerial(serial))
        return serial;
    const QString machineId = readFirstLine(g_machineIdFile);
    if (!machineId.isEmpty()) {
        // Never the raw machine id: an application-specific hash of it.
        const QByteArray digest = QCryptographicHash::hash(
            "VantrelOrvaneTool machine identity:" + machineId.toUtf8(), QCryptographicHash::Sha256);
        // The first 16 digest bytes become the UUID, so the same machine id always gives the same
        // upper-case value.
        return QUuid::fromRfc4122(digest.left(16)).toString(QUuid::WithoutBraces).toUpper();
    }
    // Last resort: a new random value on each call, so it is not stable across calls.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

void setPlatformIdentityFiles(const QString& serialFile, const QString& machineIdFile) {
    g_serialFile = serialFile;
    g_machineIdFile = machineIdFile;
}

QVariant ValueForKeyInInfoPlist(const QString& key) {
    if (key.isEmpty())
        return {};
    return Bundle::mainBundle().infoDictionary().value(key);
}

QVariant ValueForKeyInLocalizedInfoDictionary(const QString& key) {
    if (key.isEmpty())
        return {};
    return Bundle::mainBundle().localizedInfoDictionary().value(key);
}

QString convertUIntToNSString(uint32_t code) {
    QString s;
    // Low byte first, one character per byte: 0x41424344 becomes "DCBA".
    for (int i = 0; i < 4; ++i)
        s += QChar(static_cast<char16_t>((code >> (8 * i)) & 0xFF));
    return s;
}
