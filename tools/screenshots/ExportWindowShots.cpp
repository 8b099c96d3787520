// Pictures of the export windows: the settings window as the main window opens it, the progress
// window mid-way and paused, the shut-down countdown alert, and the alert for an output folder
// that cannot be made.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include "Platform/ModalRunner.h"
#include "Platform/SheetHost.h"
#include "ScreenshotRegistry.h"
#include "Tools/QLUsefulFunctions.h"
#include "ViewController/ExportWindowCtrl/ExportProgressWindowController.h"
#include "ViewController/ExportWindowCtrl/VideoExportWindowController.h"

namespace {

// Saves the alert being run as `name`, then answers it with its first button.
void saveShownAlertAndAnswer(const QString& outDir, const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(w) && w->isVisible())
            screenshots::save(w, outDir, name);
    }
    ModalRunner::current().stopModalWithCode(SheetHost::kAlertFirstButtonReturn);
}

}  // namespace

ORVANE_SCREENSHOT("export-settings") {
    VideoExportWindowController ctl;
    ctl.loadWindow();
    ctl.fileNameTextFiled->setText("My Video");
    ctl._videoConvertMode = kVekConvertMode;
    ctl._sourceResolution = QSizeF(1920, 1080);
    ctl.loadFrameRatePopButtonMenu();
    ctl._sourceFramerate = 29.97;
    screenshots::save(ctl.window(), outDir, "export-settings");
}

ORVANE_SCREENSHOT("export-progress") {
    auto ctl = std::make_shared<ExportProgressWindowController>();
    ctl->loadWindow();
    ctl->converterProgressChanged(42);
    screenshots::save(ctl->window(), outDir, "export-progress");
    ctl->clickPauseConverter();
    screenshots::save(ctl->window(), outDir, "export-progress-paused");
    ctl->orderOut();
}

ORVANE_SCREENSHOT("export-shutdown-countdown") {
    auto ctl = std::make_shared<ExportProgressWindowController>();
    ctl->loadWindow();
    ctl->window()->show();
    ctl->setFinishStateForControls();
    // While the alert runs: three seconds of countdown, the picture, then the alert's button.
    QTimer::singleShot(100, [ctl, outDir] {
        for (int i = 0; i < 3; ++i)
            ctl->shutDownTimerFired();
        saveShownAlertAndAnswer(outDir, "export-shutdown-countdown");
    });
    ctl->shutDownComputer();
}

ORVANE_SCREENSHOT("export-no-write-privilege") {
    QTimer::singleShot(100,
                       [outDir] { saveShownAlertAndAnswer(outDir, "export-no-write-privilege"); });
    alertNoWritePrivilege();
}
