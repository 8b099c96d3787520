#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>

#include "Platform/NotificationCenter.h"
#include "Tools/ImageButton.h"
#include "Tools/QLBackgroundView.h"
#include "Tools/QLCustomSliderCell.h"
#include "ViewController/FilmStripViewCtrl/FilmStripScrollView.h"
#include "ViewController/FilmStripViewCtrl/FilmStripView.h"
#include "ViewController/FilmStripViewCtrl/FilmStripViewCtrlDelegate.h"
#include "ViewController/FilmStripViewCtrl/TimeScaleView.h"

class NRMediaObject;
class QKeyEvent;

// The filmstrip area under the preview: a zoom row (slider, zoom in and out, zoom to fit, a
// separator line) over a horizontally scrolling time ruler with its playhead and, behind it,
// the strip of thumbnails, marks and freeze frames.
//
// The controller owns the geometry: it chooses the ruler's zoom, fits the clip to the width,
// sizes the ruler and the strip, keeps the playhead on the player's time and scrolls it into
// view. It answers both views as their delegate (the content source: thumbnails, mark images,
// presses turned into times, edits passed on) and reports to its own delegate, the main
// window's filmstrip adapter. An application-wide event filter takes the Delete key.
//
// Times exchanged with the delegate are seconds; the ruler converts milliseconds and pixels.
// The zoom slider shows 780 minus the zoom, kept as an exact double.
//
// Main thread. The view is built on first use of view().
class FilmStripViewCtrl : public QObject,
                          public TimeScaleViewDelegate,
                          public FilmStripViewDelegate {
    Q_OBJECT
  public:
    static constexpr double kZoomRowHeight = 36;
    static constexpr double kSliderMaximum = 780;

    // Looks up a thumbnail of the clip at milliseconds for a size; with `start` set, a missing
    // one starts its background extraction. The default asks the clip.
    using ThumbnailLookup =
        std::function<QImage(const NRMediaObject&, int64_t timeMs, const QSizeF& size, bool start)>;

    explicit FilmStripViewCtrl(const QString& nibName = QStringLiteral("FilmStripViewCtrl"),
                               QObject* parent = nullptr);
    ~FilmStripViewCtrl() override;

    // The controller's view, built and set up on first use.
    QWidget* view();
    bool isViewLoaded() const { return view_ != nullptr; }

    // Outlets (null before the view is built).
    QLCustomSliderCell* sldFilmScale() const { return sldFilmScale_; }
    QLCustomSliderCell* cellTimescale() const { return sldFilmScale_; }
    FilmStripScrollView* scrollView() const { return scrollView_; }
    TimeScaleView* timescaleView() const { return timescaleView_; }
    ImageButton* btnFitTimeline() const { return btnFitTimeline_; }
    ImageButton* btnIncTimelineScale() const { return btnIncTimelineScale_; }
    ImageButton* btnDecTimelineScale() const { return btnDecTimelineScale_; }
    QLBackgroundView* lineBox() const { return lineBox_; }
    FilmStripView* filmView() const { return filmView_; }

    // Not owned; the owner clears it (setting nullptr) before it goes.
    FilmStripViewCtrlDelegate* delegate = nullptr;
    // The thumbnail size asked for when a clip is set (narrowed to the clip's proportions).
    QSizeF filmViewThumbSize{105, 59};

    std::shared_ptr<NRMediaObject> mediaObj() const { return mediaObj_; }
    // Sets the clip (none releases it): fits it to the width and makes the fitted zoom the
    // zoom-out limit.
    void setMediaObj(std::shared_ptr<NRMediaObject> obj);
    bool autoFitTimescale() const { return autoFitTimescale_; }
    // True hides the zoom row and the scroller (the clip then always fits); false shows them.
    // Neither re-fits.
    void setAutoFitTimescale(bool autoFit);

    // The zoom slider's state, exact (the slider widget shows it rounded).
    double sliderValue() const { return sliderValue_; }
    double sliderMinimum() const { return sliderMin_; }
    double sliderMaximum() const { return sliderMax_; }
    // The user moved the slider to `value` (the slider's action).
    void setSliderValueByUser(double value);

    double curPlayerTime() const { return curPlayerTime_; }

    // Follows the player: stores the time and, unless a mark edge is held, moves the playhead
    // there and scrolls it into view.
    void changeVernierPosition(double time);
    void setFilmStripMarginDist(double left, double right, double top, double bottom);
    void setFilmStripView(const QSizeF& thumbSize) { filmViewThumbSize = thumbSize; }
    // The strip's freeze-mark width in seconds at the current zoom.
    double freezeMarkTimesWidth() const;
    void fitTimescale();
    void refreshView();
    // Actions.
    void changeTimescale();
    void clickIncTimescale();
    void clickDecTimescale();
    void clickAutoFitTimescale() { fitTimescale(); }
    // The controller's view changed size.
    void ctrlViewFrameChanged();
    // New thumbnails, or the clear request (a number 0 drops the clip).
    void filmstripDataChanged(const Notification& notification);
    // The Delete key: true when it was consumed.
    bool onMyKeydownEvent(QKeyEvent* event);

    void setThumbnailLookup(ThumbnailLookup lookup) { thumbnailLookup_ = std::move(lookup); }

    // Whether a key event is the Delete key that the filmstrip may take: its window is the
    // active one, no text is being edited there, and the key is Delete or Backspace. The
    // delegate is asked only when this holds.
    static bool deleteKeyApplies(bool ownWindowIsActive, bool editingText, int key);

    // ---- TimeScaleViewDelegate ----
    std::optional<QColor> timeScaleBkColor() override;
    QImage timeScaleBkImage() override;
    void timeScaleDraggingStart() override {}
    void timeScaleDraggingChangedPosition(int64_t time) override;
    void timeScaleDraggingChangeScaleZoom(double) override {}
    void timeScaleDraggingEnd() override {}
    bool timeScaleCanOperation() override;
    bool timeScaleCanAddMultiFiles() override;
    void timeScaleWillAddFiles(const QStringList& paths) override;

    // ---- FilmStripViewDelegate ----
    bool canTrimFilmStripView() override;
    std::optional<std::vector<MarkInfo>> markInfomation() override;
    void mouseDownAtPosition(int32_t pos) override;
    void mouseDownAtFreezeObject(const MarkPresentObject& obj) override;
    void mouseDraggingToChangeMarkInfoPos(int32_t pos) override;
    void markInfoChanged(const MarkInfo& markInfo, bool isSyncData) override;
    bool defaultDash() override;
    std::optional<QColor> defaultBKColor() override { return std::nullopt; }
    QImage defaultBKImage() override { return {}; }
    QImage defaultTipImage() override;
    std::optional<QString> defaultDrawText() override;
    std::optional<QColor> defaultTextColor() override;
    bool drawThumbImage() override { return mediaObj_ != nullptr; }
    QImage image(double position, const QSizeF& imageSize) override;
    QImage markImage(const MarkInfo& markInfo) override;
    QImage speedMarkBackgroundImage(const MarkInfo& markInfo) override;
    QImage speedMarkImage(const MarkInfo& markInfo) override;
    QImage reverseMarkImage(const MarkInfo& markInfo) override;
    QImage replayMarkImage(const MarkInfo& markInfo) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void loadView();
    void awakeFromNib();
    void layoutZoomRow();
    void calAndChangeTimescaleViewSize();
    void setRulerSize(double width, double height);
    void setStripSize(double width, double height);
    void syncSlider();
    void scrolled(double x);
    int64_t clipMilliseconds() const;
    double margins() const;
    double scrollWidth() const;
    void reportTime(double seconds);
    QImage markImageOfKind(int kind, const MarkInfo& markInfo);

    QString nibName_;
    QPointer<QWidget> view_;
    QPointer<QWidget> zoomRow_;
    QPointer<QLCustomSliderCell> sldFilmScale_;
    QPointer<FilmStripScrollView> scrollView_;
    QPointer<TimeScaleView> timescaleView_;
    QPointer<ImageButton> btnFitTimeline_;
    QPointer<ImageButton> btnIncTimelineScale_;
    QPointer<ImageButton> btnDecTimelineScale_;
    QPointer<QLBackgroundView> lineBox_;
    QPointer<FilmStripView> filmView_;

    double curPlayerTime_ = 0;
    bool autoFitTimescale_ = false;
    std::shared_ptr<NRMediaObject> mediaObj_;
    double sliderMin_ = 0;
    double sliderMax_ = kSliderMaximum;
    double sliderValue_ = 0;
    bool monitorInstalled_ = false;
    ThumbnailLookup thumbnailLookup_;
};
