/*
 * Maps folder names onto QStandardPaths writable locations and manages a per-user private
 * temporary folder that holds per-process subfolders named "<pid>-<start time>". temporary()
 * rechecks ownership and mode on every call through ensurePrivateFolder. processTemporary builds
 * on it and, on its first call in the process, sweeps subfolders whose name no longer matches
 * processFolderName of their pid. g_mutex guards the test base override and the one-time sweep
 * flag.
 */
#include "Platform/Folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <mutex>
#include <utility>

namespace {
std::mutex g_mutex;
QString g_temporaryBase;
bool g_leftoversSwept = false;  // guarded by g_mutex

// Field 22 of /proc/<pid>/stat: the process's start time in clock ticks after boot. The second
// field (the command name) may hold spaces and parentheses, so counting starts after its last ')'.
QString startTimeOf(qint64 pid) {
    // The open fails when /proc is absent or the pid does not run, and the answer is then empty.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // Example: "1234 (a) b) S 1 ..." finds the ')' after "b", so fields start at "S" (field 3) and
    // fields[19] is field 22.
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return {};
    // simplified collapses runs of whitespace and drops the trailing newline, so split yields no
    // empty fields.
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    // After the name: state is field 3, so field 22 is at index 22 - 3.
    constexpr int kStartTimeIndex = 22 - 3;
    if (fields.size() <= kStartTimeIndex)
        return {};
    return QString::fromLatin1(fields[kStartTimeIndex]);
}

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

// lstat, not stat, so a symbolic link is examined itself and refused by S_ISDIR instead of being
// followed.
bool ensurePrivateFolder(const QString& path) {
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
        if (errno != ENOENT)
            return false;
        // EEXIST covers a folder made by another process between lstat and mkdir; the second lstat
        // then checks whatever is there.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (::lstat(native.constData(), &st) != 0)
            return false;
    }
    // mkdir's mode is reduced by the umask, so a new folder passes; an existing one fails on any
    // group or other bit: 0755 & 077 = 055, so it is refused.
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

QString temporary() {
    QString base;
    {
        // The base is copied under the lock; the file-system check runs outside it.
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

QString processFolderName(qint64 pid) {
    const QString start = startTimeOf(pid);
    // Example: pid 4242 started at tick 987654 gives "4242-987654".
    return start.isEmpty() ? QString() : QString::number(pid) + "-" + start;
}

QString processTemporary() {
    const QString parent = temporary();
    const QString name = processFolderName(::getpid());
    if (parent.isEmpty() || name.isEmpty())
        return {};
    bool sweep = false;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // exchange returns the old value, so exactly one caller sees false, even when first calls
        // race. The sweep runs outside the lock because removeLeftoverTemporaries calls
        // temporary(), which takes the same non-recursive mutex.
        sweep = !std::exchange(g_leftoversSwept, true);
    }
    if (sweep)
        removeLeftoverTemporaries();
    const QString path = parent + "/" + name;
    return ensurePrivateFolder(path) ? path : QString();
}

void removeProcessTemporary() {
    const QString parent = temporary();
    const QString name = processFolderName(::getpid());
    if (parent.isEmpty() || name.isEmpty())
        return;
    QDir(parent + "/" + name).removeRecursively();
}

int removeLeftoverTemporaries() {
    const QString parent = temporary();
    if (parent.isEmpty())
        return 0;
    static const QRegularExpression kProcessFolder(QStringLiteral("^([0-9]{1,10})-[0-9]{1,20}$"));
    int removed = 0;
    // NoSymLinks leaves out symbolic links, so a link named like a process folder is neither
    // listed nor removed.
    const QStringList names =
        QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = kProcessFolder.match(name);
        if (!match.hasMatch())
            continue;
        // A folder stays only when its pid runs now with the same start time. A reused pid yields
        // another name, so the stale folder goes; this process's own folder matches and stays.
        if (processFolderName(match.captured(1).toLongLong()) == name)
            continue;  // its process still runs
        // removeRecursively removes symbolic links inside without following them.
        if (QDir(parent + "/" + name).removeRecursively())
            ++removed;
    }
    return removed;
}

}  // namespace Folders
