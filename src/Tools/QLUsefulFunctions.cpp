/*
 * Helpers several windows share, mostly about choosing an output folder. A folder choice runs
 * repickFolderStartDirectory, then the panel runner (or runFolderPanel through SheetHost and
 * ModalRunner when none is set), then a write check that may raise alertNoWritePrivilege. The two
 * runners are function-local statics kept for the whole program and replaced through
 * setRepickFolderRunners; an empty one sends calls to the SheetHost defaults. The other functions
 * keep no state.
 */
#include "Tools/QLUsefulFunctions.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>
#include <memory>

#include "Platform/ModalRunner.h"
#include "Platform/SheetHost.h"
#include "Tools/ImageButton.h"

namespace {

const char* const kNoWriteMessage = "Please make sure the output folder has write privilege.";
const char* const kNoWriteInformative =
    "No write privilege for the target folder, please specify a new directory.";

FolderPanelRunner& panelRunner() {
    // Built on first use and starts empty, which selects the default panel.
    static FolderPanelRunner runner;
    return runner;
}

FolderAlertRunner& alertRunner() {
    static FolderAlertRunner runner;
    return runner;
}

// The folder panel through the sheet host. With a window it is a sheet, and this waits for it in
// a modal run that the sheet's completion stops; without one the host runs it modally itself.
// The completion owns what it writes: when something else ends the wait, this returns nothing and
// a completion arriving later touches only its own state.
std::optional<QString> runFolderPanel(const std::optional<QString>& start, QWidget* sheet) {
    SheetHost::OpenPanelOptions options;
    options.canChooseFiles = false;
    options.canChooseDirectories = true;
    options.allowsMultipleSelection = false;
    options.canCreateDirectories = true;
    if (start)
        options.directory = *start;
    // Shared with the completion, which may run after this function returns, so it lives in a
    // shared_ptr that the lambda keeps alive.
    struct Wait {
        std::optional<QString> result;
        bool ended = false;
        bool waiting = false;
        QPointer<QWidget> panel;
    };
    const auto wait = std::make_shared<Wait>();
    wait->panel = SheetHost::current().beginOpenPanel(
        sheet, options, [wait](int response, const QStringList& paths) {
            // A second completion, or one after the wait ended, is dropped.
            if (wait->ended)
                return;
            wait->ended = true;
            // Only the run this function waits in; never an outer one.
            if (wait->waiting && wait->panel && ModalRunner::current().modalWindow() == wait->panel)
                ModalRunner::current().stopModal();
            // Cancel or an empty selection leaves the result empty; only the first path is kept.
            if (response == SheetHost::kOKButton && !paths.isEmpty())
                wait->result = paths.first();
        });
    // If the completion already ran inside beginOpenPanel, or no panel came back, there is nothing
    // to wait for.
    if (!wait->ended && wait->panel) {
        // Marks the modal run as this function's own, so the completion stops only it.
        wait->waiting = true;
        ModalRunner::current().runModalForWindow(wait->panel);
        wait->waiting = false;
    }
    // Ended some other way: a completion after this point changes nothing for the caller.
    wait->ended = true;
    return wait->result;
}

void runAlert(const QString& message, const QString& informative) {
    SheetHost::AlertOptions options;
    options.style = SheetHost::AlertStyle::Warning;
    options.messageText = message;
    options.informativeText = informative;
    SheetHost::current().runAlert(options);
}

}  // namespace

bool isEditingText(const QWidget* focus) {
    if (!focus)
        return false;
    if (auto* line = qobject_cast<const QLineEdit*>(focus))
        return !line->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(focus))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(focus))
        return !plain->isReadOnly();
    // Read-only text widgets take no typing, but any spin box counts, read-only or not.
    return qobject_cast<const QAbstractSpinBox*>(focus) != nullptr;
}

void fillWithSheetGrey(QWidget* window) {
    // Without autoFillBackground the palette's Window colour is not painted.
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor(236, 236, 236));
    window->setPalette(palette);
}

void setButtonColor(ImageButton* button, const QColor& normalColor, const QColor& alterColor,
                    int fontSize) {
    if (!button)
        return;
    QFont font = QApplication::font();
    // Clamped to at least 1, so zero or negative sizes still give a valid font.
    font.setPixelSize(qMax(1, fontSize));
    button->setTitleColor(normalColor);
    button->setTitleFont(font);
    button->setAlternateTitleColor(alterColor);
    button->setAlternateTitleFont(font);
}

qreal widthFittingText(qreal width, qreal textWidth) {
    // Width 100 and text 95: 100 < 105, so 115. Text 85: 100 is not below 95, so it stays 100.
    return width < textWidth + 10 ? textWidth + 20 : width;
}

qreal resizeControlWithAttributedString(QWidget* controler, const QString& attributedString,
                                        const QFont& font) {
    if (!controler)
        return 0;
    const qreal w = controler->width();
    const qreal t = QFontMetricsF(font).size(Qt::TextSingleLine, attributedString).width();
    const qreal fitted = widthFittingText(w, t);
    // An unchanged width means no resize and 0 added.
    if (fitted == w)
        return 0;
    // Rounded up to whole pixels, while the answer is the unrounded difference.
    controler->resize(qCeil(fitted), controler->height());
    return fitted - w;
}

std::optional<QString> repickFolderStartDirectory(const std::optional<QString>& base,
                                                  const std::optional<QString>& fallback) {
    // A base that is a directory wins. A missing base yields to the fallback but is still used
    // when there is none: base missing and no fallback give the base.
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
    // A test runner, when set, replaces the panel entirely.
    const std::optional<QString> chosen = panelRunner() ? panelRunner()(start, withSheetModal)
                                                        : runFolderPanel(start, withSheetModal);
    // An empty path counts as a cancel.
    if (!chosen || chosen->isEmpty()) {
        if (withSheetModal)
            return std::nullopt;
        return withDefaultFolder;
    }
    // The choice is returned even after the warning; isWritable is also false for a path that does
    // not exist.
    if (!QFileInfo(*chosen).isWritable())
        alertNoWritePrivilege();
    return chosen;
}

void alertNoWritePrivilege() {
    const QString message = QString::fromUtf8(kNoWriteMessage);
    const QString informative = QString::fromUtf8(kNoWriteInformative);
    // An empty alert runner selects the SheetHost alert.
    if (alertRunner())
        alertRunner()(message, informative);
    else
        runAlert(message, informative);
}

bool makeSureFolderExist(const std::optional<QString>& folderPath) {
    // No path, or an empty one, never counts as a folder.
    if (!folderPath || folderPath->isEmpty())
        return false;
    const QFileInfo info(*folderPath);
    // isDir follows links, so a link to a directory is accepted as it stands.
    if (info.isDir())
        return true;
    // A file (or anything else) in the way is no folder: answering for its parent would let a
    // caller take a file for its output folder.
    if (info.exists() || info.isSymLink())
        return false;
    // mkpath makes the missing parents too; the isDir recheck confirms a folder stands there
    // afterwards.
    return QDir().mkpath(*folderPath) && QFileInfo(*folderPath).isDir();
}
