#pragma once

#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>

#include "Platform/WindowController.h"
#include "ViewController/ExportWindowCtrl/VideoConvertMode.h"

class ImageButton;
class QFrame;
class QLabel;
class QLineEdit;
class QLCustomPopupButton;

// The export settings window: file name, output folder, format, resolution, frame rate and the
// after-export action, restored from and stored in the user defaults. A new controller serves one
// export.
//
// The owner's contract (main thread):
//   1. construct, loadWindow() (the set-up restores the last choices), centre the window;
//   2. set the file-name field's text, _videoConvertMode, _sourceResolution, call
//      loadFrameRatePopButtonMenu(), set _sourceFramerate;
//   3. ModalRunner::runModalForWindow(window()): -1000 after OK, -1001 after Cancel or a close.
//      When the window is shown the frame rate is settled: a chosen rate that the menu no longer
//      offers becomes the appropriate one for _sourceFramerate, so the rate shown is the rate
//      read;
//   4. after -1000 with outPutSaveFolderPath set, read outPutSaveFolderPath, getExportFileName(),
//      selectedFormatExtension(), selectedResolution(), selectedFramerate(), _doSameThing and
//      _videoConvertMode.
// OK refuses a file name holding "/" or NUL with a message and keeps the window open. OK, Cancel
// and closing all remember the output folder.
class VideoExportWindowController : public WindowController {
    Q_OBJECT
  public:
    explicit VideoExportWindowController(
        const QString& windowNibName = QStringLiteral("VideoExportWindowController"));
    ~VideoExportWindowController() override;

    // ---- Outlets, built with the window ----
    QPointer<QFrame> formatBox;
    QPointer<QFrame> spiteLine;
    QPointer<QLCustomPopupButton> outputPathPopBtn;
    QPointer<QLabel> lblOutputPath;
    QPointer<QLabel> lblFileName;
    QPointer<QLineEdit> fileNameTextFiled;
    QPointer<QLabel> currentPageTip;
    QPointer<QLabel> currentPageIconView;
    QPointer<QLCustomPopupButton> combAfterPopButton;
    QPointer<QLCustomPopupButton> formatPopButton;
    QPointer<QLCustomPopupButton> frameRatePopButton;
    QPointer<QLCustomPopupButton> resolutionPopButton;
    QPointer<ImageButton> OKButton;
    QPointer<ImageButton> cancleButton;
    QPointer<QLabel> lblFormat;
    QPointer<QLabel> lblFrameRate;
    QPointer<QLabel> lblResolution;

    // ---- State; the choices are the untranslated menu texts ----
    // The output folder: none until the window has loaded, then always a folder path.
    std::optional<QString> outPutSaveFolderPath;
    // The folder of the chosen-folder item while that item is in the pop-up.
    std::optional<QString> outUserFolderPath;
    QString _doSameThing = QString::fromLatin1(kDoNothingAction);
    VideoConvertMode _videoConvertMode = kDrovikConvertMode;
    // "MP4" or "MOV"; none means "MP4".
    std::optional<QString> _formatStringValue;
    std::optional<QString> _resolutionStringValue;
    std::optional<QString> _framerateStringValue;
    // The clip's size and rate; absent stands for 1080 x 720 and 30.
    std::optional<QSizeF> _sourceResolution = QSizeF(0, 0);
    std::optional<double> _sourceFramerate = 0.0;
    // The source file's extension, for the name check outside kVekConvertMode.
    std::optional<QString> _sourceExtension;

    // ---- Reading the choices ----
    QSizeF selectedResolution() const;
    double selectedFramerate() const;
    // The format in lower case, "mp4" when none is chosen.
    QString selectedFormatExtension() const;
    QString doSomeThingAfterConverter() const { return _doSameThing; }
    static QString getFrameExtensionString(const QString& value) { return value.toLower(); }
    QSizeF getResolutionStringToSize(const QString& value) const;
    double getFrameRateStringToDouble(const QString& value) const;
    // The output file's base name: the typed name trimmed ("My Video" when empty or not one path
    // component), numbered "-n" while something stands at <folder>/<name>.<extension>.
    QString getExportFileName() const;

    // ---- Menus ----
    void loadResolutionPopButtonMenu();
    // Rebuilds the frame-rate menu for the chosen resolution and shows the chosen rate when the
    // menu offers it; the owner calls it again once the clip's size is set.
    void loadFrameRatePopButtonMenu();
    void loadFormatPopButtonMenu();
    void loadConvertAfterPoppuButton();
    void loadOutputButtonMenu();
    void initSelectResolutionPopButton();
    void initSelectFrameRatePopButton();
    void initSelectFormatPopButton();
    void setSelectedItemForPupButton();
    void resetOutputButtonMenuForUserSelectedFolder();
    QStringList getFramerateArrWithResolution() const;
    QString selectAppropriateFrameRate() const;
    // Keeps the chosen rate when the menu offers it, else takes selectAppropriateFrameRate();
    // selects it. Runs when the window is shown and after a new resolution.
    void applyAppropriateFrameRate();

    // ---- User actions (the index of the chosen item of that pop-up) ----
    void selectedItemforResolution(int index);
    void selectedItemforFrameRate(int index);
    void selectedItemforFormat(int index);
    void selectedItemToSameNothing(int index);
    void selectMoviesOutputFolder();
    void selectDocumentsOutputFolder();
    void selectDownloadsOutputFolder();
    void selectDesktopOutputFolder();
    void selectOthersOutputFolder();
    void selectUsersOutputFolder();
    void clickOKButton();
    void clickCancelButton();
    void saveUserSelectedFolder();

    // The folder pop-up's item actions (stored with each item).
    enum FolderItemAction {
        kNoFolderAction = 0,
        kMoviesOutputFolderAction,
        kDocumentsOutputFolderAction,
        kDownloadsOutputFolderAction,
        kDesktopOutputFolderAction,
        kOthersOutputFolderAction,
        kUsersOutputFolderAction,
    };
    // The item roles: the represented text, and the folder item's action.
    static constexpr int kRepresentedRole = 0x0100;  // Qt::UserRole
    static constexpr int kFolderActionRole = 0x0101;

  protected:
    QWidget* makeWindow() override;
    void awakeFromNib() override;
    bool windowShouldClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void restoreOutputFolder();
    void folderItemActivated(int index);
    void selectItemWithTitle(QLCustomPopupButton* popUp, const QString& title);
    void showFolderIcon();
    void endModalRun(int code);
};
