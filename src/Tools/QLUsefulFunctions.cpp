#include "Tools/QLUsefulFunctions.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QWidget>

#include "Tools/ImageButton.h"

namespace {

const char* const kNoWriteMessage = "Please make sure the output folder has write privilege.";
const char* const kNoWriteInformative =
    "No write privilege for the target folder, please specify a new directory.";

FolderPanelRunner& panelRunner() {
    static FolderPanelRunner runner;
    return runner;
}

FolderAlertRunner& alertRunner() {
    static FolderAlertRunner runner;
    return runner;
}

std::optional<QString> runQtFolderPanel(const std::optional<QString>& start, QWidget* sheet) {
    QFileDialog panel(sheet);
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly, true);
    panel.setOption(QFileDialog::DontUseNativeDialog, true);
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setWindowModality(sheet ? Qt::WindowModal : Qt::ApplicationModal);
    if (start)
        panel.setDirectory(*start);
    if (panel.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = panel.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.first();
}

void runQtAlert(const QString& message, const QString& informative) {
    QMessageBox box(QMessageBox::Warning, QString(), message, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setInformativeText(informative);
    box.exec();
}

}  // namespace

void setButtonColor(ImageButton* button, const QColor& normalColor, const QColor& alterColor,
                    int fontSize) {
    if (!button)
        return;
    QFont font = QApplication::font();
    font.setPixelSize(qMax(1, fontSize));
    button->setTitleColor(normalColor);
    button->setTitleFont(font);
    button->setAlternateTitleColor(alterColor);
    button->setAlternateTitleFont(font);
}

qreal widthFittingText(qreal width, qreal textWidth) {
    return width < textWidth + 10 ? textWidth + 20 : width;
}

qreal resizeControlWithAttributedString(QWidget* controler, const QString& attributedString,
                                        const QFont& font) {
    if (!controler)
        return 0;
    const qreal w = controler->width();
    const qreal t = QFontMetricsF(font).size(Qt::TextSingleLine, attributedString).width();
    const qreal fitted = widthFittingText(w, t);
    if (fitted == w)
        return 0;
    controler->resize(qCeil(fitted), controler->height());
    return fitted - w;
}

std::optional<QString> repickFolderStartDirectory(const std::optional<QString>& base,
                                                  const std::optional<QString>& fallback) {
    if (base && QFileInfo(*base).isDir())
        return base;
    if (fallback)
        return fallback;
    if (base)
        return base;
    return std::nullopt;
}

void setRepickFolderRunners(FolderPanelRunner panel, FolderAlertRunner alert) {
    panelRunner() = std::move(panel);
    alertRunner() = std::move(alert);
}

std::optional<QString> repickFolder(const std::optional<QString>& baseFolder,
                                    const std::optional<QString>& withDefaultFolder,
                                    QWidget* withSheetModal) {
    const auto start = repickFolderStartDirectory(baseFolder, withDefaultFolder);
    const std::optional<QString> chosen = panelRunner() ? panelRunner()(start, withSheetModal)
                                                        : runQtFolderPanel(start, withSheetModal);
    if (!chosen || chosen->isEmpty()) {
        if (withSheetModal)
            return std::nullopt;
        return withDefaultFolder;
    }
    if (!QFileInfo(*chosen).isWritable()) {
        const QString message = QString::fromUtf8(kNoWriteMessage);
        const QString informative = QString::fromUtf8(kNoWriteInformative);
        if (alertRunner())
            alertRunner()(message, informative);
        else
            runQtAlert(message, informative);
    }
    return chosen;
}

bool makeSureFolderExist(const std::optional<QString>& folderPath) {
    if (!folderPath || folderPath->isEmpty())
        return false;
    const QFileInfo info(*folderPath);
    if (info.isDir())
        return true;
    // A file (or anything else) in the way is no folder: answering for its parent would let a
    // caller take a file for its output folder.
    if (info.exists() || info.isSymLink())
        return false;
    return QDir().mkpath(*folderPath) && QFileInfo(*folderPath).isDir();
}
