/*
 * Shows file-open and alert dialogs either through replaceable runners held in file-level function
 * objects or, when no runner is set, through QFileDialog and QMessageBox. A runner that is set
 * takes the call over entirely.
 */
#include "OrvaneMainWndCtrl/ShellShim/SheetHost.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {
SheetHost::OpenPanelRunner g_panel;
SheetHost::AlertRunner g_alert;
}  // namespace

void SheetHost::beginOpenPanel(QWidget* parent, const QStringList& extensions,
                               std::function<void(int, const QStringList&)> done) {
    if (g_panel)
        return g_panel(parent, extensions, std::move(done));
    QStringList patterns;
    // Extensions come without dots, e.g. {"mp4", "mov"} gives the filter "Video (*.mp4 *.mov)".
    for (const QString& e : extensions)
        patterns << "*." + e;
    const QStringList files = QFileDialog::getOpenFileNames(
        parent, QString(), QString(), QStringLiteral("Video (%1)").arg(patterns.join(' ')));
    // On this path done is called before returning, with 1 when at least one file was chosen and 0
    // when the dialog was cancelled.
    done(files.isEmpty() ? 0 : 1, files);
}
void SheetHost::runStandardAlert(QWidget* parent, const QString& title, const QString& message,
                                 const QImage& icon) {
    if (g_alert)
        return g_alert(parent, title, message, icon);
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(message);
    if (!icon.isNull())
        box.setIconPixmap(QPixmap::fromImage(icon));
    // exec blocks until the alert is dismissed.
    box.exec();
}
void SheetHost::setOpenPanelRunner(OpenPanelRunner runner) {
    g_panel = std::move(runner);
}
void SheetHost::setAlertRunner(AlertRunner runner) {
    g_alert = std::move(runner);
}
