#pragma once

#include <QIcon>
#include <QString>
#include <QUrl>
#include <memory>

// The desktop's shell services: the browser, the file manager and file icons. The process has one
// instance (the desktop one unless tests replace it). Main thread only.
class Workspace {
  public:
    virtual ~Workspace() = default;

    // Opens an http or https URL in the user's browser. Any other scheme, or an invalid URL, is
    // refused with a log line. Answers whether the URL was handed to the desktop.
    virtual bool openURL(const QUrl& url) = 0;
    // Shows the file `fullPath` selected in the file manager (FileManager1 over D-Bus, without
    // waiting for it), falling back to opening its folder. `rootFullPath` is the folder it belongs
    // to (may be empty); a missing file opens that folder, an empty path too.
    virtual bool selectFile(const QString& fullPath, const QString& rootFullPath) = 0;
    // Opens a folder in the file manager.
    virtual bool openFolder(const QString& path) = 0;
    // The icon of a file or folder; the generic application icon.
    virtual QIcon iconForFile(const QString& path) = 0;
    virtual QIcon genericApplicationIcon() = 0;

    // Whether `url` may be opened: valid, with the scheme http or https (any case).
    static bool isOpenableWebURL(const QUrl& url);

    static Workspace& current();
    static void setCurrent(std::shared_ptr<Workspace> workspace);
};
