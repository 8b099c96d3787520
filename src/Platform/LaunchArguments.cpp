/*
 * Holds a copy of main's argument list behind a mutex. The accessors copy the whole list under the
 * lock and then read the last two entries by position, so each call reflects the latest
 * setArguments.
 */
#include "Platform/LaunchArguments.h"

#include <mutex>

namespace {
std::mutex g_mutex;
QStringList g_arguments;
}  // namespace

namespace LaunchArguments {

void setArguments(const QStringList& arguments) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_arguments = arguments;
}

QStringList arguments() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_arguments;
}

std::optional<QString> mainAppBundleName() {
    const QStringList args = arguments();
    if (args.size() < 2)
        return std::nullopt;
    // Example: [exe, "Editor", "/tmp/s"] gives "Editor"; with only [exe, "/tmp/s"] it gives the
    // executable's path.
    return args.at(args.size() - 2);
}

std::optional<QString> masterSocketPath() {
    const QStringList args = arguments();
    if (args.size() < 2)
        return std::nullopt;
    return args.last();
}

QString folderNameForBundleName(const std::optional<QString>& bundleName) {
    if (!bundleName)
        return QString::fromUtf8(kDefaultEditorName);
    const QString& name = *bundleName;
    // Any name that could leave its parent folder or split into several components falls back to
    // kDefaultEditorName.
    if (name.isEmpty() || name == "." || name == ".." || name.contains('/') ||
        name.contains(QChar(0))) {
        return QString::fromUtf8(kDefaultEditorName);
    }
    return name;
}

QString editorFolderName() {
    return folderNameForBundleName(mainAppBundleName());
}

}  // namespace LaunchArguments
