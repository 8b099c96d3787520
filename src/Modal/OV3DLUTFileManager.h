#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>

// Names in the colour-preset folder shared with the editor.
inline constexpr const char* colorPresetSubFolderPath = "ColorPreset";
inline constexpr const char* colorPresetCubeLUTSubFolderPath = "ColorPreset/CubeLUTFiles";
inline constexpr const char* colorPresetSettingFileName = "colorPreset.plist";
inline constexpr const char* colorPresetNameKey = "Name";
inline constexpr const char* colorPresetCategoryKey = "Category";
inline constexpr const char* colorPresetSubFilePath = "SubFilePath";
inline constexpr const char* colorPreset3DLUTKey = "3D LUT";

// The user's 3D LUTs (.cube and .3dl): each imported file is copied into the LUT folder under a
// base name free for both extensions and recorded, by its alias (the stored base name), in
// colorPreset.plist, which the editor shares. Entries of other categories are kept as they are.
//
// All of it runs on the main thread, except storeLUTFile (and what it calls: the folder paths,
// AutoRenameCubeLUTFileName and the validator), which touches no member state and may run on a
// worker while the main thread waits for it without blocking. Failures are answered in-band:
// nothing (no list), an empty alias (import refused) or an empty path (no such LUT).
class OV3DLUTFileManager {
  public:
    // Answers whether the file at `path` parses as a 3D LUT.
    using LUTValidator = std::function<bool(const QString& path)>;

    // The one store of the process, made on first use with the default validator and seed.
    static OV3DLUTFileManager& sharedOV3DLUTFileManager();
    // The check used when none is given.
    static bool defaultLUTValidator(const QString& path);
    // The presets copied in when the user has no preset file yet: the editor bundle's
    // "ColorPreset" (the tool's bundle path less its last two components) when it exists, else
    // the empty list shipped in the tool's own resources.
    static QString defaultSeedFolder();

    explicit OV3DLUTFileManager(LUTValidator validator = {}, QString seedFolder = {});

    // The editor's folder name (LaunchArguments::editorFolderName), read anew at every call.
    QString productName() const;
    QString settingPlistFolder() const;
    QString lutFilesFolder() const;
    QString settingPlistFilePath() const;

    // The aliases in file order, then in order of adding. Loads colorPreset.plist on the first
    // successful call (seeding it when missing); nothing while it cannot be read, and loading is
    // tried again at the next call.
    std::optional<QStringList> all3DLutFiles();

    // Copies the LUT at `path` into the LUT folder under a free name, records it and answers its
    // alias. Empty (nothing stored, nothing recorded) when the file is not a .cube/.3dl that
    // parses, or when the copy fails. When no preset list is loaded the file is still stored and
    // its alias answered, but nothing is recorded.
    QString addWithLUTPath(const QString& path);
    // The two halves of addWithLUTPath, for an import that checks and copies off the main
    // thread. storeLUTFile: any thread; the check (the whole file parsed) and the copy into the
    // LUT folder under a free name; answers the stored path, or empty. recordStoredLUTFile: main
    // thread; records a path that storeLUTFile answered and answers its alias (empty for empty).
    QString storeLUTFile(const QString& path) const;
    QString recordStoredLUTFile(const QString& storedPath);

    // `path` (in the LUT folder) with its base name numbered "-1", "-2", ... until no file of
    // that base name exists with either extension, compared without regard to case. The answer
    // keeps the extension of `path` as given.
    QString AutoRenameCubeLUTFileName(const QString& path) const;

    // Forgets the alias (in memory and in colorPreset.plist); the file stays on disk.
    void removeLUTFileWithAlians(const QString& alias);

    // The stored file of the alias (".cube" tried before ".3dl", extension case ignored); empty
    // when there is none or the alias would lead outside the LUT folder.
    QString cubeLUTFilePathWithAlians(const QString& alias) const;

  private:
    void writePresetList();

    LUTValidator validator_;
    QString seedFolder_;
    std::optional<QStringList> arr3DLutFileObj_;
    std::optional<QVariantList> arrColorPresetObj_;
};
