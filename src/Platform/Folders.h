#pragma once

#include <QString>

// The Linux places of the design's folders. Any thread.
namespace Folders {

QString home();
// "Application Support": $XDG_DATA_HOME (~/.local/share).
QString applicationSupport();
// "Caches": $XDG_CACHE_HOME (~/.cache).
QString caches();
// $XDG_CONFIG_HOME (~/.config).
QString config();
// The XDG user folders.
QString movies();
QString documents();
QString downloads();
QString desktop();
QString pictures();
QString music();

// The per-user temporary folder: <system temp>/VantrelOrvaneTool-<uid>, mode 0700, owned by the
// user. Made when missing; an existing one that is not a real folder, belongs to someone else or
// is open to group or others is refused: the answer is then empty and nothing is written there.
QString temporary();
// The same check on any folder (made with mode 0700 when missing). Answers whether it may be used.
bool ensurePrivateFolder(const QString& path);
// Tests: the folder under which temporary() lives (empty restores the system's).
void setTemporaryBase(const QString& base);

}  // namespace Folders
