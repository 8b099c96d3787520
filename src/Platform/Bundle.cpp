/*
 * Locates the application's bundle directory and reads its Info.plist, layering the first
 * preferred language's InfoPlist.plist overlay over it for lookups. The main bundle is built once
 * on first request unless setMainBundlePath replaces it, which destroys the previous Bundle.
 */
#include "Platform/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <memory>

#include "Platform/L10n.h"
#include "Platform/PropertyList.h"

namespace {

std::unique_ptr<Bundle>& mainBundleSlot() {
    static std::unique_ptr<Bundle> slot;
    return slot;
}

QString findMainBundlePath() {
    // A non-empty ORVANE_BUNDLE_DIR overrides the search; otherwise /Apps/X.app/Contents/MacOS
    // gives /Apps/X.app, and any other layout gives the executable's own directory.
    const QByteArray env = qgetenv("ORVANE_BUNDLE_DIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    QDir dir(QCoreApplication::applicationDirPath());
    // <bundle>/Contents/MacOS/<exe>
    if (dir.dirName() == "MacOS" && dir.cdUp() && dir.dirName() == "Contents" && dir.cdUp()) {
        return dir.absolutePath();
    }
    return QCoreApplication::applicationDirPath();
}

}  // namespace

const Bundle& Bundle::mainBundle() {
    auto& slot = mainBundleSlot();
    if (!slot)
        slot = std::make_unique<Bundle>(findMainBundlePath());
    return *slot;
}

void Bundle::setMainBundlePath(const QString& path) {
    mainBundleSlot() = std::make_unique<Bundle>(path);
}

Bundle::Bundle(QString bundlePath) : bundlePath_(QDir::cleanPath(std::move(bundlePath))) {
    if (auto info = PropertyList::readFile(contentsPath() + "/Info.plist");
        info && info->metaType().id() == QMetaType::QVariantMap) {
        info_ = info->toMap();
    }
    localizedInfo_ = info_;
    for (const QString& lang : L10n::preferredLanguages()) {
        const QString overlay = resourcePath() + "/" + lang + ".lproj/InfoPlist.plist";
        if (auto extra = PropertyList::readFile(overlay);
            extra && extra->metaType().id() == QMetaType::QVariantMap) {
            const QVariantMap map = extra->toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                localizedInfo_.insert(it.key(), it.value());
            // Only the first language with a readable dictionary overlay is applied, and its keys
            // replace the base ones.
            break;
        }
    }
}

QString Bundle::pathForResource(const QString& name, const QString& type,
                                const QString& subdirectory) const {
    if (name.isEmpty())
        return {};
    QString path = resourcePath();
    if (!subdirectory.isEmpty())
        path += "/" + subdirectory;
    path += "/" + name;
    if (!type.isEmpty())
        path += "." + type;
    // Returns the cleaned path only when a file or directory exists there; for example, icon, png
    // and img give <resources>/img/icon.png.
    return QFileInfo::exists(path) ? QDir::cleanPath(path) : QString();
}

QVariant Bundle::objectForInfoDictionaryKey(const QString& key) const {
    if (localizedInfo_.contains(key))
        return localizedInfo_.value(key);
    return info_.value(key);
}
