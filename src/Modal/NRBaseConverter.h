#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "Kest/Runtime/IKestMediaEncoder.h"
#include "Kest/Runtime/KestComPtr.h"
#include "Modal/LosslessCopyConverterDelegate.h"
#include "Modal/LosslessCopyFileImportDelegate.h"

class NRTimelineObject;

// Declared with the converter for the clip views that observe it; nothing posts it.
inline constexpr const char* NRMediaDrovikClipDataChangedNotification =
    "NRMediaDrovikClipDataChangedNotification";

// The converter: turns file paths into opened clips (import) and exports the first of them.
// This base holds what both halves share and does nothing itself; OVTimelineConverter gives the
// operations their bodies.
//
// Delegates are held weakly (std::weak_ptr): a delegate that has gone receives nothing.
// Threads: every public method on the main thread; the delegate fields are locked because the
// import queue reads the import delegate.
class NRBaseConverter {
  public:
    NRBaseConverter() = default;
    virtual ~NRBaseConverter() = default;
    NRBaseConverter(const NRBaseConverter&) = delete;
    NRBaseConverter& operator=(const NRBaseConverter&) = delete;

    // Starts an import of `files` and returns at once. The extension list is not used.
    virtual void addFiles(const QStringList& files, const QStringList& filterFileTypes) {
        (void)files, (void)filterFileTypes;
    }
    // Asks the running import to stop before its next file.
    void cancelImportFiles() { cancelImportFiles_.store(true); }

    virtual void start() {}
    virtual void pause() {}
    virtual void resume() {}
    virtual void stop() {}
    virtual void setOutput(const QString& path) { (void)path; }
    virtual void setEncodeParams(const QVariantMap& params) { (void)params; }

    std::shared_ptr<LosslessCopyConverterDelegate> convertDelegate() const;
    void setConvertDelegate(std::weak_ptr<LosslessCopyConverterDelegate> delegate);
    std::shared_ptr<LosslessCopyFileImportDelegate> importDelegate() const;
    void setImportDelegate(std::weak_ptr<LosslessCopyFileImportDelegate> delegate);
    bool isNeedNotAllow4kTip() const { return isNeedNotAllow4kTip_.load(); }
    void setIsNeedNotAllow4kTip(bool value) { isNeedNotAllow4kTip_.store(value); }

  protected:
    // Snapshots of the two lists (locked).
    std::vector<std::shared_ptr<NRTimelineObject>> filesInfo() const;
    QStringList failedFiles() const;

    // The media encoder, one reference owned; made and released by the export half.
    KestComPtr<IKestMediaEncoder> converter_;
    // Written by the import job, read by the main thread: guarded by listMutex_.
    mutable std::mutex listMutex_;
    std::vector<std::shared_ptr<NRTimelineObject>> arrFilesInfo_;
    QStringList arrFailedFiles_;
    std::atomic<bool> cancelImportFiles_{false};
    std::atomic<bool> isNeedNotAllow4kTip_{false};

  private:
    mutable std::mutex delegateMutex_;
    std::weak_ptr<LosslessCopyConverterDelegate> convertDelegate_;
    std::weak_ptr<LosslessCopyFileImportDelegate> importDelegate_;
};
