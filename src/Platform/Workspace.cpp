/*
 * Opens web links, folders and file selections through the desktop, and supplies file and
 * application icons. openURL admits only what isOpenableWebURL accepts. selectFile asks the file
 * manager over the session bus to show the item, and falls back to opening a folder. slot holds
 * the process's instance, which current() creates on first use.
 */
#include "Platform/Workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWorkspace, "orvane.platform.workspace")

namespace {

bool openFolderOnDesktop(const QString& path) {
    // Only an existing directory is opened, and its path is made absolute before it becomes a file
    // URL.
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(path).absolutePath()));
}

// The desktop's own services: the browser through QDesktopServices, the file manager through
// org.freedesktop.FileManager1 on the session bus.
class DesktopWorkspace final : public Workspace {
  public:
    bool openURL(const QUrl& url) override {
        if (!isOpenableWebURL(url)) {
            qCWarning(lcWorkspace)
                << "refused to open a URL that is not http or https:" << url.scheme();
            return false;
        }
        return QDesktopServices::openUrl(url);
    }

    bool selectFile(const QString& fullPath, const QString& rootFullPath) override {
        // An empty path opens the root. A missing file opens the root, or its containing folder
        // when no root is given.
        if (fullPath.isEmpty())
            return openFolder(rootFullPath);
        const QFileInfo info(fullPath);
        if (!info.exists())
            return openFolder(rootFullPath.isEmpty() ? info.absolutePath() : rootFullPath);
        QDBusMessage call = QDBusMessage::createMethodCall(
            "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
            "org.freedesktop.FileManager1", "ShowItems");
        // ShowItems gets one file URI and an empty startup id.
        call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return openFolder(info.absolutePath());
        // Asynchronous, so that a slow file manager never holds the main thread; a failure
        // falls back to the folder.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), nullptr);
        const QString folder = info.absolutePath();
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [folder](QDBusPendingCallWatcher* w) {
                             if (w->isError()) {
                                 qCInfo(lcWorkspace)
                                     << "file manager not reachable, opening the folder instead:"
                                     << w->error().message();
                                 openFolderOnDesktop(folder);
                             }
                             w->deleteLater();
                         });
        return true;
    }

    bool openFolder(const QString& path) override { return openFolderOnDesktop(path); }

    QIcon iconForFile(const QString& path) override {
        QFileIconProvider provider;
        const QFileInfo info(path);
        if (info.exists())
            return provider.icon(info);
        // A path that does not exist gets the generic folder icon when it ends in a slash, else
        // the generic file icon.
        return provider.icon(path.endsWith('/') ? QFileIconProvider::Folder
                                                : QFileIconProvider::File);
    }

    QIcon genericApplicationIcon() override {
        const QIcon themed = QIcon::fromTheme("application-x-executable");
        if (!themed.isNull())
            return themed;
        return QFileIconProvider().icon(QFileIconProvider::File);
    }
};

std::shared_ptr<Workspace>& slot() {
    static std::shared_ptr<Workspace> workspace;
    return workspace;
}

}  // namespace

bool Workspace::isOpenableWebURL(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == "http" || scheme == "https";
}

Workspace& Workspace::current() {
    auto& s = slot();
    if (!s)
        s = std::make_shared<DesktopWorkspace>();
    return *s;
}

// setCurrent(nullptr) empties the slot, so the next current() builds a new desktop instance.
void Workspace::setCurrent(std::shared_ptr<Workspace> workspace) {
    slot() = std::move(workspace);
}
