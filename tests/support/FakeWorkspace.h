#pragma once

#include <QStringList>
#include <QUrl>
#include <utility>
#include <vector>

#include "Platform/Workspace.h"

// Records what would have been opened or revealed; opens nothing. URLs are refused by the same
// rule as the real workspace.
class FakeWorkspace final : public Workspace {
  public:
    bool openURL(const QUrl& url) override {
        requestedURLs.push_back(url);
        if (!isOpenableWebURL(url))
            return false;
        openedURLs.push_back(url);
        return true;
    }
    bool selectFile(const QString& fullPath, const QString& rootFullPath) override {
        selectedFiles.emplace_back(fullPath, rootFullPath);
        return true;
    }
    bool openFolder(const QString& path) override {
        openedFolders << path;
        return true;
    }
    QIcon iconForFile(const QString&) override { return {}; }
    QIcon genericApplicationIcon() override { return {}; }

    std::vector<QUrl> requestedURLs;
    std::vector<QUrl> openedURLs;
    std::vector<std::pair<QString, QString>> selectedFiles;
    QStringList openedFolders;
};
