// The export flow: the settings window, the output path and parameters, the output folder, the
// free-space check, the usage report and the progress window.
#include <QLineEdit>

#include "Modal/CommonFunc.h"
#include "Modal/NRTimelineObject.h"
#include "Modal/OVTimelineConverter.h"
#include "OrvaneMainWndCtrl/ExportPlan.h"
#include "OrvaneMainWndCtrl/MainWndGeometry.h"
#include "OrvaneMainWndCtrl/OVWindow.h"
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"

#include "Platform/ImageStore.h"
#include "Platform/L10n.h"
#include "Platform/ModalRunner.h"
#include "Platform/SheetHost.h"
#include "Tools/QLUsefulFunctions.h"
#include "ViewController/ExportWindowCtrl/ExportProgressWindowController.h"
#include "ViewController/ExportWindowCtrl/VideoExportWindowController.h"

namespace {

// Centres `window` on the main window's frame; nothing when either is missing.
void centreOn(QWidget* window, const QRectF& mainFrame) {
    if (!window || mainFrame.isNull())
        return;
    window->move(MainWndGeometry::centredOrigin(mainFrame, QSizeF(window->frameGeometry().size()))
                     .toPoint());
}

}  // namespace

void OrvaneMainWndCtrl::clickExport() {
    pauseIfPlaying();
    doExportWindow();
}

void OrvaneMainWndCtrl::doExportWindow() {
    // Never over a clip that an import under way is about to replace.
    if (waitForImports([this] { doExportWindow(); }))
        return;
    runHoldingImports([this] { exportFlow(); });
}

void OrvaneMainWndCtrl::exportFlow() {
    const QRectF mainFrame = window_ ? QRectF(window_->frameGeometry()) : QRectF();

    // The settings window, kept until the next export.
    exportWindowController = std::make_unique<VideoExportWindowController>();
    VideoExportWindowController* dialog = exportWindowController.get();
    dialog->loadWindow();
    centreOn(dialog->window(), mainFrame);
    dialog->fileNameTextFiled->setText(QStringLiteral("My Video"));
    dialog->_videoConvertMode = kVekConvertMode;
    if (_timelineOject)
        dialog->_sourceResolution = _timelineOject->resolution();
    dialog->loadFrameRatePopButtonMenu();
    dialog->_sourceFramerate = _timelineOject ? double(_timelineOject->originFrameRate()) : 30.0;
    if (ModalRunner::current().runModalForWindow(dialog->window()) != ModalRunner::kStopResponse ||
        !dialog->outPutSaveFolderPath)
        return;

    pauseIfPlaying();
    const QString folder = *dialog->outPutSaveFolderPath;
    // Asked once: the free name must be the one both the encoder and the progress window use.
    const QString baseName = dialog->getExportFileName();
    const QString extension = dialog->selectedFormatExtension();
    const QString outputPath = ExportPlan::outputPath(folder, baseName, extension);
    const QSizeF size = dialog->selectedResolution();
    const double frameRate = dialog->selectedFramerate();

    auto progress = std::make_shared<ExportProgressWindowController>();
    progress->loadWindow();
    centreOn(progress->window(), mainFrame);
    if (_convertObj) {
        progress->setLosslessCopyConverter(_convertObj.get());
        _convertObj->setOutput(outputPath);
        // Always given, also empty: the previous export's parameters must not carry over.
        _convertObj->setEncodeParams(ExportPlan::encodeParams(frameRate, size));
    }

    // Whatever the outcome from here on, the clip follows the player's size again afterwards.
    const auto releaseRenderSize = [this] {
        if (_timelineOject) {
            _timelineOject->setEnableChangeRenderSize(true);
            _timelineOject->setRenderSize(calculatePlayerFrame().size());
        }
    };

    // A missing folder (one chosen and deleted since, or a default never made) would read as no
    // free space: it is made first, and one that cannot be made is named as such.
    if (!makeSureFolderExist(folder)) {
        alertNoWritePrivilege();
        releaseRenderSize();
        return;
    }

    const SpaceCheck space = isEnoughSpaceForExport(folder);
    if (!space.enough) {
        beginSheetModalForNotEnoughSpace(space.exportSize);
        releaseRenderSize();
        return;
    }

    const std::optional<QVariantMap> info =
        _convertObj ? _convertObj->sourceCodecInfo() : std::nullopt;
    exportDatasForGoogleAnalytic(
        outputPath.section(QLatin1Char('/'), -1), folder, space.exportSize, extension,
        ExportPlan::durationSeconds(info),
        ExportPlan::resolutionText(size, _timelineOject ? _timelineOject->resolution() : QSizeF()),
        ExportPlan::frameRateText(frameRate), _timelineOject ? _timelineOject->freezeCount() : 0,
        _timelineOject ? _timelineOject->markInfoCount() : 0);

    progress->_outputFilePath = folder;
    progress->_outputFileName = baseName + QLatin1Char('.') + extension;
    progress->doSameThing = dialog->_doSameThing;
    progress->videoConvertMode = dialog->_videoConvertMode;

    if (_convertObj)
        _convertObj->start();
    // Ends by every way an export ends; the progress window's state tells which.
    ModalRunner::current().runModalForWindow(progress->window());
    releaseRenderSize();
    progress.reset();
}

OrvaneMainWndCtrl::SpaceCheck OrvaneMainWndCtrl::isEnoughSpaceForExport(const QString& devicePath) {
    if (!_convertObj)
        return {};
    const std::optional<int64_t> estimate =
        ExportPlan::sizeEstimate(_convertObj->sourceCodecInfo());
    if (!estimate)
        return {};
    const float freeMiB =
        freeSpaceFunction ? freeSpaceFunction(devicePath) : getLocalDeviceSize(devicePath);
    return {ExportPlan::isEnoughSpace(*estimate, freeMiB), *estimate};
}

void OrvaneMainWndCtrl::beginSheetModalForNotEnoughSpace(int64_t size) {
    const QByteArray format = L10n::tr(
                                  "No enough space available for the output file（s），"
                                  "please free up %0.1f MB disk space.")
                                  .toUtf8();
    const QString message = QString::asprintf(format.constData(), double(size));
    SheetHost::AlertOptions alert;
    alert.title = L10n::tr("Vantrel Orvane Tool");
    alert.messageText = message;
    alert.icon = ImageStore::named(QStringLiteral("vvicon"));
    if (window_)
        alert.centreOn = window_->frameGeometry();
    SheetHost::current().runAlert(alert);
}
