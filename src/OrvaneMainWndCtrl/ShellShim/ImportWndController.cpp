/*
 * Builds a bare window with a Cancel button on first load, and logs import calls into `seen`: each
 * start's current file name, and each end's failed files joined by commas.
 */
#include "OrvaneMainWndCtrl/ShellShim/ImportWndController.h"

#include <QPushButton>

#include "Platform/MainQueue.h"

ImportWndController::ImportWndController(const QString&) {}
ImportWndController::~ImportWndController() {
    delete window_.data();
}
void ImportWndController::loadWindow() {
    if (window_)
        return;
    window_ = new QWidget;
    _cancelButton = new QPushButton(QStringLiteral("Cancel"), window_);
}
void ImportWndController::loadFilesStart(const QVariantMap& progress) {
    // The start entry is queued on the main queue while loadFilesEnd appends at once, so an end
    // entry can land before an earlier start.
    MainQueue::async(
        [this, progress] { seen << progress.value("ImportCurrentMediaFileKey").toString(); });
}
void ImportWndController::loadFilesEnd(const QStringList& failed, bool) {
    seen << QStringLiteral("end:") + failed.join(',');
}
