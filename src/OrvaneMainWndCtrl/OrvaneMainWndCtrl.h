#pragma once

#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Modal/LosslessCopyFileImportDelegate.h"
#include "Modal/NRRenderTaskManageDelegate.h"
#include "OrvaneMainWndCtrl/BoxView.h"
#include "OrvaneMainWndCtrl/OVWindow.h"

#include "Platform/WindowController.h"
#include "PretreatmentWndctl/PreTreatmentWndCtl.h"
#include "Tools/ImageButton.h"
#include "Tools/QLBackgroundView.h"
#include "ViewController/FilmStripViewCtrl/FilmStripViewCtrl.h"
#include "ViewController/OVPlayViewCtrl/OVPlayerViewCtrlDelegate.h"
#include "ViewController/SpeedViewCtrl/SpeedViewControllerDelegate.h"
#include "ViewController/TuningColor/VekTuningColorDelegate.h"

struct ExportUsageEdits;
class ImportWndController;
class NRMediaObject;
class NRRenderTaskManage;
class NRTimelineObject;
class OVEditViewCtrl;
class OVPlayViewCtrl;
class OVTimelineConverter;
class PreTreatmentWndCtl;
class RepairViewController;
class SpeedViewController;
class TuningColorController;
class VideoExportWindowController;
struct Notification;

// The controller of the tool's one main window and the hub of the open clip. It owns the preview
// player, the filmstrip, the edit area, the three panels, the converter, the render-task manager,
// the import sheet, the latest pre-render window and the open clip, and it is the only place
// where the clip passes from one part to another.
//
// Made without its window; window() builds it once and then runs the set-up (awakeFromNib).
// Import requests that arrive while the export windows or the pre-render window run, or while the
// colour panel imports LUT files, are held and carried out, in order, once that flow has ended. An
// import under way counts like such a flow: Export and Play asked for meanwhile wait until the last
// import has ended and bound its clip, and the import sheet stays up until then; when files failed,
// they wait further until the user has closed the failed-files alert on the window.
//
// Threads: main thread, except that import progress arrives on the converter's import queue and
// is passed straight to the import sheet.
class OrvaneMainWndCtrl : public WindowController,
                          public OVPlayerViewCtrlDelegate,
                          public NRRenderTaskManageDelegate,
                          public SpeedViewControllerDelegate,
                          public VekTuningColorDelegate,
                          public FilmStripViewCtrlDelegate,
                          public PreTreatmentWndCtlDelegate {
    Q_OBJECT
  public:
    explicit OrvaneMainWndCtrl(const QString& windowNibName);
    ~OrvaneMainWndCtrl() override;

    // The main window (window() builds it and runs the set-up once); null before it is built.
    OVWindow* mainWindow() const { return window_; }

    // ---- Set-up ----
    void awakeFromNib() override;
    void addPlayer();
    void initFilmstripViewCtroller();
    void initEditViewCtroller();
    void initTuningColorController();
    void initRepairViewController();
    void initSpeedViewController();
    void clickRepairVideo();
    void clickSpeedTuning();
    void clickColorTuning();
    // The player rectangle in the play area's y-up coordinates.
    QRectF calculatePlayerFrame() const;
    void playyerReletedViewFrameChanged(const Notification& notification);

    // ---- Clip lifecycle ----
    void addFiles();
    void importLocalFiles(const QStringList& paths);
    void cancelLoadingFiles();
    void clearFiles();
    void releaseTimelineObject();
    void importFinishInitNRTimelineObjct(const std::shared_ptr<NRTimelineObject>& obj);
    void updateEditParameterControllerStatus();
    bool isCanExport() const;
    bool isCanImportFile() const;
    void editParamWillChange(const Notification& notification);
    void editParamChanged(const Notification& notification);

    // Converter import reports (through the adapter the converter holds).
    void fileImportProgress(const QVariantMap& progress);
    void fileImportFinishedWithObjects(
        const std::vector<std::shared_ptr<NRTimelineObject>>& objects,
        const QStringList& failedFiles, bool needExtraTipMessage);
    void dataCollectWithFailedFiles(const QStringList& failedFiles);

    // Player controller reports.
    void playerProgressIsChanged(double progress) override;
    void playerStopped() override;
    void playerStartOrPauseStatusChange() override;
    std::optional<QSizeF> getPlaySourceRenderSize() override;

    // ---- Pre-render ----
    void initTaskPreManager();
    void startPreTreatment() override;
    void NRRenderObject(const std::shared_ptr<NRMediaObject>& object,
                        double taskProgressChanged) override;
    void NRRenderObjectTaskFinished(const std::shared_ptr<NRMediaObject>& object) override;
    // Closes the pre-render window and says why; nothing plays, and the next Play starts the
    // task again.
    void NRRenderObjectTaskFailed(const std::shared_ptr<NRMediaObject>& object,
                                  NRRenderTaskFailure reason) override;
    void cancelPreTreatment() override;

    // ---- Panels ----
    int32_t getMarkFrameLengthValue() override;
    void openColorEffectNotification() override;
    void closeColorEffectNotification() override;
    // Imports are held while the colour panel checks and copies LUT files, as during the modal
    // flows: the LUT then goes to the clip it was chosen for, and the two sheets never meet.
    void lutImportWillBegin() override;
    void lutImportDidEnd() override;

    // ---- Filmstrip adapter (OrvaneMainWndCtrlFilmStrip.cpp) ----
    // Between the clip's marks and freeze frames, counted in source frames, and the filmstrip,
    // counted in pixels at the ruler's zoom. Holds no state: every answer reads the open clip,
    // the player and the ruler at the time of the call.
    void filmStripVernierPositionChanged(double time) override;
    void filmStripVernierPositionChangedEx(const MarkPresentObject& obj) override;
    std::optional<std::vector<MarkInfo>> filmViewMarkInfomation() override;
    std::pair<int32_t, double> filmViewMarkInfoChanged(const MarkInfo& markInfo,
                                                       bool isSyncData) override;
    bool defaultDrawDash() override;
    std::optional<QString> defaultDrawBkText() override;
    std::optional<QColor> defaultDrawTextColor() override;
    QImage defaultDrawTipImage() override;
    QImage defaultDrawBkImage() override;
    std::optional<QColor> defaultDrawBkColor() override;
    bool markInfoIsFocus(const MarkInfo& markInfo) override;
    bool filmViewCanOperation() override;
    bool filmstripViewCanTrim() override;
    bool filmViewCanAddMultiFiles() override;
    void filmViewWillAddFile(const QStringList& paths) override;
    void fileViewMediaObjectChanged(const std::shared_ptr<NRMediaObject>& obj) override;
    bool filmViewDeleteKeyDown() override;
    // The pixel and the seconds of a source frame at the ruler's zoom; 0 without an open clip.
    int32_t pixelFrom(int32_t frameIndex);
    double timeFrom(int32_t frameIndex);

    // ---- Export ----
    void clickExport();
    void doExportWindow();
    struct SpaceCheck {
        bool enough = true;
        int64_t exportSize = 0;  // megabytes of 1,000,000 bytes
    };
    SpaceCheck isEnoughSpaceForExport(const QString& devicePath);
    void beginSheetModalForNotEnoughSpace(int64_t size);
    void exportDatasForGoogleAnalytic(const QString& destFileName, const QString& destFilePath,
                                      int64_t destFilesize, const QString& destFormat,
                                      double destDuration, const QString& destResilution,
                                      const QString& destFramerate, int32_t destFreezeCount,
                                      int32_t speedMarkCount);
    // What the repair, speed and colour panels show now, for the export usage report; a panel
    // that is not there leaves its fields unset.
    ExportUsageEdits exportUsageEdits() const;

    // Whether the player controller's player is playing.
    bool isPlaying() const;
    // Whether an export or pre-render flow or a LUT import runs (import requests are held
    // meanwhile).
    bool isHoldingImports() const { return modalFlowDepth_ > 0; }
    size_t heldImportCount() const { return heldImports_.size(); }
    // Whether an import handed to the converter has not yet had its end handled.
    bool isImportUnderWay() const { return importsUnderWay_ > 0; }
    // The window title as set by the controller.
    QString windowTitle() const;

    // ---- Outlets (built with the window) ----
    QPointer<QLBackgroundView> _playBaseView;
    QPointer<QLBackgroundView> _toolButtonView;
    QPointer<QLBackgroundView> _filmStripBaseView;
    QPointer<QLBackgroundView> _editBaseView;
    QPointer<ImageButton> _exportBtn;
    QPointer<BoxView> _boxView;
    QPointer<ImageButton> pageFixButton;
    QPointer<ImageButton> pageSpeedButton;
    QPointer<ImageButton> pageColorButton;
    QPointer<ImageButton> _importBtn;
    QPointer<ImageButton> _clearBtn;

    // ---- Owned parts ----
    std::unique_ptr<NRRenderTaskManage> _taskPreManager;
    std::unique_ptr<PreTreatmentWndCtl> _pretreatMentCtl;
    std::unique_ptr<OVPlayViewCtrl> _playCtrl;
    std::unique_ptr<OVEditViewCtrl> _editCtrl;
    std::unique_ptr<FilmStripViewCtrl> _filmStripCtrl;
    std::unique_ptr<TuningColorController> _tuningColorController;
    std::unique_ptr<RepairViewController> _repairViewCtr;
    std::unique_ptr<SpeedViewController> _speedViewCtr;
    std::unique_ptr<VideoExportWindowController> exportWindowController;
    std::unique_ptr<OVTimelineConverter> _convertObj;
    std::shared_ptr<NRTimelineObject> _timelineOject;
    std::unique_ptr<ImportWndController> _importProgressWndCtr;

    // Replaceable for tests: the free space of a folder in MiB (getLocalDeviceSize).
    std::function<float(const QString&)> freeSpaceFunction;

  protected:
    QWidget* makeWindow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class ImportReports;

    void layOutWindow();
    void placeControlRow();
    void pauseIfPlaying();
    void setWindowTitle(const QString& title);
    void showPage(ImageButton* chosen, QWidget* panelView);
    // Runs `flow` with import requests held; carries the held ones out afterwards.
    void runHoldingImports(const std::function<void()>& flow);
    // The same for a flow that does not run inside one call: each begin is matched by one end,
    // and the last end carries the held requests out.
    void beginHoldingImports();
    void endHoldingImports();
    void carryOutHeldImports();
    void startImport(const QStringList& paths);
    // `previous` is no longer bound (`bound` is, or nothing): its preview copy and decoders go.
    void releaseUnboundClip(const std::shared_ptr<NRTimelineObject>& previous,
                            const std::shared_ptr<NRTimelineObject>& bound);
    // While an import is under way, keeps `action` (Export or Play; a later one replaces it)
    // for when the last import has ended (and its failed-files alert has been closed) and
    // answers true; otherwise false.
    bool waitForImports(std::function<void()> action);
    void importEnded(const QStringList& failedFiles, bool needExtraTipMessage);
    void exportFlow();

    QPointer<OVWindow> window_;  // owned by the base class
    QPointer<QLBackgroundView> contentView_;
    std::unique_ptr<ViewFramePoster> framePoster_;
    std::shared_ptr<ImportReports> importReports_;
    int modalFlowDepth_ = 0;
    std::vector<QStringList> heldImports_;
    // Imports handed to the converter whose end has not been handled yet, the paths they
    // failed to open so far (shown together when the last ends), and what waits for them.
    int importsUnderWay_ = 0;
    QStringList failedFilesUnderWay_;
    std::function<void()> afterImports_;
    // The pre-render run in progress: its window shown and not yet cancelled or finished.
    bool preTreatmentRunning_ = false;
};
