/*
 * Locked accessors of the converter base: delegateMutex_ guards the two weak delegates, listMutex_
 * the two import lists, and each reader returns a copy so no lock is held once it returns.
 */
#include "Modal/NRBaseConverter.h"

std::shared_ptr<LosslessCopyConverterDelegate> NRBaseConverter::convertDelegate() const {
    std::lock_guard lock(delegateMutex_);
    // Empty once the delegate has gone, so a caller must check before sending.
    return convertDelegate_.lock();
}

void NRBaseConverter::setConvertDelegate(std::weak_ptr<LosslessCopyConverterDelegate> delegate) {
    std::lock_guard lock(delegateMutex_);
    convertDelegate_ = std::move(delegate);
}

std::shared_ptr<LosslessCopyFileImportDelegate> NRBaseConverter::importDelegate() const {
    std::lock_guard lock(delegateMutex_);
    return importDelegate_.lock();
}

void NRBaseConverter::setImportDelegate(std::weak_ptr<LosslessCopyFileImportDelegate> delegate) {
    std::lock_guard lock(delegateMutex_);
    importDelegate_ = std::move(delegate);
}

std::vector<std::shared_ptr<NRTimelineObject>> NRBaseConverter::filesInfo() const {
    std::lock_guard lock(listMutex_);
    return arrFilesInfo_;
}

QStringList NRBaseConverter::failedFiles() const {
    std::lock_guard lock(listMutex_);
    return arrFailedFiles_;
}
