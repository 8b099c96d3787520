// Pictures of the shell's windows: the alert, the import progress sheet, the pre-render window,
// and a sheet of the shared artwork.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QWidget>

#include "ImportProgress/ImportWndController.h"
#include "InfoAlertWnd/InfoAlertController.h"
#include "Modal/LosslessCopyFileImportDelegate.h"
#include "Platform/ImageStore.h"
#include "Platform/MainQueue.h"
#include "PretreatmentWndctl/PreTreatmentWndCtl.h"
#include "ScreenshotRegistry.h"
#include "Tools/ControlArtwork.h"
#include "Tools/ImageButton.h"
#include "Tools/ShellArtwork.h"

ORVANE_SCREENSHOT("alert-details") {
    // The details list is separated by CRLF; the empty second text and third button leave those
    // parts out.
    InfoAlertController::runAlertSheet(
        "Failed in Loading files.", "",
        "/home/user/Videos/GOPR0042.MP4\r\n/home/user/Videos/broken.mov\r\n", "Show details", "OK",
        "", "For more information, please click here to contact our support team.", nullptr,
        QString("https://www.vantrel.com/support/"));
    // This shared controller is the one runAlertSheet used, so its window is the alert just run.
    InfoAlertController* alert = InfoAlertController::sharedAlertController();
    screenshots::save(alert->window(), outDir, "alert");
    alert->setShowDetails(true);
    screenshots::save(alert->window(), outDir, "alert-details");
    // The first button closes the alert, and draining the main queue lets that finish before the
    // next alert reuses the same controller.
    alert->btnFirst_->click();
    MainQueue::drain();

    InfoAlertController::runAlertSheet(
        "Do you want to keep the changes?\nThey apply to the open clip.",
        "The clip keeps its marks until you clear it.", "", "Show details", "Keep", "Discard", "",
        nullptr, std::nullopt);
    screenshots::save(alert->window(), outDir, "alert-two-buttons");
    alert->btnFirst_->click();
    MainQueue::drain();
}

ORVANE_SCREENSHOT("import-progress") {
    QWidget mainWindow;
    mainWindow.resize(900, 600);
    mainWindow.show();
    ImportWndController sheet;
    sheet.loadWindow();
    sheet.setModalForWindow(&mainWindow);
    // The progress reports file 1 of 3.
    sheet.loadFilesStart({{ImportCurrentMediaFileKey, "/home/user/Videos/Ride/GOPR0042.MP4"},
                          {ImportCurrentMediaFileIndexKey, qulonglong(1)},
                          {ImportMediaFileCountKey, qulonglong(3)}});
    MainQueue::drain();
    screenshots::save(sheet.window(), outDir, "import-progress");
    sheet.loadFilesEnd({}, false);
    // The queue is drained again, so the work that loadFilesEnd posts runs before the sheet goes
    // out of scope.
    MainQueue::drain();
}

ORVANE_SCREENSHOT("pre-render") {
    PreTreatmentWndCtl ctl;
    ctl.loadWindow();
    ctl.setProgress(42.5);
    screenshots::save(ctl.window(), outDir, "pre-render");
}

ORVANE_SCREENSHOT("shell-artwork") {
    ControlArtwork::registerImages();
    ShellArtwork::registerImages();
    const QStringList names = ShellArtwork::names();
    constexpr int kCell = 150, kColumns = 6, kCellHeight = 110;
    // Rows are rounded up; for example, 13 names need (13 + 5) / 6 = 3 rows.
    const int rows = (int(names.size()) + kColumns - 1) / kColumns;
    QImage sheet(kCell * kColumns, kCellHeight * rows, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(210, 210, 210));
    QPainter p(&sheet);
    QFont font = QApplication::font();
    font.setPixelSize(9);
    p.setFont(font);
    for (int i = 0; i < names.size(); ++i) {
        const QRect cell((i % kColumns) * kCell, (i / kColumns) * kCellHeight, kCell, kCellHeight);
        QImage image = ImageStore::named(names[i]);
        // Only images larger than 140 x 86 are scaled down, with their proportions kept; smaller
        // ones keep their own size.
        if (image.width() > kCell - 10 || image.height() > kCellHeight - 24)
            image = image.scaled(kCell - 10, kCellHeight - 24, Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);
        // Each image is centred across its cell 6 pixels from the top, leaving the bottom band for
        // its name.
        p.drawImage(cell.x() + (kCell - image.width()) / 2, cell.y() + 6, image);
        p.setPen(Qt::black);
        p.drawText(cell.adjusted(2, 0, -2, -3), Qt::AlignHCenter | Qt::AlignBottom, names[i]);
    }
    p.end();
    QLabel label;
    label.setPixmap(QPixmap::fromImage(sheet));
    label.resize(sheet.size());
    screenshots::save(&label, outDir, "shell-artwork");
}
