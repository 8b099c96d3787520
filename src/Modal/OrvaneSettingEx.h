#pragma once

#include <QString>
#include <QStringList>

// Engine set-up, second step: the engine's folders and its resources, and the global decoder
// settings. Class operations only; main thread. Folders are named after the editor
// (LaunchArguments::editorFolderName) under the data folder; failures are not reported, the
// engine is given the folder paths anyway.
class OrvaneSettingEx {
  public:
    OrvaneSettingEx() = delete;

    // Engine resource items, copied in this order.
    static const QStringList& resourceItems();

    // Log, resource, executable and temporary folders, registered with the engine (types 1-5).
    // After OrvaneSetting::initMutilPlatConfig, while launching.
    static void initKestPlatformProConfig();
    // Copies each engine resource item from `sourceFolder` into `destinationFolder` (both ending
    // in "/") unless something is already there: nothing is ever replaced. Items missing from
    // the source are skipped; a failed copy leaves nothing behind.
    static void copyOrvaneResourceFrom(const QString& sourceFolder,
                                       const QString& destinationFolder);
    // Sets the decoder type and the acceleration type to 1; the argument has no effect. During
    // the main window's set-up, before the first clip is opened.
    static void setUseSystemDecode(bool useSystemDecode);
};
