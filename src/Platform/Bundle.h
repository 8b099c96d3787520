#pragma once

#include <QString>
#include <QVariant>

// The tool's bundle-like folder: <Name>.app/Contents/{MacOS/<exe>, Resources/, Info.plist}.
// Read-only after construction; safe to use from any thread.
class Bundle {
  public:
    // Found from the executable's folder (Contents/MacOS), or from $ORVANE_BUNDLE_DIR when set
    // (tests), or set with setMainBundlePath. Made on first use, on the main thread.
    static const Bundle& mainBundle();
    static void setMainBundlePath(const QString& path);

    explicit Bundle(QString bundlePath);

    const QString& bundlePath() const { return bundlePath_; }
    QString contentsPath() const { return bundlePath_ + "/Contents"; }
    QString resourcePath() const { return bundlePath_ + "/Contents/Resources"; }
    QString executableFolderPath() const { return bundlePath_ + "/Contents/MacOS"; }

    // The path of an existing resource file or folder; empty when there is none. `type` is the
    // extension without the dot (may be empty); `subdirectory` is relative to Resources.
    QString pathForResource(const QString& name, const QString& type = {},
                            const QString& subdirectory = {}) const;

    // Info.plist as read at construction (empty map when missing or unreadable).
    const QVariantMap& infoDictionary() const { return info_; }
    // Info.plist overlaid with Resources/<language>.lproj/InfoPlist.plist when present.
    const QVariantMap& localizedInfoDictionary() const { return localizedInfo_; }
    // The localised value first, then the plain one; invalid when the key is missing.
    QVariant objectForInfoDictionaryKey(const QString& key) const;

  private:
    QString bundlePath_;
    QVariantMap info_;
    QVariantMap localizedInfo_;
};
