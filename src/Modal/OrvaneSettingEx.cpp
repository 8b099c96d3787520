#include "Modal/OrvaneSettingEx.h"

#include <fcntl.h>
#include <stdio.h>
#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "Kest/Runtime/KestRuntime.h"
#include "Modal/CommonFunc.h"
#include "Modal/OrvaneStartupEngine.h"
#include "Modal/OrvaneStartupPaths.h"
#include "Platform/Bundle.h"
#include "Platform/Folders.h"
#include "Platform/LaunchArguments.h"

namespace {

bool existsAt(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool copyTree(const QString& source, const QString& destination) {
    const QFileInfo info(source);
    if (!info.isDir())
        return QFile::copy(source, destination);
    if (!QDir().mkdir(destination))
        return false;
    const QFileInfoList entries =
        QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (!copyTree(entry.filePath(), destination + "/" + entry.fileName()))
            return false;
    }
    return true;
}

// Copies `source` (a file or a folder with its contents) to `destination`, which must not exist.
// The copy is made under a scratch name beside it and moved into place whole, without replacing
// anything, so an interrupted or failed copy never leaves a half item that would then be kept.
void copyItemWithoutReplacing(const QString& source, const QString& destination) {
    if (!existsAt(source) || existsAt(destination))
        return;
    QTemporaryDir scratch(QFileInfo(destination).path() + "/.copy-XXXXXX");
    if (!scratch.isValid())
        return;
    const QString staged = scratch.filePath("item");
    if (!copyTree(source, staged))
        return;
    const QByteArray from = QFile::encodeName(staged);
    const QByteArray to = QFile::encodeName(destination);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        return;
    }
    // File systems without the no-replace move: check, then move.
    if ((errno == EINVAL || errno == ENOSYS) && !existsAt(destination)) {
        ::rename(from.constData(), to.constData());
    }
}

}  // namespace

const QStringList& OrvaneSettingEx::resourceItems() {
    static const QStringList items{"AudioPlugins",   "Captions",
                                   "Effect",         "MontageTemplate",
                                   "MotionTemplate", "kestcomsupport_config.xml"};
    return items;
}

void OrvaneSettingEx::initKestPlatformProConfig() {
    OrvaneStartupEngine& engine = OrvaneStartupEngine::current();
    const QString editorFolder =
        Folders::applicationSupport() + "/" + LaunchArguments::editorFolderName();

    // Making Log/Log makes the log folder itself too.
    const QString logFolder = editorFolder + "/Log/";
    makeFolderExist(logFolder + "Log");
    engine.KestSetDirectory(logFolder, kKestDirectory_Log);

    const QString toolExecutableFolder = OrvaneStartupPaths::toolExecutableFolder() + "/";

    const QString resourceFolder = editorFolder + "/OrvaneResFolder/";
    makeFolderExist(resourceFolder);
    copyOrvaneResourceFrom(Bundle::mainBundle().resourcePath() + "/", resourceFolder);

    const QString editorExecutableFolder = OrvaneStartupPaths::editorExecutableFolder() + "/";

    engine.KestSetDirectory(toolExecutableFolder, kKestDirectory_ToolExecutable);
    engine.KestSetDirectory(editorExecutableFolder, kKestDirectory_EditorExecutable);
    engine.KestSetDirectory(resourceFolder, kKestDirectory_Resources);

    // Only this process's folder in the per-user private temporary folder, removed when the
    // process ends; when it is refused the engine gets none.
    const QString temporary = Folders::processTemporary();
    if (temporary.isEmpty())
        return;
    const QString engineTemporary = temporary + "/OrvaneTmp";
    makeFolderExist(engineTemporary);
    engine.KestSetDirectory(engineTemporary + "/", kKestDirectory_Temporary);
}

void OrvaneSettingEx::copyOrvaneResourceFrom(const QString& sourceFolder,
                                             const QString& destinationFolder) {
    for (const QString& item : resourceItems()) {
        copyItemWithoutReplacing(sourceFolder + item, destinationFolder + item);
    }
}

void OrvaneSettingEx::setUseSystemDecode(bool /*useSystemDecode*/) {
    OrvaneStartupEngine& engine = OrvaneStartupEngine::current();
    engine.setGlobalSetting(OrvaneStartupEngine::GlobalSetting::DecoderType, 1);
    engine.setGlobalSetting(OrvaneStartupEngine::GlobalSetting::AccType, 1);
}
