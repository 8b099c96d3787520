#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The process's argument list as main received it: the executable's path, then (as the editor
// starts the tool) the editor's bundle name and the path of its listening socket.
namespace LaunchArguments {

// Main thread, before anything reads them; tests set their own lists.
void setArguments(const QStringList& arguments);
QStringList arguments();

// The entry before the last; nothing when the list has fewer than two entries. Read anew at
// every call.
std::optional<QString> mainAppBundleName();
// The last entry; nothing when there are fewer than two entries.
std::optional<QString> masterSocketPath();

// The editor's bundle name as one safe folder name: a single path component, never empty, ".",
// ".." or containing "/" or NUL; anything else gives the default "Quenlow Vantrel". Every
// folder named after the editor goes through this.
QString folderNameForBundleName(const std::optional<QString>& bundleName);
// folderNameForBundleName(mainAppBundleName()).
QString editorFolderName();

inline constexpr const char* kDefaultEditorName = "Quenlow Vantrel";

}  // namespace LaunchArguments
