#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "Platform/WindowController.h"

class QLabel;
class QProgressBar;
class ImageButton;

// The import progress sheet: which file is being opened (index, count, path), a spinning
// indicator and Cancel. Attached to `modalForWindow` at the first progress report of an import,
// detached at its end; refused files are then listed in the shared alert, as a sheet on the same
// window, with a link to the editor's support page.
//
// loadFilesStart and loadFilesEnd may be called on any thread: each only queues its step on the
// main queue. Everything else: main thread.
class ImportWndController : public WindowController {
    Q_OBJECT
  public:
    explicit ImportWndController(const QString& windowNibName = "ImportProgressWindow");
    ~ImportWndController() override;

    // Any thread. Shows the sheet (when not attached) and the text for the file of `progress`
    // (ImportCurrentMediaFileKey, ImportCurrentMediaFileIndexKey, ImportMediaFileCountKey); a
    // dictionary missing one of them changes nothing.
    void loadFilesStart(const QVariantMap& progress);
    // Any thread. Detaches the sheet; with failed paths, shows them in the alert. `needExtraTip`
    // is not used. `ended`, when given, runs on the main thread once the sheet is down and, with
    // failed paths, once the user has closed their alert: nothing of this import is attached to
    // the window any more.
    void loadFilesEnd(const QStringList& failedFiles, bool needExtraTip,
                      std::function<void()> ended = {});
    // Sets the Cancel button's action, now or when the button is built.
    void setCancelLoadTarget(std::function<void()> action);

    bool isRunModalNow() const { return _isRunModalNow; }
    void setIsRunModalNow(bool value) { _isRunModalNow = value; }
    std::optional<QString> importFailedTipString() const { return _importFailedTipString; }
    void setImportFailedTipString(const std::optional<QString>& text) {
        _importFailedTipString = text;
    }
    QWidget* modalForWindow() const { return _modalForWindow; }
    void setModalForWindow(QWidget* window) { _modalForWindow = window; }
    std::optional<QString> loadTitle() const { return _loadTitle; }
    void setLoadTitle(const std::optional<QString>& title) { _loadTitle = title; }

    // The details text of the failure alert: every path followed by "\r\n".
    static QString failedFilesDetails(const QStringList& failedFiles);
    // The progress text: "<Loading files>(<index>/<count>):\n<path>".
    static QString progressText(const QString& path, int index, int count);
    // The editor's "SupportURL": its bundle is three folders above this tool's bundle. Nullopt
    // when it cannot be read.
    static std::optional<QString> editorSupportURL();

    // Outlets, built with the window.
    QPointer<ImageButton> _cancelButton;
    QPointer<QLabel> _loadingFileLabel;
    QPointer<QProgressBar> _loadingPrg;

  protected:
    QWidget* makeWindow() override;
    void awakeFromNib() override;

  private:
    void showSheetWnd();
    void progressStep(const QVariantMap& progress);
    void endStep(const QStringList& failedFiles, std::function<void()> ended);

    bool _isRunModalNow = false;
    std::optional<QString> _importFailedTipString = QString("Failed in Loading files.");
    QPointer<QWidget> _modalForWindow;
    std::optional<QString> _loadTitle;
    std::function<void()> cancelAction_;
};
