#include "Platform/Folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QStandardPaths>
#include <mutex>

namespace {
std::mutex g_mutex;
QString g_temporaryBase;

QString location(QStandardPaths::StandardLocation loc) {
    return QStandardPaths::writableLocation(loc);
}
}  // namespace

namespace Folders {

QString home() {
    return QDir::homePath();
}
QString applicationSupport() {
    return location(QStandardPaths::GenericDataLocation);
}
QString caches() {
    return location(QStandardPaths::GenericCacheLocation);
}
QString config() {
    return location(QStandardPaths::GenericConfigLocation);
}
QString movies() {
    return location(QStandardPaths::MoviesLocation);
}
QString documents() {
    return location(QStandardPaths::DocumentsLocation);
}
QString downloads() {
    return location(QStandardPaths::DownloadLocation);
}
QString desktop() {
    return location(QStandardPaths::DesktopLocation);
}
QString pictures() {
    return location(QStandardPaths::PicturesLocation);
}
QString music() {
    return location(QStandardPaths::MusicLocation);
}

bool ensurePrivateFolder(const QString& path) {
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
        if (errno != ENOENT)
            return false;
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (::lstat(native.constData(), &st) != 0)
            return false;
    }
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

QString temporary() {
    QString base;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        base = g_temporaryBase;
    }
    if (base.isEmpty())
        base = QDir::tempPath();
    const QString path = base + "/VantrelOrvaneTool-" + QString::number(::getuid());
    return ensurePrivateFolder(path) ? path : QString();
}

void setTemporaryBase(const QString& base) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_temporaryBase = base;
}

}  // namespace Folders
