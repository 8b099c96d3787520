#include "Modal/OV3DLUTFileManager.h"

#include "Kest/Edit/KestCubeLUTParser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVariantMap>
#include <array>

#include "Modal/CommonFunc.h"
#include "Platform/Bundle.h"
#include "Platform/Folders.h"
#include "Platform/LaunchArguments.h"
#include "Platform/PropertyList.h"

namespace {

// Tried in this order by the free-name search and the lookup.
constexpr std::array<const char*, 2> kLUTExtensions{"cube", "3dl"};

bool isLUTExtension(const QString& ext) {
    for (const char* e : kLUTExtensions) {
        if (ext.compare(QLatin1String(e), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// An alias names a file in the LUT folder: one path component, nothing that climbs out.
bool isSafeAlias(const QString& alias) {
    return !alias.isEmpty() && alias != "." && alias != ".." && !alias.contains('/') &&
           !alias.contains(QChar(0));
}

// A sub-path read from the preset file stays below the preset folder.
bool isSafeSubPath(const QString& subPath) {
    if (subPath.isEmpty() || subPath.startsWith('/') || subPath.contains(QChar(0)))
        return false;
    const QStringList parts = subPath.split('/');
    return !parts.contains("..");
}

QString stringValue(const QVariantMap& entry, const char* key) {
    const QVariant v = entry.value(QString::fromLatin1(key));
    return v.metaType().id() == QMetaType::QString ? v.toString() : QString();
}

bool hasString(const QVariantMap& entry, const char* key) {
    return entry.value(QString::fromLatin1(key)).metaType().id() == QMetaType::QString;
}

bool isLUTEntry(const QVariant& item) {
    if (item.metaType().id() != QMetaType::QVariantMap)
        return false;
    const QVariantMap entry = item.toMap();
    return hasString(entry, colorPresetSubFilePath) && hasString(entry, colorPresetCategoryKey) &&
           hasString(entry, colorPresetNameKey) &&
           stringValue(entry, colorPresetCategoryKey) == QLatin1String(colorPreset3DLUTKey);
}

// The names in `folder`, case-folded: the store compares file names without regard to case,
// so that "Grade.CUBE" and "Grade.cube" are one name as on the editor's file systems.
QSet<QString> foldedNames(const QString& folder) {
    QSet<QString> names;
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : entries)
        names.insert(name.toCaseFolded());
    return names;
}

// The entries of `folder` named `fileName` without regard to case: the exact name first, then
// the others in sorted order.
QStringList entriesIgnoringCase(const QString& folder, const QString& fileName) {
    QStringList found;
    const QFileInfo exact(folder + "/" + fileName);
    if (exact.exists() || exact.isSymLink())
        found << exact.filePath();
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : entries) {
        if (name != fileName && name.compare(fileName, Qt::CaseInsensitive) == 0) {
            found << folder + "/" + name;
        }
    }
    return found;
}

// A regular file that resolves inside `folder` (a link planted there may not lead elsewhere).
bool isFileInside(const QString& path, const QString& folder) {
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    if (!info.isSymLink())
        return true;
    const QString target = info.canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    return !target.isEmpty() && !root.isEmpty() && target.startsWith(root + "/");
}

// Copies what `source` holds into `destination`, never replacing anything already there.
void copyFolderWithoutReplacing(const QString& source, const QString& destination) {
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isDir() || !makeFolderExist(destination))
        return;
    const QFileInfoList entries =
        QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString target = destination + "/" + entry.fileName();
        if (entry.isDir()) {
            copyFolderWithoutReplacing(entry.filePath(), target);
        } else if (!QFileInfo(target).exists() && !QFileInfo(target).isSymLink()) {
            QFile::copy(entry.filePath(), target);
        }
    }
}

}  // namespace

OV3DLUTFileManager& OV3DLUTFileManager::sharedOV3DLUTFileManager() {
    static OV3DLUTFileManager shared;
    return shared;
}

bool OV3DLUTFileManager::defaultLUTValidator(const QString& path) {
    // The engine's own parser: a file it cannot read as a table would be refused by the LUT
    // stage later, so it is refused at import.
    return QFileInfo(path).isFile() && kest::loadLutFile(QFile::encodeName(path).toStdString());
}

QString OV3DLUTFileManager::defaultSeedFolder() {
    // The editor's own presets when the tool lies inside its bundle (E/Contents/F/Tool.app gives
    // E/Contents); otherwise the tool's empty list, so that the store still starts.
    QDir contents(Bundle::mainBundle().bundlePath());
    if (contents.cdUp() && contents.cdUp()) {
        const QString editorSeed = contents.absolutePath() + "/" + colorPresetSubFolderPath;
        if (QFileInfo(editorSeed).isDir())
            return editorSeed;
    }
    return Bundle::mainBundle().resourcePath() + "/" + colorPresetSubFolderPath;
}

OV3DLUTFileManager::OV3DLUTFileManager(LUTValidator validator, QString seedFolder)
    : validator_(validator ? std::move(validator) : LUTValidator(&defaultLUTValidator)),
      seedFolder_(seedFolder.isEmpty() ? defaultSeedFolder() : std::move(seedFolder)) {}

QString OV3DLUTFileManager::productName() const {
    return LaunchArguments::editorFolderName();
}

QString OV3DLUTFileManager::settingPlistFolder() const {
    return Folders::applicationSupport() + "/" + productName() + "/" + colorPresetSubFolderPath;
}

QString OV3DLUTFileManager::lutFilesFolder() const {
    return Folders::applicationSupport() + "/" + productName() + "/" +
           colorPresetCubeLUTSubFolderPath;
}

QString OV3DLUTFileManager::settingPlistFilePath() const {
    return settingPlistFolder() + "/" + colorPresetSettingFileName;
}

std::optional<QStringList> OV3DLUTFileManager::all3DLutFiles() {
    if (arrColorPresetObj_)
        return arr3DLutFileObj_;

    makeFolderExist(Folders::applicationSupport() + "/" + productName());
    const QString plistPath = settingPlistFilePath();
    // Seed what is missing, also into a preset folder that exists without its list.
    if (!QFileInfo::exists(plistPath))
        copyFolderWithoutReplacing(seedFolder_, settingPlistFolder());
    if (!QFileInfo::exists(plistPath))
        return std::nullopt;

    const std::optional<QVariant> root = PropertyList::readFile(plistPath);
    if (!root || root->metaType().id() != QMetaType::QVariantList)
        return std::nullopt;

    arrColorPresetObj_ = root->toList();
    if (!arr3DLutFileObj_)
        arr3DLutFileObj_ = QStringList();
    for (const QVariant& item : *arrColorPresetObj_) {
        if (!isLUTEntry(item))
            continue;
        const QVariantMap entry = item.toMap();
        const QString alias = stringValue(entry, colorPresetNameKey);
        if (!isSafeAlias(alias) || !isSafeSubPath(stringValue(entry, colorPresetSubFilePath))) {
            continue;
        }
        arr3DLutFileObj_->append(alias);
    }
    return arr3DLutFileObj_;
}

QString OV3DLUTFileManager::addWithLUTPath(const QString& path) {
    return recordStoredLUTFile(storeLUTFile(path));
}

QString OV3DLUTFileManager::storeLUTFile(const QString& path) const {
    const QFileInfo source(path);
    if (!isLUTExtension(source.suffix()) || !isSafeAlias(source.completeBaseName()))
        return {};
    if (!source.isFile() || !validator_(path))
        return {};

    const QString folder = lutFilesFolder();
    if (!makeFolderExist(folder))
        return {};
    const QString freePath = AutoRenameCubeLUTFileName(folder + "/" + source.fileName());
    // QFile::copy never replaces an existing file, so a name taken meanwhile fails here.
    if (!QFile::copy(path, freePath))
        return {};
    return freePath;
}

QString OV3DLUTFileManager::recordStoredLUTFile(const QString& storedPath) {
    if (storedPath.isEmpty())
        return {};
    const QFileInfo stored(storedPath);
    const QString alias = stored.completeBaseName();
    if (arr3DLutFileObj_)
        arr3DLutFileObj_->append(alias);
    if (arrColorPresetObj_) {
        QVariantMap entry;
        entry.insert(colorPresetNameKey, alias);
        entry.insert(colorPresetCategoryKey, QString::fromLatin1(colorPreset3DLUTKey));
        entry.insert(colorPresetSubFilePath,
                     QString::fromLatin1(colorPreset3DLUTKey) + "/" + stored.fileName());
        arrColorPresetObj_->append(entry);
        writePresetList();
    }
    return alias;
}

QString OV3DLUTFileManager::AutoRenameCubeLUTFileName(const QString& path) const {
    const QFileInfo wanted(QDir::cleanPath(path));
    const QString folder = wanted.path();
    const QString ext = wanted.suffix();
    const QString base = wanted.completeBaseName();
    makeFolderExist(folder);

    const QSet<QString> taken = foldedNames(folder);
    QStringList extensions;
    for (const char* e : kLUTExtensions)
        extensions << QString::fromLatin1(e);
    if (!ext.isEmpty() && !isLUTExtension(ext))
        extensions << ext;
    const auto isFree = [&](const QString& candidate) {
        for (const QString& e : extensions) {
            if (taken.contains((candidate + "." + e).toCaseFolded()))
                return false;
        }
        return ext.isEmpty() ? !taken.contains(candidate.toCaseFolded()) : true;
    };

    QString candidate = base;
    for (int n = 1; !isFree(candidate); ++n)
        candidate = base + "-" + QString::number(n);
    return folder + "/" + candidate + (ext.isEmpty() ? QString() : "." + ext);
}

void OV3DLUTFileManager::removeLUTFileWithAlians(const QString& alias) {
    if (!arrColorPresetObj_)
        return;
    if (arr3DLutFileObj_)
        arr3DLutFileObj_->removeAll(alias);
    // Every entry of the alias goes: one left behind would bring the alias back at next launch.
    QVariantList& list = *arrColorPresetObj_;
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (isLUTEntry(list[i]) && stringValue(list[i].toMap(), colorPresetNameKey) == alias) {
            list.removeAt(i);
        }
    }
    writePresetList();
}

QString OV3DLUTFileManager::cubeLUTFilePathWithAlians(const QString& alias) const {
    if (!isSafeAlias(alias))
        return {};
    const QString folder = lutFilesFolder();
    for (const char* e : kLUTExtensions) {
        for (const QString& path : entriesIgnoringCase(folder, alias + "." + e)) {
            if (isFileInside(path, folder))
                return path;
        }
    }
    return {};
}

void OV3DLUTFileManager::writePresetList() {
    // Failure is not reported: the list in memory stays as the user left it.
    PropertyList::writeFile(settingPlistFilePath(), QVariant(*arrColorPresetObj_),
                            PropertyList::Format::Xml);
}
