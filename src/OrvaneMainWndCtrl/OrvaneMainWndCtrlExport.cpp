// The export flow: the settings window, the output path and parameters, the free-space check,
// the usage report and the progress window.
#include "Modal/CommonFunc.h"
#include "Modal/NRTimelineObject.h"
#include "Modal/OVTimelineConverter.h"
#include "OrvaneMainWndCtrl/ExportPlan.h"
#include "OrvaneMainWndCtrl/MainWndGeometry.h"
#include "OrvaneMainWndCtrl/OVWindow.h"
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"
#include "OrvaneMainWndCtrl/StandIns/ExportProgressWindowControllerStandIn.h"
#include "OrvaneMainWndCtrl/StandIns/VideoExportWindowControllerStandIn.h"
#include "Platform/ImageStore.h"
#include "Platform/L10n.h"
#include "Platform/ModalRunner.h"
#include "Platform/SheetHost.h"

namespace {

const QString kSameAsSource = QStringLiteral("Same as Source");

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
    runHoldingImports([this] { exportFlow(); });
}

void OrvaneMainWndCtrl::exportFlow() {
    const QRectF mainFrame = window_ ? QRectF(window_->frameGeometry()) : QRectF();

    exportWindowController = std::make_unique<VideoExportWindowControllerStandIn>(
        QStringLiteral("VideoExportWindowController"));
    VideoExportWindowControllerStandIn* dialog = exportWindowController.get();
    dialog->loadWindow();
    centreOn(dialog->window(), mainFrame);
    dialog->fileNameTextFiled->setText(QStringLiteral("My Video"));
    dialog->_videoConvertMode = VideoExportWindowControllerStandIn::kVekConvertMode;
    if (_timelineOject)
        dialog->_sourceResolution = _timelineOject->resolution();
    dialog->loadFrameRatePopButtonMenu();
    dialog->_sourceFramerate = _timelineOject ? double(_timelineOject->originFrameRate()) : 30.0;
    if (ModalRunner::current().runModalForWindow(dialog->window()) != ModalRunner::kStopResponse ||
        !dialog->outPutSaveFolderPath)
        return;

    pauseIfPlaying();
    auto progress = std::make_shared<ExportProgressWindowControllerStandIn>(
        QStringLiteral("ExportProgressWindowController"));
    progress->loadWindow();
    centreOn(progress->window(), mainFrame);

    const QString folder = *dialog->outPutSaveFolderPath;
    const QString extension = ExportPlan::extensionFor(dialog->_formatStringValue);
    const QString outputPath =
        ExportPlan::outputPath(folder, dialog->getExportFileName(), extension);
    const QSizeF size =
        dialog->getResolutionStringToSize(dialog->_resolutionStringValue.value_or(kSameAsSource));
    const double frameRate =
        dialog->getFrameRateStringToDouble(dialog->_framerateStringValue.value_or(kSameAsSource));

    progress->_losslessCopyConverter = _convertObj.get();
    if (_convertObj) {
        _convertObj->setConvertDelegate(progress);
        _convertObj->setOutput(outputPath);
        // Always given, also empty: the previous export's parameters must not carry over.
        _convertObj->setEncodeParams(ExportPlan::encodeParams(frameRate, size));
    }

    const SpaceCheck space = isEnoughSpaceForExport(folder);
    if (!space.enough) {
        beginSheetModalForNotEnoughSpace(space.exportSize);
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
    progress->_outputFileName = QStringLiteral("%1.%2").arg(dialog->getExportFileName(), extension);
    progress->doSameThing = dialog->_doSameThing;
    progress->videoConvertMode = dialog->_videoConvertMode;

    if (_convertObj)
        _convertObj->start();
    ModalRunner::current().runModalForWindow(progress->window());

    // Whatever the outcome, the clip follows the player's size again.
    if (_timelineOject) {
        _timelineOject->setEnableChangeRenderSize(true);
        _timelineOject->setRenderSize(calculatePlayerFrame().size());
    }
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
    alert.messageText = message;
    alert.icon = ImageStore::named(QStringLiteral("vvicon"));
    SheetHost::current().runAlert(alert);
}
