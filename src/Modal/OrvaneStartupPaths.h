#pragma once

#include <QFileInfo>
#include <QString>

#include "Platform/Bundle.h"

// Where the engine start-up finds the tool and the editor. The tool's bundle is expected at
// E/Contents/F/Tool.app inside the editor's bundle E; the paths are derived that way whether or
// not it lies there.
namespace OrvaneStartupPaths {

// `path` with its last `count` components removed.
inline QString removingLastComponents(QString path, int count) {
    for (int i = 0; i < count; ++i)
        path = QFileInfo(path).path();
    return path;
}

// The tool bundle's Contents/MacOS.
inline QString toolExecutableFolder() {
    return Bundle::mainBundle().executableFolderPath();
}
// The folder that holds the tool's bundle (E/Contents/F).
inline QString holdingFolder() {
    return removingLastComponents(toolExecutableFolder(), 3);
}
// The editor's executable folder (E/Contents/MacOS).
inline QString editorExecutableFolder() {
    return removingLastComponents(Bundle::mainBundle().bundlePath(), 2) + "/MacOS";
}

}  // namespace OrvaneStartupPaths
