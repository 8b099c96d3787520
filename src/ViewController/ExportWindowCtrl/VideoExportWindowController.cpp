/*
 * Builds and runs the export settings window: makeWindow lays out fixed-position widgets and
 * connects each pop-up's activation to a handler, and awakeFromNib fills the texts, restores the
 * stored output folder and after-export action, and rebuilds every menu in dependency order. Menu
 * items show localised titles but carry their untranslated text as item data. The handlers store
 * that text in the user defaults and in the matching state field. The frame-rate menu depends on
 * the chosen resolution and is settled again when the window is shown. OK, Cancel and closing each
 * end only this window's modal run, with the stop or abort code.
 */
#include "ViewController/ExportWindowCtrl/VideoExportWindowController.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>

#include "Platform/Bundle.h"
#include "Platform/ImageStore.h"
#include "Platform/L10n.h"
#include "Platform/ModalRunner.h"
#include "Platform/SheetHost.h"
#include "Platform/UserDefaults.h"
#include "Platform/Workspace.h"
#include "Tools/ImageButton.h"
#include "Tools/ImageStretchDrawing.h"
#include "Tools/QLBackgroundView.h"
#include "Tools/QLCustomPopupButton.h"
#include "Tools/QLUsefulFunctions.h"
#include "Tools/ShellArtwork.h"
#include "ViewController/ExportWindowCtrl/ExportSettingsRules.h"
#include "ViewController/ExportWindowCtrl/ExportWindowParts.h"

Q_LOGGING_CATEGORY(lcExportWindow, "orvane.export.window")

using namespace ExportSettingsRules;
using namespace ExportWindowParts;

namespace {

// The layout is in fixed pixels: with these values a field spans 480 − 130 − 20 = 330 px, and the
// bottom row sits at y = 330 − 16 − 24 = 290.
constexpr int kWidth = 480;
constexpr int kHeight = 330;
constexpr int kMargin = 20;
constexpr int kLabelWidth = 100;
constexpr int kFieldX = 130;
constexpr int kRowHeight = 24;
constexpr int kButtonWidth = 88;
constexpr int kFolderIconSize = 16;

// Folder titles are shown as they are, not passed through L10n::tr, and
// resetOutputButtonMenuForUserSelectedFolder finds items by these same texts.
const char* const kFolderItemVantrelOutput = "Vantrel Output";
const char* const kFolderItemDocuments = "Documents";
const char* const kFolderItemDownloads = "Downloads";
const char* const kFolderItemDesktop = "Desktop";
const char* const kFolderItemOthers = "Others...";

QLCustomPopupButton* makePopUp(QWidget* parent, const QRect& frame) {
    auto* popUp = new QLCustomPopupButton(parent);
    popUp->setFont(windowFont());
    popUp->setGeometry(frame);
    return popUp;
}

// These are the shown, localised titles, and the frame-rate code compares translated texts against
// them; a null pop-up gives an empty list, so every membership test on it fails.
QStringList titlesOf(const QLCustomPopupButton* popUp) {
    QStringList titles;
    if (!popUp)
        return titles;
    for (int i = 0; i < popUp->count(); ++i)
        titles << popUp->itemText(i);
    return titles;
}

// A new menu of `texts`: localised titles, each item representing its text unchanged.
void fillMenu(QLCustomPopupButton* popUp, const QStringList& texts) {
    if (!popUp)
        return;
    // Blocked so that clearing and refilling send no index-change signals while the menu is half
    // built.
    const QSignalBlocker block(popUp);
    popUp->clear();
    for (const QString& text : texts)
        popUp->addItem(L10n::tr(text), text);
}

// The stored text under `key`; anything that is not text counts as nothing stored.
std::optional<QString> storedText(const char* key) {
    return UserDefaults::standardUserDefaults().stringForKey(QString::fromLatin1(key));
}

void storeText(const QString& text, const char* key) {
    UserDefaults::standardUserDefaults().setObject(text, QString::fromLatin1(key));
}

QIcon folderIcon(const QString& path) {
    const QIcon icon = Workspace::current().iconForFile(path);
    if (icon.isNull())
        return icon;
    // The icon is re-made from a 16 px pixmap so menu and button show it at one size; a null icon
    // is passed back unchanged.
    return QIcon(icon.pixmap(kFolderIconSize, kFolderIconSize));
}

}  // namespace

VideoExportWindowController::VideoExportWindowController(const QString& windowNibName)
    : WindowController(windowNibName) {}

VideoExportWindowController::~VideoExportWindowController() = default;

// ---- Build ---------------------------------------------------------------------------------

QWidget* VideoExportWindowController::makeWindow() {
    // The artwork is registered before any image is looked up by name, here or in awakeFromNib.
    ShellArtwork::registerImages();
    auto* w = new DialogWindow();
    w->setFixedSize(kWidth, kHeight);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;

    currentPageIconView = new QLabel(w);
    currentPageIconView->setGeometry(kMargin, 16, 48, 48);
    currentPageIconView->setScaledContents(true);
    currentPageTip =
        makeLabel(w, QRect(80, 16, kWidth - 80 - kMargin, 48), Qt::AlignLeft | Qt::AlignVCenter);
    currentPageTip->setWordWrap(true);

    spiteLine = new QFrame(w);
    spiteLine->setFrameShape(QFrame::HLine);
    spiteLine->setFrameShadow(QFrame::Sunken);
    spiteLine->setGeometry(kMargin, 74, kWidth - 2 * kMargin, 2);

    const int fieldWidth = kWidth - kFieldX - kMargin;
    lblFileName = makeLabel(w, QRect(kMargin, 90, kLabelWidth, kRowHeight), right);
    fileNameTextFiled = new QLineEdit(w);
    fileNameTextFiled->setFont(windowFont());
    fileNameTextFiled->setGeometry(kFieldX, 90, fieldWidth, kRowHeight);
    lblOutputPath = makeLabel(w, QRect(kMargin, 124, kLabelWidth, kRowHeight), right);
    outputPathPopBtn = makePopUp(w, QRect(kFieldX, 124, fieldWidth, kRowHeight));

    formatBox = new QFrame(w);
    formatBox->setFrameShape(QFrame::StyledPanel);
    formatBox->setGeometry(kMargin, 160, kWidth - 2 * kMargin, 112);
    // Fields inside formatBox use its coordinates: 130 − 20 = 110 lines them up with the window's
    // fields at x = 130, and their width is 440 − 110 − 10 = 320.
    const int boxField = kFieldX - kMargin;
    const int boxFieldWidth = formatBox->width() - boxField - 10;
    lblFormat = makeLabel(formatBox, QRect(0, 10, kLabelWidth, kRowHeight), right);
    formatPopButton = makePopUp(formatBox, QRect(boxField, 10, boxFieldWidth, kRowHeight));
    lblResolution = makeLabel(formatBox, QRect(0, 44, kLabelWidth, kRowHeight), right);
    resolutionPopButton = makePopUp(formatBox, QRect(boxField, 44, boxFieldWidth, kRowHeight));
    lblFrameRate = makeLabel(formatBox, QRect(0, 78, kLabelWidth, kRowHeight), right);
    frameRatePopButton = makePopUp(formatBox, QRect(boxField, 78, boxFieldWidth, kRowHeight));

    const int bottom = kHeight - 16 - kRowHeight;
    combAfterPopButton = makePopUp(w, QRect(kMargin, bottom, 190, kRowHeight));
    OKButton = new ImageButton(w);
    OKButton->setGeometry(kWidth - kMargin - kButtonWidth, bottom, kButtonWidth, kRowHeight);
    // Cancel sits one button width plus an 8 px gap to the left of OK: x = 480 − 20 − 176 − 8 =
    // 276, with OK at 372.
    cancleButton = new ImageButton(w);
    cancleButton->setGeometry(kWidth - kMargin - 2 * kButtonWidth - 8, bottom, kButtonWidth,
                              kRowHeight);
    // Cancel's text colour is set here; OK's is set in awakeFromNib, after its faces.
    setButtonColor(cancleButton, kTextColor, kTextColor, kFontPixels);

    connect(OKButton, &QAbstractButton::clicked, this, [this] { clickOKButton(); });
    connect(cancleButton, &QAbstractButton::clicked, this, [this] { clickCancelButton(); });
    // Return in the name field takes the same path as OK, name check included.
    connect(fileNameTextFiled, &QLineEdit::returnPressed, this, [this] { clickOKButton(); });
    // activated fires only on a user's choice, not on setCurrentIndex, so restoring the stored
    // choices never writes them back to the user defaults.
    connect(resolutionPopButton, &QComboBox::activated, this,
            [this](int i) { selectedItemforResolution(i); });
    connect(frameRatePopButton, &QComboBox::activated, this,
            [this](int i) { selectedItemforFrameRate(i); });
    connect(formatPopButton, &QComboBox::activated, this,
            [this](int i) { selectedItemforFormat(i); });
    connect(combAfterPopButton, &QComboBox::activated, this,
            [this](int i) { selectedItemToSameNothing(i); });
    connect(outputPathPopBtn, &QComboBox::activated, this,
            [this](int i) { folderItemActivated(i); });
    // The button picture follows the current item whenever signals are not blocked; the blocked
    // rebuilds call showFolderIcon themselves.
    connect(outputPathPopBtn, &QComboBox::currentIndexChanged, this, [this] { showFolderIcon(); });
    return w;
}

void VideoExportWindowController::awakeFromNib() {
    QWidget* w = window();
    // 1. The title: the application's name when the bundle has an information dictionary.
    setTitleFromBundle(w);
    // 2-3. Buttons.
    setButtonFaces(OKButton, "common_button_nor", "common_button_down");
    setButtonFaces(cancleButton, "common_wh_button_nor", "common_wh_button_down");
    if (OKButton) {
        OKButton->setTitle(L10n::tr("OK"));
        OKButton->setAlternateTitle(L10n::tr("OK"));
        setButtonColor(OKButton, Qt::white, Qt::white, kFontPixels);
    }
    if (cancleButton) {
        cancleButton->setTitle(L10n::tr("Cancel"));
        cancleButton->setAlternateTitle(L10n::tr("Cancel"));
    }
    // 4. Texts.
    if (lblFileName)
        lblFileName->setText(L10n::tr("File Name:"));
    if (lblOutputPath)
        lblOutputPath->setText(L10n::tr("Save to:"));
    if (lblFormat)
        lblFormat->setText(L10n::tr("Format:"));
    if (lblFrameRate)
        lblFrameRate->setText(L10n::tr("Frame Rate:"));
    if (lblResolution)
        lblResolution->setText(L10n::tr("Resolution:"));
    if (fileNameTextFiled)
        fileNameTextFiled->setText(L10n::tr("My Video"));
    if (currentPageTip) {
        currentPageTip->setText(
            L10n::tr("Export to file or send to Vantrel Full Feature Mode for more edits:"));
    }
    if (currentPageIconView)
        currentPageIconView->setPixmap(ImageStore::pixmapNamed(QStringLiteral("vvicon")));
    // 5. Background.
    if (auto* background = qobject_cast<QLBackgroundView*>(w))
        background->setBackgroundColor(kBackground);
    // 6. The output folder.
    restoreOutputFolder();
    // 7. The after-export action: only one the menu offers; any other reads as "Do Nothing".
    if (const auto action = storedText(AfterConvertFinishedDoSameThingKey)) {
        if (*action == QLatin1String(kDoNothingAction) ||
            *action == QLatin1String(uploadToVantrelKey))
            _doSameThing = *action;
    }
    // 8-9. The pop-ups.
    _resolutionStringValue = QString::fromLatin1(kSameAsSource);
    _framerateStringValue = QString::fromLatin1(kSameAsSource);
    // Order matters: the resolution is settled before the rate menu is built from it, and each
    // init call needs its menu filled for findData or findText to match.
    loadResolutionPopButtonMenu();
    initSelectResolutionPopButton();
    loadFrameRatePopButtonMenu();
    initSelectFrameRatePopButton();
    loadFormatPopButtonMenu();
    initSelectFormatPopButton();
    // restoreOutputFolder has already run, so the reset can match the folder to a standard item or
    // add the chosen-folder item.
    loadOutputButtonMenu();
    resetOutputButtonMenuForUserSelectedFolder();
    loadConvertAfterPoppuButton();
    // This runs after the after-export menu is filled, so the restored _doSameThing can be found;
    // when it is not found, the first item, "Do Nothing", stays selected.
    setSelectedItemForPupButton();
}

bool VideoExportWindowController::eventFilter(QObject* watched, QEvent* event) {
    // The owner sets the clip's rate after the last menu rebuild: settle the rate on showing.
    if (isWindowLoaded() && watched == window() && event->type() == QEvent::Show)
        applyAppropriateFrameRate();
    // The base class's answer is returned, so the Show event is still delivered as usual.
    return WindowController::eventFilter(watched, event);
}

// ---- Reading the choices -------------------------------------------------------------------

QSizeF VideoExportWindowController::getResolutionStringToSize(const QString& value) const {
    // The clip's size is handed to the conversion along with the menu text.
    return resolutionStringToSize(value, _sourceResolution);
}

double VideoExportWindowController::getFrameRateStringToDouble(const QString& value) const {
    return frameRateStringToDouble(value, _sourceFramerate);
}

QSizeF VideoExportWindowController::selectedResolution() const {
    // An unset choice reads as "Same as Source".
    return getResolutionStringToSize(
        _resolutionStringValue.value_or(QString::fromLatin1(kSameAsSource)));
}

double VideoExportWindowController::selectedFramerate() const {
    return getFrameRateStringToDouble(
        _framerateStringValue.value_or(QString::fromLatin1(kSameAsSource)));
}

QString VideoExportWindowController::selectedFormatExtension() const {
    // With no format chosen, "MP4" is lowered to "mp4".
    return getFrameExtensionString(_formatStringValue.value_or(QStringLiteral("MP4")));
}

QString VideoExportWindowController::getExportFileName() const {
    QString name = fileNameTextFiled ? fileNameTextFiled->text().trimmed() : QString();
    // A name that is empty after trimming, or that is not acceptable, becomes the localised "My
    // Video".
    if (name.isEmpty() || !isAcceptableFileName(name))
        name = L10n::tr("My Video");
    // Example: "  Trip " typed in kVekConvertMode with MOV chosen gives "Trip" and "mov"; in any
    // other mode the source file's extension is used, "mp4" when it is unknown.
    const QString extension = _videoConvertMode == kVekConvertMode
                                  ? selectedFormatExtension()
                                  : _sourceExtension.value_or(QStringLiteral("mp4"));
    // freeExportBaseName then numbers the name against what already stands in the output folder.
    return freeExportBaseName(outPutSaveFolderPath, name, extension);
}

// ---- Menus ---------------------------------------------------------------------------------

void VideoExportWindowController::loadResolutionPopButtonMenu() {
    QStringList texts;
    // The resolution menu is always the fixed list, whatever the clip's size.
    for (const char* text : Resolution_Arr)
        texts << QString::fromLatin1(text);
    fillMenu(resolutionPopButton, texts);
}

void VideoExportWindowController::loadFrameRatePopButtonMenu() {
    fillMenu(frameRatePopButton, getFramerateArrWithResolution());
    // Shown only: replacing a rate that is gone needs the clip's rate (applyAppropriateFrameRate).
    const QString chosen = _framerateStringValue.value_or(QString::fromLatin1(kSameAsSource));
    // The match is by translated title; a rate the rebuilt menu lacks leaves the index where the
    // rebuild put it, on the first item.
    selectItemWithTitle(frameRatePopButton, L10n::tr(chosen));
}

void VideoExportWindowController::loadFormatPopButtonMenu() {
    fillMenu(formatPopButton, {QStringLiteral("MP4"), QStringLiteral("MOV")});
}

void VideoExportWindowController::loadConvertAfterPoppuButton() {
    fillMenu(combAfterPopButton,
             {QString::fromLatin1(kDoNothingAction), QString::fromLatin1(uploadToVantrelKey)});
}

void VideoExportWindowController::initSelectResolutionPopButton() {
    if (!resolutionPopButton)
        return;
    const auto stored = storedText(kSelectdResolutionKey);
    // findData compares the stored untranslated text with each item's data; a stored value the
    // menu no longer has selects the first item and leaves _resolutionStringValue as it was.
    const int index = stored ? resolutionPopButton->findData(*stored) : -1;
    if (index < 0) {
        resolutionPopButton->setCurrentIndex(0);
        return;
    }
    resolutionPopButton->setCurrentIndex(index);
    _resolutionStringValue = *stored;
}

void VideoExportWindowController::initSelectFrameRatePopButton() {
    if (!frameRatePopButton)
        return;
    const auto stored = storedText(kSelectdFrameRateKey);
    // The rate is matched by translated title, against the menu just built for the restored
    // resolution.
    if (stored && titlesOf(frameRatePopButton).contains(L10n::tr(*stored))) {
        selectItemWithTitle(frameRatePopButton, L10n::tr(*stored));
        _framerateStringValue = *stored;
    } else {
        frameRatePopButton->setCurrentIndex(0);
    }
}

void VideoExportWindowController::initSelectFormatPopButton() {
    if (!formatPopButton)
        return;
    const auto stored = storedText(kSelectdFormatKey);
    // On a miss _formatStringValue stays unset, which reads as MP4.
    const int index = stored ? formatPopButton->findData(*stored) : -1;
    if (index < 0) {
        formatPopButton->setCurrentIndex(0);
        return;
    }
    formatPopButton->setCurrentIndex(index);
    _formatStringValue = *stored;
}

void VideoExportWindowController::setSelectedItemForPupButton() {
    if (!combAfterPopButton)
        return;
    const int index = combAfterPopButton->findData(_doSameThing);
    if (index >= 0)
        combAfterPopButton->setCurrentIndex(index);
}

QStringList VideoExportWindowController::getFramerateArrWithResolution() const {
    return framerateArrWithResolution(_resolutionStringValue, _sourceResolution);
}

QString VideoExportWindowController::selectAppropriateFrameRate() const {
    // The appropriate rate is picked among the titles the menu offers now, using the clip's rate.
    return appropriateFrameRate(titlesOf(frameRatePopButton), _sourceFramerate);
}

void VideoExportWindowController::applyAppropriateFrameRate() {
    const QString current = _framerateStringValue.value_or(QString::fromLatin1(kSameAsSource));
    if (!titlesOf(frameRatePopButton).contains(L10n::tr(current)))
        _framerateStringValue = selectAppropriateFrameRate();
    selectItemWithTitle(frameRatePopButton, L10n::tr(*_framerateStringValue));
}

void VideoExportWindowController::selectItemWithTitle(QLCustomPopupButton* popUp,
                                                      const QString& title) {
    if (!popUp)
        return;
    // Only an exact title match moves the selection; otherwise the pop-up keeps its current item.
    const int index = popUp->findText(title);
    if (index >= 0)
        popUp->setCurrentIndex(index);
}

// ---- Choosing items ------------------------------------------------------------------------

void VideoExportWindowController::selectedItemforResolution(int index) {
    // The item's data is its untranslated text, so the stored value does not depend on the
    // language; empty data is ignored.
    const QString text =
        resolutionPopButton ? resolutionPopButton->itemData(index).toString() : QString();
    if (text.isEmpty())
        return;
    _resolutionStringValue = text;
    storeText(text, kSelectdResolutionKey);
    // The rates are rebuilt for the new resolution before the rate is settled.
    loadFrameRatePopButtonMenu();
    // A rate replaced here is not stored: only the user's own choice of a rate is.
    applyAppropriateFrameRate();
}

void VideoExportWindowController::selectedItemforFrameRate(int index) {
    const QString text =
        frameRatePopButton ? frameRatePopButton->itemData(index).toString() : QString();
    if (text.isEmpty())
        return;
    _framerateStringValue = text;
    storeText(text, kSelectdFrameRateKey);
}

void VideoExportWindowController::selectedItemforFormat(int index) {
    const QString text = formatPopButton ? formatPopButton->itemData(index).toString() : QString();
    if (text.isEmpty())
        return;
    _formatStringValue = text;
    storeText(text, kSelectdFormatKey);
}

void VideoExportWindowController::selectedItemToSameNothing(int index) {
    const QString text =
        combAfterPopButton ? combAfterPopButton->itemData(index).toString() : QString();
    if (text.isEmpty())
        return;
    // The choice is stored before the field is set; it drives this export and is restored as the
    // default next time.
    storeText(text, AfterConvertFinishedDoSameThingKey);
    _doSameThing = text;
}

// ---- The output folder ---------------------------------------------------------------------

void VideoExportWindowController::restoreOutputFolder() {
    // Cleared first, so no folder from an earlier load survives; a stored path counts only if it
    // is a directory or can be created.
    outPutSaveFolderPath.reset();
    if (const auto stored = storedText(kSelectdFilePathStringKey)) {
        if (QFileInfo(*stored).isDir() || makeSureFolderExist(*stored))
            outPutSaveFolderPath = *stored;
    }
    // Otherwise the default output folder is taken, and created when it is missing.
    if (!outPutSaveFolderPath) {
        outPutSaveFolderPath = DefaultQuickTimeFormatOutputFolder();
        makeSureFolderExist(outPutSaveFolderPath);
    }
}

void VideoExportWindowController::loadOutputButtonMenu() {
    if (!outputPathPopBtn)
        return;
    const QSignalBlocker block(outputPathPopBtn);
    outputPathPopBtn->clear();
    // Clearing the menu drops the chosen-folder item, so its path is forgotten with it.
    outUserFolderPath.reset();
    const QIcon documents = folderIcon(DefaultDocumentsOutputFolder());
    const QIcon desktop = folderIcon(DefaultDesktopOutputFolder());
    // Each item carries its FolderItemAction in kFolderActionRole, and folderItemActivated
    // dispatches on that rather than on the title.
    auto add = [this](const char* title, const QIcon& icon, FolderItemAction action) {
        outputPathPopBtn->addItem(icon, QString::fromLatin1(title));
        outputPathPopBtn->setItemData(outputPathPopBtn->count() - 1, int(action),
                                      kFolderActionRole);
    };
    add(kFolderItemVantrelOutput, documents, kMoviesOutputFolderAction);
    add(kFolderItemDocuments, documents, kDocumentsOutputFolderAction);
    add(kFolderItemDownloads, folderIcon(DefaultDownloadsOutputFolder()),
        kDownloadsOutputFolderAction);
    add(kFolderItemDesktop, desktop, kDesktopOutputFolderAction);
    outputPathPopBtn->insertSeparator(outputPathPopBtn->count());
    add(kFolderItemOthers, desktop, kOthersOutputFolderAction);
    // Called directly because the signal blocker suppresses the currentIndexChanged signal that
    // otherwise updates the button picture.
    showFolderIcon();
}

void VideoExportWindowController::resetOutputButtonMenuForUserSelectedFolder() {
    if (!outputPathPopBtn || !outPutSaveFolderPath)
        return;
    const QString& folder = *outPutSaveFolderPath;
    const std::pair<QString, const char*> standard[] = {
        {DefaultOutputFolder(), kFolderItemVantrelOutput},
        {DefaultDocumentsOutputFolder(), kFolderItemDocuments},
        {DefaultDownloadsOutputFolder(), kFolderItemDownloads},
        {DefaultDesktopOutputFolder(), kFolderItemDesktop},
    };
    // A folder equal to a standard path just selects that path's fixed item; the comparison is
    // exact, so a path that differs only by a trailing slash falls through to the chosen-folder
    // item.
    for (const auto& [path, title] : standard) {
        if (folder == path) {
            selectItemWithTitle(outputPathPopBtn, QString::fromLatin1(title));
            return;
        }
    }
    // Any other folder (the Movies folder itself too) gets the chosen-folder item on top.
    const QSignalBlocker block(outputPathPopBtn);
    // The chosen-folder item sits at index 0 with a separator under it: an existing one is
    // replaced in place, otherwise the separator is inserted first. Example: [Vantrel Output …
    // Desktop, sep, Others...] becomes [Trip, sep, Vantrel Output …].
    const bool hasUserItem =
        outputPathPopBtn->count() > 0 &&
        outputPathPopBtn->itemData(0, kFolderActionRole).toInt() == kUsersOutputFolderAction;
    if (hasUserItem) {
        outputPathPopBtn->removeItem(0);
    } else {
        outputPathPopBtn->insertSeparator(0);
    }
    // The title is the folder's last path component; a root path has none, so the whole path is
    // shown.
    QString title = QFileInfo(folder).fileName();
    if (title.isEmpty())
        title = folder;
    outputPathPopBtn->insertItem(0, folderIcon(folder), title);
    outputPathPopBtn->setItemData(0, int(kUsersOutputFolderAction), kFolderActionRole);
    outUserFolderPath = folder;
    // Signals are blocked here, so the icon is refreshed by the call below.
    outputPathPopBtn->setCurrentIndex(0);
    showFolderIcon();
}

void VideoExportWindowController::folderItemActivated(int index) {
    if (!outputPathPopBtn)
        return;
    // Items with no action data, such as separators, read as 0 and take the default branch.
    switch (outputPathPopBtn->itemData(index, kFolderActionRole).toInt()) {
        case kMoviesOutputFolderAction:
            selectMoviesOutputFolder();
            break;
        case kDocumentsOutputFolderAction:
            selectDocumentsOutputFolder();
            break;
        case kDownloadsOutputFolderAction:
            selectDownloadsOutputFolder();
            break;
        case kDesktopOutputFolderAction:
            selectDesktopOutputFolder();
            break;
        case kOthersOutputFolderAction:
            selectOthersOutputFolder();
            break;
        case kUsersOutputFolderAction:
            selectUsersOutputFolder();
            break;
        default:
            break;
    }
}

void VideoExportWindowController::selectMoviesOutputFolder() {
    // A standard item only sets the path; it reaches the user defaults when OK or a close saves
    // it.
    outPutSaveFolderPath = DefaultOutputFolder();
}

void VideoExportWindowController::selectDocumentsOutputFolder() {
    outPutSaveFolderPath = DefaultDocumentsOutputFolder();
}

void VideoExportWindowController::selectDownloadsOutputFolder() {
    outPutSaveFolderPath = DefaultDownloadsOutputFolder();
}

void VideoExportWindowController::selectDesktopOutputFolder() {
    outPutSaveFolderPath = DefaultDesktopOutputFolder();
}

void VideoExportWindowController::selectUsersOutputFolder() {
    // The value is valid while the chosen-folder item exists: only
    // resetOutputButtonMenuForUserSelectedFolder sets it, and loadOutputButtonMenu clears it.
    outPutSaveFolderPath = outUserFolderPath;
}

void VideoExportWindowController::selectOthersOutputFolder() {
    const std::optional<QString> chosen =
        repickFolder(outPutSaveFolderPath, DefaultOutputFolder(), window());
    const QFileInfo info(chosen.value_or(QString()));
    // A folder that cannot be written would fail the export: the chooser has warned, and the
    // previous folder stays.
    if (chosen && info.isDir() && info.isWritable()) {
        outPutSaveFolderPath = *chosen;
    } else {
        makeSureFolderExist(DefaultOutputFolder());
        if (chosen)
            qCInfo(lcExportWindow) << "output folder not usable, kept the previous one:" << *chosen;
    }
    // The menu is always re-synced, so the pop-up leaves "Others..." and shows the folder actually
    // in use, new or previous.
    resetOutputButtonMenuForUserSelectedFolder();
}

void VideoExportWindowController::saveUserSelectedFolder() {
    // Called from OK and from windowShouldClose, so each way out records the folder.
    if (outPutSaveFolderPath)
        storeText(*outPutSaveFolderPath, kSelectdFilePathStringKey);
}

void VideoExportWindowController::showFolderIcon() {
    if (!outputPathPopBtn)
        return;
    const QIcon icon = outputPathPopBtn->itemIcon(outputPathPopBtn->currentIndex());
    // A null icon clears the picture rather than leaving the previous folder's.
    outputPathPopBtn->setImage(
        icon.isNull() ? QImage() : icon.pixmap(kFolderIconSize, kFolderIconSize).toImage());
}

// ---- Closing -------------------------------------------------------------------------------

void VideoExportWindowController::clickOKButton() {
    // Trimmed as getExportFileName trims, so the check applies to the text the export will use.
    const QString typed = fileNameTextFiled ? fileNameTextFiled->text().trimmed() : QString();
    if (!isAcceptableFileName(typed)) {
        SheetHost::AlertOptions alert;
        alert.style = SheetHost::AlertStyle::Warning;
        alert.messageText = L10n::tr("The file name is not valid.");
        alert.informativeText =
            L10n::tr("A file name cannot contain \"/\". Please enter another name.");
        alert.buttons = QStringList{L10n::tr("OK")};
        // The alert runs, then the method returns, so the window stays open with the typed name
        // for editing.
        SheetHost::current().runAlert(alert);
        return;
    }
    // The window is hidden, then the folder is saved, then the run is stopped with kStopResponse,
    // which the owner reads as OK.
    orderOut();
    saveUserSelectedFolder();
    endModalRun(ModalRunner::kStopResponse);
}

void VideoExportWindowController::clickCancelButton() {
    // Cancel goes through performClose, so it ends the same way as the window's own close button.
    performClose();
}

bool VideoExportWindowController::windowShouldClose() {
    saveUserSelectedFolder();
    // kAbortResponse tells the owner not to export; returning true lets the close go ahead.
    endModalRun(ModalRunner::kAbortResponse);
    return true;
}

void VideoExportWindowController::endModalRun(int code) {
    // Only this window's own run, never another window's.
    if (isWindowLoaded() && ModalRunner::current().modalWindow() == window())
        ModalRunner::current().stopModalWithCode(code);
}
