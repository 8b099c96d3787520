/*
 * Drives the modal progress window of one export: it builds the dialog, takes the converter's
 * delegate reports, and turns each way an export ends into one state change plus a window close.
 * The state starts Running and moves once to Finished, Failed or Cancelled. Every report and the
 * Cancel action check it first, so a report arriving after the end does nothing. Finishing records
 * the outputs, fills the bar, counts the success and runs the after-export action named by
 * doSameThing, while cancelling stops the converter and deletes what was written. Closes made by
 * the code go through closeWindowByCode, and windowWillClose ends the modal run.
 */
#include "ViewController/ExportWindowCtrl/ExportProgressWindowController.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QTimer>

#include "GoogleAnalytics/GoogleAnalytics.h"
#include "Modal/CommonFunc.h"
#include "Modal/NRBaseConverter.h"
#include "Platform/Bundle.h"
#include "Platform/ImageStore.h"
#include "Platform/L10n.h"
#include "Platform/ModalRunner.h"
#include "Platform/Sound.h"
#include "Platform/UserDefaults.h"
#include "Platform/Workspace.h"
#include "Process/LosslessAndVekClient.h"
#include "Tools/ImageButton.h"
#include "Tools/ImageStretchDrawing.h"
#include "Tools/QLBackgroundView.h"
#include "Tools/QLUsefulFunctions.h"
#include "Tools/ShellArtwork.h"
#include "ViewController/ExportWindowCtrl/ExportWindowParts.h"

Q_LOGGING_CATEGORY(lcExportProgress, "orvane.export.progress")

using ExportProgressRules::handOverString;
using namespace ExportWindowParts;

namespace {

constexpr int kWidth = 420;
constexpr int kHeight = 140;
constexpr int kMargin = 20;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 24;

const char* const kUsageCategory = "Orvane Export";
const char* const kUsageAction = "Export Fail";
const char* const kSuccessLabel = "ExportSuccessCount";
const char* const kCancelLabel = "ExportCancelCount";

// The shut-down alert's texts are looked up by their keys; the English stands in without a table.
const char* const kShutDownMessageKey = "AutoShutDownMsgText";
const char* const kShutDownMessage = "Are you sure you want to shut down your computer now?";
const char* const kShutDownInformativeKey = "AutoShutDowninformativeText";
const char* const kShutDownInformative =
    "If you do nothing, the computer will shut down automatically in %d seconds.";

void setTitles(ImageButton* button, const QString& title) {
    if (!button)
        return;
    button->setTitle(title);
    button->setAlternateTitle(title);
}

// Replaces every "%d" in the looked-up text with the count, so with the English text a count of 5
// reads "...shut down automatically in 5 seconds."
QString countdownText(int64_t count) {
    return L10n::trKey(kShutDownInformativeKey, kShutDownInformative)
        .replace(QStringLiteral("%d"), QString::number(count));
}

}  // namespace

ExportProgressWindowController::ExportProgressWindowController(const QString& windowNibName)
    : WindowController(windowNibName) {}

// Stops and releases a countdown timer that is still live if the controller is destroyed while the
// shut-down alert runs.
ExportProgressWindowController::~ExportProgressWindowController() {
    stopShutDownTimer();
}

// ---- Build ---------------------------------------------------------------------------------

QWidget* ExportProgressWindowController::makeWindow() {
    ShellArtwork::registerImages();
    auto* w = new DialogWindow();
    w->setFixedSize(kWidth, kHeight);
    // The dialog itself serves as the background view, so awakeFromNib colours the whole window.
    backgroundView = w;

    iconImage = new QLabel(w);
    iconImage->setGeometry(kMargin, 18, 48, 48);
    iconImage->setScaledContents(true);
    convertMessageTextField =
        makeLabel(w, QRect(84, 18, kWidth - 84 - kMargin, 20), Qt::AlignLeft | Qt::AlignVCenter);
    progressIndicator = new QProgressBar(w);
    progressIndicator->setRange(0, 100);
    progressIndicator->setTextVisible(false);
    // The bar is 260 px wide (420 - 84 - 20 - 56), so it ends before the 50 px percentage label at
    // x 350.
    progressIndicator->setGeometry(84, 48, kWidth - 84 - kMargin - 56, 12);
    progressValueTextField =
        makeLabel(w, QRect(kWidth - kMargin - 50, 44, 50, 20), Qt::AlignRight | Qt::AlignVCenter);

    // The buttons sit 18 px above the bottom edge: y = 140 - 18 - 24 = 98.
    const int bottom = kHeight - 18 - kButtonHeight;
    cancelButton = new ImageButton(w);
    cancelButton->setGeometry(kWidth - kMargin - kButtonWidth, bottom, kButtonWidth, kButtonHeight);
    pauseButton = new ImageButton(w);
    // Pause sits one button width plus an 8 px gap left of Cancel: x = 420 - 20 - 176 - 8 = 216,
    // with Cancel at 312.
    pauseButton->setGeometry(kWidth - kMargin - 2 * kButtonWidth - 8, bottom, kButtonWidth,
                             kButtonHeight);
    setButtonColor(cancelButton, kTextColor, kTextColor, kFontPixels);
    setButtonColor(pauseButton, kTextColor, kTextColor, kFontPixels);
    connect(cancelButton, &QAbstractButton::clicked, this, [this] { clickCancelConverter(); });
    // One button, two faces: its action follows the face it shows.
    connect(pauseButton, &QAbstractButton::clicked, this, [this] {
        if (showsResume_)
            clickResumeConverter();
        else
            clickPauseConverter();
    });
    return w;
}

void ExportProgressWindowController::awakeFromNib() {
    QWidget* w = window();
    if (iconImage)
        iconImage->setPixmap(ImageStore::pixmapNamed(QStringLiteral("vvicon")));
    setTitleFromBundle(w);
    setButtonFaces(cancelButton, "common_wh_button_nor", "common_wh_button_down");
    setButtonFaces(pauseButton, "common_wh_button_nor", "common_wh_button_down");
    setTitles(cancelButton, L10n::tr("Cancel"));
    // Starts the shared button on its Pause face, so showsResume_ is false before the first click.
    setPauseConverterButton();

    // Built here as a template; shutDownComputer copies it and adds the countdown text on each
    // run.
    ShutDownAlert_ = {};
    ShutDownAlert_.style = SheetHost::AlertStyle::Warning;
    ShutDownAlert_.messageText = L10n::trKey(kShutDownMessageKey, kShutDownMessage);
    // The one button lets the user keep the computer running.
    ShutDownAlert_.buttons = QStringList{L10n::tr("Cancel")};

    if (convertMessageTextField)
        convertMessageTextField->setText(L10n::tr("Creating..."));
    if (progressValueTextField)
        progressValueTextField->setText(QStringLiteral("0%"));
    if (progressIndicator)
        progressIndicator->setValue(0);
    if (backgroundView)
        backgroundView->setBackgroundColor(kBackground);
}

// ---- The converter's reports ---------------------------------------------------------------

void ExportProgressWindowController::setLosslessCopyConverter(NRBaseConverter* converter) {
    // Stored even when null, which leaves the buttons with no converter to call; only a non-null
    // converter gets a delegate.
    _losslessCopyConverter = converter;
    if (!converter)
        return;
    // weak_from_this is empty unless a shared_ptr owns this object; the delegate is still set, but
    // to a weak pointer that can never be locked.
    if (weak_from_this().expired())
        qCWarning(lcExportProgress) << "not held by a shared_ptr: the converter reports to nobody";
    converter->setConvertDelegate(weak_from_this());
}

void ExportProgressWindowController::converterProgressChanged(int percent) {
    // Reports after the export ended are ignored, so a late progress tick cannot move a full bar
    // back.
    if (state_ != ExportState::Running)
        return;
    if (progressValueTextField)
        progressValueTextField->setText(QStringLiteral("%1%").arg(percent));
    // The label shows the percent as reported while the bar clamps it: 130 reads "130%" with the
    // bar at 100.
    if (progressIndicator)
        progressIndicator->setValue(qBound(0, percent, 100));
}

void ExportProgressWindowController::converterFinished() {
    if (state_ != ExportState::Running)
        return;
    // The state changes first, so reports that arrive during the blocking alerts of the
    // after-export action are ignored.
    state_ = ExportState::Finished;
    // recordOutput skips duplicates, so a path also recorded at a clip end appears only once.
    if (videoConvertMode == kVekConvertMode) {
        if (const auto path = outputFullPath())
            recordOutput(*path);
    }
    setFinishStateForControls();
    ExportProgressRules::addConvertedSuccessedTime(UserDefaults::standardUserDefaults());
    afterConvertFinishedDoSameThing();
    // Sent only after the action returns, which includes any result or countdown alert it runs
    // modally.
    sendUsageEvent(kSuccessLabel);
    qCInfo(lcExportProgress) << "export finished:" << _outputFilesArr;
}

void ExportProgressWindowController::converterFailed() {
    if (state_ != ExportState::Running)
        return;
    // A failed export is never handed over, revealed or followed by sleep or shut-down: the user
    // is told, and the window closes.
    state_ = ExportState::Failed;
    qCWarning(lcExportProgress) << "export failed:" << outputFullPath().value_or(QString());
    // The window is closed before the alert, and alertCentredOnWindow still places the alert over
    // its last frame.
    closeWindowByCode();
    showFailureInformation();
}

void ExportProgressWindowController::converterClipFileBegin(const QString& file, int clipIndex) {
    qCInfo(lcExportProgress) << "clip begins:" << file << clipIndex;
    // Only merge mode updates the message, and only with a known output name, e.g.
    // "Creating...(movie.mp4)"; the clip's own file name is not shown.
    if (videoConvertMode == kMergeConvertMode && _outputFileName && convertMessageTextField) {
        convertMessageTextField->setText(
            QStringLiteral("%1(%2)").arg(L10n::tr("Creating..."), *_outputFileName));
    }
}

void ExportProgressWindowController::converterClipFileEnd(const QString& file, int clipIndex) {
    qCInfo(lcExportProgress) << "clip ends:" << file << clipIndex;
    // Drovik mode records nothing at clip ends; other modes record the single full output path, so
    // several clip ends still leave one entry.
    if (videoConvertMode != kDrovikConvertMode) {
        if (const auto path = outputFullPath())
            recordOutput(*path);
    }
}

// ---- User actions --------------------------------------------------------------------------

void ExportProgressWindowController::clickPauseConverter() {
    // Without a converter, only the button face flips.
    if (_losslessCopyConverter)
        _losslessCopyConverter->pause();
    // The face turns to Resume, so the next click of the same button resumes.
    setStartConverterButton();
}

void ExportProgressWindowController::clickResumeConverter() {
    if (_losslessCopyConverter)
        _losslessCopyConverter->resume();
    setPauseConverterButton();
}

// Starts the converter without touching the button face or the state.
void ExportProgressWindowController::clickStartConverter() {
    if (_losslessCopyConverter)
        _losslessCopyConverter->start();
}

void ExportProgressWindowController::clickCancelConverter() {
    // Only a running export can be cancelled: after its end nothing is deleted.
    if (state_ != ExportState::Running)
        return;
    // Marking Cancelled before stopping makes any report the stop triggers, and the close that
    // follows, find the export no longer running.
    state_ = ExportState::Cancelled;
    if (_losslessCopyConverter)
        _losslessCopyConverter->stop();
    closeWindowByCode();
    deleteLoalFilesWhenCancelExport();
    sendUsageEvent(kCancelLabel);
}

// ---- Steps ---------------------------------------------------------------------------------

void ExportProgressWindowController::setPauseConverterButton() {
    showsResume_ = false;
    setTitles(pauseButton, L10n::tr("Pause"));
}

void ExportProgressWindowController::setStartConverterButton() {
    showsResume_ = true;
    setTitles(pauseButton, L10n::tr("Resume"));
}

void ExportProgressWindowController::setFinishStateForControls() {
    if (progressValueTextField)
        progressValueTextField->setText(QStringLiteral("100%"));
    if (progressIndicator)
        progressIndicator->setValue(100);
}

void ExportProgressWindowController::deleteLoalFilesWhenCancelExport() {
    QStringList paths;
    // Drovik mode has no single output path to delete, so only the recorded paths are removed.
    if (videoConvertMode != kDrovikConvertMode) {
        if (const auto path = outputFullPath())
            paths << *path;
    }
    // The full path and the recorded list can overlap; the second copy no longer exists by then
    // and is skipped.
    paths << _outputFilesArr;
    for (const QString& path : paths) {
        // Files only: a folder is never removed.
        const QFileInfo info(path);
        if (!info.exists() || info.isDir())
            continue;
        if (!QFile::remove(path))
            qCWarning(lcExportProgress) << "could not remove" << path;
    }
}

void ExportProgressWindowController::afterConvertFinishedDoSameThing() {
    // Each branch closes the window, directly or in the step it calls, so the modal run ends
    // whatever doSameThing holds.
    const QString& action = doSameThing;
    if (action == QLatin1String(kDoNothingAction)) {
        doNothingForAfterFinished();
    } else if (action == QLatin1String(uploadToVantrelKey)) {
        doUploadToVantrel();
        qCInfo(lcExportProgress) << "handed over to the editor";
    } else if (action == QLatin1String(uploadToOrvaneKey)) {
        doUploadToOrvane();
    } else if (action == QLatin1String(PutComputerToSleepKey)) {
        doSleepForAfterFinished();
    } else if (action == QLatin1String(ShutDownMyComputerKey)) {
        shutDownComputer();
    } else {
        // An action this window does not know still ends the modal run.
        qCWarning(lcExportProgress) << "unknown after-export action:" << action;
        closeWindowByCode();
    }
    // Runs after the branch returns, which for the alert branches is after the user dismisses the
    // alert.
    orderOut();
}

void ExportProgressWindowController::doNothingForAfterFinished() {
    closeWindowByCode();
    playWarning();
    // The output is revealed before the success alert, which blocks until it is dismissed.
    openFolder();
    showResultInformation();
}

void ExportProgressWindowController::doSleepForAfterFinished() {
    closeWindowByCode();
    playWarning();
    openFolder();
    // The sleep request is sent before the success alert is shown.
    SendAppleEventToSystemProcess(kAESleep);
    showResultInformation();
}

void ExportProgressWindowController::doUploadToVantrel() {
    qCInfo(lcExportProgress) << "hand-over:" << _outputFilesArr;
    // Joins the recorded paths with this target's separator and passes the one string on; unlike
    // doUploadToOrvane, no sound or success alert follows.
    LosslessAndVekClient::standardLosslessAndVekClient().exportFileFinish(handOverString(
        _outputFilesArr, QString::fromLatin1(ExportProgressRules::kVantrelHandOverSeparator)));
    closeWindowByCode();
}

void ExportProgressWindowController::doUploadToOrvane() {
    qCInfo(lcExportProgress) << "hand-over:" << _outputFilesArr;
    LosslessAndVekClient::standardLosslessAndVekClient().exportFileFinish(handOverString(
        _outputFilesArr, QString::fromLatin1(ExportProgressRules::kOrvaneHandOverSeparator)));
    closeWindowByCode();
    playWarning();
    showResultInformation();
}

void ExportProgressWindowController::playWarning() {
    Sound::current().playFile(Bundle::mainBundle().bundlePath() +
                              QStringLiteral("/Contents/Resources/Finished.wav"));
}

void ExportProgressWindowController::openFolder() {
    if (!_outputFilePath)
        return;
    if (_outputFileName) {
        // With a name, the file is selected inside its folder: folder "/out" and name "a.mp4"
        // select "/out/a.mp4".
        Workspace::current().selectFile(getfullPath(*_outputFilePath) + *_outputFileName,
                                        *_outputFilePath);
    } else {
        Workspace::current().openFolder(*_outputFilePath);
    }
}

SheetHost::AlertOptions ExportProgressWindowController::alertCentredOnWindow() {
    SheetHost::AlertOptions alert;
    // Where the window is or was: a closed window keeps its frame.
    if (isWindowLoaded())
        alert.centreOn = window()->frameGeometry();
    return alert;
}

void ExportProgressWindowController::showResultInformation() {
    SheetHost::AlertOptions alert = alertCentredOnWindow();
    alert.style = SheetHost::AlertStyle::Informational;
    alert.messageText = L10n::tr("Congratulations!");
    alert.informativeText = L10n::tr("The movie has been created successfully!");
    alert.icon = ImageStore::named(QStringLiteral("vvicon"));
    alert.buttons = QStringList{L10n::tr("OK")};
    // runAlert blocks until OK is pressed; its return code is not used.
    SheetHost::current().runAlert(alert);
}

void ExportProgressWindowController::showFailureInformation() {
    SheetHost::AlertOptions alert = alertCentredOnWindow();
    alert.style = SheetHost::AlertStyle::Warning;
    alert.messageText = L10n::tr("The movie could not be created.");
    alert.informativeText =
        L10n::tr("Please check the output folder and the free disk space, then try again.");
    alert.buttons = QStringList{L10n::tr("OK")};
    SheetHost::current().runAlert(alert);
}

int64_t ExportProgressWindowController::getConvertSuccedTime() const {
    return ExportProgressRules::convertedSuccessedTime(UserDefaults::standardUserDefaults());
}

QString ExportProgressWindowController::getfullPath(const QString& filePath) {
    // Ensures one trailing slash: "/out" becomes "/out/", "/out/" is unchanged, and an empty path
    // becomes "/".
    return filePath.endsWith(QLatin1Char('/')) ? filePath : filePath + QLatin1Char('/');
}

// ---- Shut-down countdown -------------------------------------------------------------------

bool ExportProgressWindowController::isShutDownTimerRunning() const {
    // The QPointer reads null once the timer object has been deleted.
    return _shutDownTimer && _shutDownTimer->isActive();
}

void ExportProgressWindowController::stopShutDownTimer() {
    if (_shutDownTimer) {
        _shutDownTimer->stop();
        // deleteLater rather than delete, because this runs from shutDownTimerFired, inside the
        // timer's own timeout slot.
        _shutDownTimer->deleteLater();
        // Cleared at once, so isShutDownTimerRunning and shutDownTimerFired see no timer even
        // before the deletion happens.
        _shutDownTimer = nullptr;
    }
}

void ExportProgressWindowController::shutDownComputer() {
    // Drops any timer from an earlier run and clears the expired flag, so each countdown starts
    // fresh.
    stopShutDownTimer();
    countdownExpired_ = false;
    // start returns the first count to show; each tick then yields the next one until none is
    // left.
    const int64_t shown = countdown_.start();
    // The timer fires inside the alert's nested run.
    _shutDownTimer = new QTimer(this);
    _shutDownTimer->setInterval(kShutDownTickMs);
    connect(_shutDownTimer, &QTimer::timeout, this, [this] { shutDownTimerFired(); });
    _shutDownTimer->start();

    SheetHost::AlertOptions alert = ShutDownAlert_;
    alert.informativeText = countdownText(shown);
    // The alert's window is captured when it is shown, so ticks can update its text and the expiry
    // can check whether it is the current modal window.
    alert.onShow = [this](QWidget* alertWindow) { shutDownAlertWindow_ = alertWindow; };
    const int code = SheetHost::current().runAlert(alert);
    // Cleared right after the run, so a late tick cannot write to a closed alert.
    shutDownAlertWindow_ = nullptr;
    stopShutDownTimer();
    // Only the count running out shuts down; the alert's button keeps the computer running.
    if (countdownExpired_ && code == ModalRunner::kAbortResponse)
        SendAppleEventToSystemProcess(kAEShutDown);
    else
        qCInfo(lcExportProgress) << "shut-down cancelled";
    // Closing comes last in both cases and ends the progress window's modal run.
    closeWindowByCode();
}

void ExportProgressWindowController::shutDownTimerFired() {
    // A timeout that was queued before the timer stopped, or one after expiry, does nothing.
    if (!_shutDownTimer || countdownExpired_)
        return;
    // A count means the countdown continues, and the alert's text shows it, e.g. 4 after 5.
    if (const auto count = countdown_.tick()) {
        SheetHost::current().setAlertInformativeText(shutDownAlertWindow_, countdownText(*count));
        return;
    }
    // The flag is set before aborting, so shutDownComputer can tell expiry apart from a press of
    // the button.
    countdownExpired_ = true;
    stopShutDownTimer();
    // Ends the alert's run with the abort response, which shuts the computer down.
    if (shutDownAlertWindow_ && ModalRunner::current().modalWindow() == shutDownAlertWindow_)
        ModalRunner::current().abortModal();
}

// ---- Closing -------------------------------------------------------------------------------

std::optional<QString> ExportProgressWindowController::outputFullPath() const {
    // Both parts are needed; a folder alone gives nothing.
    if (!_outputFilePath || !_outputFileName)
        return std::nullopt;
    // Folder "/out/" and name "a.mp4" give "/out/a.mp4"; getfullPath adds the slash when it is
    // missing.
    return getfullPath(*_outputFilePath) + *_outputFileName;
}

void ExportProgressWindowController::recordOutput(const QString& path) {
    // Keeps the order in which paths were first recorded and skips duplicates.
    if (!_outputFilesArr.contains(path))
        _outputFilesArr << path;
}

void ExportProgressWindowController::closeWindowByCode() {
    // The flag brackets performClose so that windowShouldClose, which is called from it, does not
    // treat this close as the user's Cancel.
    closingByCode_ = true;
    performClose();
    closingByCode_ = false;
}

bool ExportProgressWindowController::windowShouldClose() {
    // The user's close (title-bar button, Escape) while the export runs is Cancel.
    if (!closingByCode_ && state_ == ExportState::Running)
        clickCancelConverter();
    // Closing is never refused; a running export is only cancelled first.
    return true;
}

void ExportProgressWindowController::windowWillClose() {
    // Any pending countdown stops with the window.
    stopShutDownTimer();
    // Only this window's own run, never another window's.
    if (isWindowLoaded() && ModalRunner::current().modalWindow() == window())
        ModalRunner::current().abortModal();
}

void ExportProgressWindowController::sendUsageEvent(const char* label) {
    // Every event uses the same category and action strings; only the label tells success from
    // cancel, with a value of 0.
    GoogleAnalytics::shared().collectEventHit(QString::fromLatin1(kUsageCategory),
                                              QString::fromLatin1(kUsageAction),
                                              QString::fromLatin1(label), 0);
}
