#pragma once

#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <vector>

class NRTimelineObject;

// Keys of the progress dictionary sent before each imported file (each key's text is its own
// name); it holds exactly these three entries:
//   ImportCurrentMediaFileKey       QString: the path about to be opened
//   ImportCurrentMediaFileIndexKey  qulonglong: 0-based position of that path in the list given
//                                   to addFiles (a repeated path: its first position)
//   ImportMediaFileCountKey         qulonglong: the number of paths in that list
inline constexpr const char* ImportCurrentMediaFileKey = "ImportCurrentMediaFileKey";
inline constexpr const char* ImportCurrentMediaFileIndexKey = "ImportCurrentMediaFileIndexKey";
inline constexpr const char* ImportMediaFileCountKey = "ImportMediaFileCountKey";

// The converter's import reports (OVTimelineConverter::addFiles). Every method is optional:
// the default bodies do nothing. The converter holds its delegate weakly.
class LosslessCopyFileImportDelegate {
  public:
    virtual ~LosslessCopyFileImportDelegate() = default;

    // Before each file is opened, on the converter's import queue (not the main thread).
    virtual void fileImportProgress(const QVariantMap& progress) { (void)progress; }
    // Declared for the protocol; never sent.
    virtual void fileImportFinished(const QStringList& files, const QStringList& failedFiles,
                                    bool needExtraTipMessage) {
        (void)files, (void)failedFiles, (void)needExtraTipMessage;
    }
    // The end of one import, on the main thread, once per import (also a cancelled or empty
    // one): the clips opened and the paths refused, in list order, as they stood when that
    // import ended.
    virtual void fileImportFinishedWithObjects(
        const std::vector<std::shared_ptr<NRTimelineObject>>& objects,
        const QStringList& failedFiles, bool needExtraTipMessage) {
        (void)objects, (void)failedFiles, (void)needExtraTipMessage;
    }
    // Declared for the protocol; never sent.
    virtual void thumbImageDataFinished() {}
};
