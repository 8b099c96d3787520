#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "Modal/LosslessCopyConverterDelegate.h"
#include "Platform/SheetHost.h"
#include "Platform/WindowController.h"
#include "ViewController/ExportWindowCtrl/ExportProgressRules.h"
#include "ViewController/ExportWindowCtrl/VideoConvertMode.h"

class ImageButton;
class NRBaseConverter;
class QLabel;
class QLBackgroundView;
class QProgressBar;
class QTimer;

// The window that shows one export while the engine encodes it: percentage, bar, Pause/Resume
// and Cancel. It is the converter's export delegate; at the end it records the output, counts
// the finished export and carries out the after-export action (reveal and announce, hand the
// files to the editor, sleep, or shut down after a countdown). A failed export shows a message
// and runs no action. Cancel, the close button and Escape stop the converter and delete what the
// export wrote; a close made by the window itself (after the end) never does.
//
// The owner's contract (main thread): hold the controller in a std::shared_ptr (the converter
// keeps its delegate weakly); loadWindow() and centre the window; setLosslessCopyConverter() (the
// controller becomes the converter's delegate; the converter must outlive the export); set
// _outputFilePath (the folder), _outputFileName (name.extension), doSameThing and
// videoConvertMode; start the converter; ModalRunner::runModalForWindow(window()). The run ends
// when the window closes, by every way an export ends; then drop the controller.
class ExportProgressWindowController
    : public WindowController,
      public LosslessCopyConverterDelegate,
      public std::enable_shared_from_this<ExportProgressWindowController> {
    Q_OBJECT
  public:
    enum class ExportState { Running, Finished, Failed, Cancelled };

    explicit ExportProgressWindowController(
        const QString& windowNibName = QStringLiteral("ExportProgressWindowController"));
    ~ExportProgressWindowController() override;

    // ---- Outlets, built with the window ----
    QPointer<QLabel> iconImage;
    QPointer<QLabel> convertMessageTextField;
    QPointer<QProgressBar> progressIndicator;
    QPointer<QLabel> progressValueTextField;
    QPointer<ImageButton> cancelButton;
    QPointer<ImageButton> pauseButton;
    QPointer<QLBackgroundView> backgroundView;

    // ---- What the owner sets ----
    QString doSameThing = QString::fromLatin1(kDoNothingAction);
    std::optional<QString> _outputFileName;  // the file name with its extension
    std::optional<QString> _outputFilePath;  // the output folder
    VideoConvertMode videoConvertMode = kDrovikConvertMode;
    // Not owned. Makes this controller the converter's export delegate (it must be held by a
    // std::shared_ptr by then).
    void setLosslessCopyConverter(NRBaseConverter* converter);
    NRBaseConverter* losslessCopyConverter() const { return _losslessCopyConverter; }

    // ---- State ----
    ExportState exportState() const { return state_; }
    // The full paths recorded so far, in order.
    const QStringList& outputFilesArr() const { return _outputFilesArr; }
    // Whether the Pause/Resume button shows its Resume face.
    bool pauseButtonShowsResume() const { return showsResume_; }
    const ExportProgressRules::ShutDownCountdown& shutDownCountdown() const { return countdown_; }
    bool isShutDownTimerRunning() const;

    // ---- The converter's reports ----
    void converterProgressChanged(int percent) override;
    void converterFinished() override;
    void converterFailed() override;
    void converterClipFileBegin(const QString& file, int clipIndex) override;
    void converterClipFileEnd(const QString& file, int clipIndex) override;

    // ---- User actions ----
    void clickPauseConverter();
    void clickResumeConverter();
    void clickCancelConverter();
    void clickStartConverter();

    // ---- Steps ----
    void setPauseConverterButton();
    void setStartConverterButton();
    void setFinishStateForControls();
    void deleteLoalFilesWhenCancelExport();
    void afterConvertFinishedDoSameThing();
    void doUploadToVantrel();
    void doUploadToOrvane();
    void doNothingForAfterFinished();
    void doSleepForAfterFinished();
    void playWarning();
    void openFolder();
    void showResultInformation();
    void showFailureInformation();
    int64_t getConvertSuccedTime() const;
    static QString getfullPath(const QString& filePath);
    // Runs the countdown alert; the computer is shut down when the count runs out, not when the
    // alert's button is pressed. Either way the window closes afterwards.
    void shutDownComputer();
    // One tick of the countdown (every second while the alert runs).
    void shutDownTimerFired();

    static constexpr int kShutDownTickMs = 1000;

  protected:
    QWidget* makeWindow() override;
    void awakeFromNib() override;
    bool windowShouldClose() override;
    void windowWillClose() override;

  private:
    // The output's full path; none without a folder or a file name.
    std::optional<QString> outputFullPath() const;
    void recordOutput(const QString& path);
    // Closes the window as the window's own doing: never counted as the user's Cancel.
    void closeWindowByCode();
    void stopShutDownTimer();
    void sendUsageEvent(const char* label);
    SheetHost::AlertOptions alertCentredOnWindow();

    NRBaseConverter* _losslessCopyConverter = nullptr;
    QStringList _outputFilesArr;
    ExportState state_ = ExportState::Running;
    bool showsResume_ = false;
    bool closingByCode_ = false;
    ExportProgressRules::ShutDownCountdown countdown_;
    QPointer<QTimer> _shutDownTimer;
    SheetHost::AlertOptions ShutDownAlert_;
    // The countdown alert's window while it runs (null under a host that shows none).
    QPointer<QWidget> shutDownAlertWindow_;
    bool countdownExpired_ = false;
};
