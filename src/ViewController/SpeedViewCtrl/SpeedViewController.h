#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <memory>

#include "Tools/TabSelectViewDataSource.h"
#include "Tools/TabselectViewDelegate.h"
#include "Tools/TrimTimeAdjustDelegate.h"
#include "ViewController/SpeedViewCtrl/SpeedViewControllerDelegate.h"

class DoubleValueSlider;
class DrovikTimeViewController;
class ImageButton;
class NRFreezeObject;
class NRMarkInfoObject;
class NRTimelineObject;
class QLBackgroundView;
class QLCustomCheckboxCell;
class QLCustomPopupButton;
class QLabel;
class QLineEdit;
class QScrollArea;
class QWidget;
class RadioMatrix;
class TabSelectButton;
class TabSelectView;

// The speed panel: a section list with "Speed", which edits the speed mark covering the
// player's current frame, and "Freeze Frame", which edits the freeze frame standing at it.
//
// The panel keeps no edit values: it shows what the bound clip and its mark and freeze objects
// hold, writes every edit to them at once (they post the clip's notifications), and after a
// speed write fills slider and field again from the mark, which rounds and limits the value.
// Without a clip, a current mark or a current freeze frame no action writes to the model.
//
// Lifecycle: the owner constructs it, asks for view() (which builds the controls and runs
// awakeFromNib once), sets `_delegate`, then binds clips with setSpeedMediaObj and follows the
// player with setCurrentFrameIndex. The delegate is not owned; the owner clears it before it
// goes. The filmstrip's Delete key may write `_markInfoObj` / `_freezeObj` directly and then
// call getAboutSpeedValue / getAboutFreezeFrameValue. Main thread.
class SpeedViewController : public QObject,
                            public TabSelectViewDataSource,
                            public TabselectViewDelegate,
                            public TrimTimeAdjustDelegate {
    Q_OBJECT
  public:
    // Section keys of tabStateDictionary.
    static inline const QString kSpeedTabState = QStringLiteral("SpeedTabState");
    static inline const QString kFreezeFrameTabState = QStringLiteral("FreezeFrameTabState");
    // "Apply to" item tags.
    static constexpr int kFirstPlayTag = 1000;
    static constexpr int kLastPlayTag = 1001;
    static constexpr int kAllPlayTag = 1002;
    // The longest freeze duration the control accepts, in milliseconds.
    static constexpr int64_t kMaxFreezeDuration = 7199000;

    explicit SpeedViewController(const QString& nibName = QStringLiteral("SpeedView"),
                                 QObject* parent = nullptr);
    ~SpeedViewController() override;

    // Builds the view on first use and runs awakeFromNib; later calls answer the same view. The
    // owner may show it inside a container: when the container deletes it first, the panel
    // answers null from then on and keeps working without it.
    QWidget* view();
    void loadView() { view(); }
    bool isViewLoaded() const { return viewLoaded_; }

    // ---- Owner's operations ----
    // The owner (the same storage as `_delegate`); not owned.
    SpeedViewControllerDelegate* delegate() const { return _delegate; }
    void setDelegate(SpeedViewControllerDelegate* delegate) { _delegate = delegate; }
    // Binds a clip or none: forgets the current mark and freeze, shows both sections, reloads
    // the list.
    void setSpeedMediaObj(const std::shared_ptr<NRTimelineObject>& timelineObj);
    int32_t currentFrameIndex() const { return _currentFrameIndex; }
    // Stores the frame, looks up the mark covering it and the freeze standing at it, shows both.
    void setCurrentFrameIndex(int32_t frameIndex);
    void getAboutSpeedValue();
    void getAboutFreezeFrameValue();
    // Enables or masks the whole section list (only when the state changes).
    void setIsEnableEditSpeedParameter(bool isEnable);
    // Whether the speed slider stands off speed 1.0 (false without a current mark).
    bool isAdjustedSpeed() const;

    // ---- Speed section actions ----
    void addMarkerClick();
    void deleteMarkerClick();
    void speedAdjustClick();
    void inCreaseSpeedClick();
    void reduceSpeedClick();
    void speedChkBtnClick();
    void reverseChkBtnClick();
    void reverseMatrixClick();
    void replayChkBtnClick();
    void replayTimesClick();
    // The speed field: end of editing, and the commands it may hand over ("moveUp:" runs Plus,
    // "moveDown:" runs Minus and both answer true; anything else answers false).
    void controlTextDidEndEditing(QObject* control);
    bool controlTextViewDoCommandBySelector(QObject* control, const QString& selector);

    // ---- Freeze Frame section actions ----
    void addFreezeFrameClick();
    void deleteFreezeFrameClick();
    void freezeFrameTypeClick();
    // Writes a duration given in milliseconds as frames at the clip's rate (the nearest frame).
    void setFreezeLength(int64_t time);

    // ---- Set-up steps and helpers (run by awakeFromNib) ----
    void initUI();
    void initReplayTimesPopupButton();
    void initSpeedControlValue();
    void initFreezeFrameTypeButtonValue();
    void updateControlEnableOrNot();
    void updateMarkInfoButtonState();
    void updateFreezeFrameButtonState();
    double adjustSliderValueFromSpeed(double speed) const;
    double adjustSpeedFromSliderValue(double sliderValue) const;
    static QColor enableTextFieldColor() { return QColor(77, 77, 77); }
    static QColor notEnableTextFieldColor() { return QColor(192, 192, 192); }
    // Width of the localised text minus that of the English one, in the 11-point label font.
    static double needModifyWidthChange(const QString& engTitle, const QString& localTitle);

    // ---- Section list answers ----
    int64_t numberOfTabs(TabSelectView* list) override;
    QWidget* tabSelectViewObjectAtIndex(TabSelectView* list, int64_t index) override;
    std::optional<bool> tabSelectViewIsExpandIndex(TabSelectView* list, int64_t index) override;
    std::optional<bool> needCheckBox(TabSelectView* list, int64_t index) override;
    std::optional<int32_t> checkBoxState(TabSelectView* list, int64_t index) override;
    std::optional<QString> checkBoxTitle(TabSelectView* list, int64_t index) override;
    std::optional<QString> tabTitleObjectAtIndex(int64_t index) override;
    // Stores the state, reloads, and scrolls so that the clicked header stays where it was.
    void tabSelectViewIsNeedChangeExpandOrNotStateIndex(TabSelectView* list, int64_t index,
                                                        bool buttonState) override;
    void tabSelectViewUpdataTabButton(TabSelectView* list, TabSelectButton* button,
                                      int64_t index) override;

    // ---- Duration control answers ----
    // Both read the digits and store round(S * rate) + ff frames; the end of editing then shows
    // the stored length in normal form.
    void trimSegmentTimeDidEndEditing(QWidget* view) override;
    void trimSegmentTimeDidChangedByStepper(QWidget* view) override;
    // One frame at the control's rate in milliseconds (0 below 1 fps, 40 without a control).
    int64_t getMinValueForTrimSegment(bool isStart) override;
    int64_t getMaxValueForTrimSegment(bool isStart) override;

    // ---- State ----
    std::shared_ptr<NRTimelineObject> _timelineObj;
    std::shared_ptr<NRMarkInfoObject> _markInfoObj;
    std::shared_ptr<NRFreezeObject> _freezeObj;
    SpeedViewControllerDelegate* _delegate = nullptr;  // not owned

    // ---- Outlets (owned by the view; null until it is built) ----
    QPointer<QScrollArea> _scrollView;
    QPointer<TabSelectView> _speedSelectView;
    QPointer<QLBackgroundView> _speedAdjustView;
    QPointer<ImageButton> _addMarkerBtn;
    QPointer<ImageButton> _deleteMarkerBtn;
    QPointer<QLCustomCheckboxCell> _speedChkBtn;
    QPointer<DoubleValueSlider> _speedAdjustSlider;
    QPointer<QLineEdit> _inSpeedTxtField;
    QPointer<ImageButton> _increaseSpeedBtn;
    QPointer<ImageButton> _reduceSpeedBtn;
    QPointer<QLCustomCheckboxCell> _reverseChkBtn;
    QPointer<RadioMatrix> _reverseMatrix;
    QPointer<QLCustomCheckboxCell> _replayChkBtn;
    QPointer<QLabel> _replayTimesLabel;
    QPointer<QLCustomPopupButton> _replayTimesPopBtn;
    QPointer<QLBackgroundView> _freezeFrameView;
    QPointer<ImageButton> _addFreezeFrameBtn;
    QPointer<ImageButton> _deleteFreezeFrameBtn;
    QPointer<QLabel> _durationLabel;
    QPointer<QWidget> _durationView;
    QPointer<QLabel> _freezeApplyLabel;
    QPointer<QLCustomPopupButton> _freezeApplyPopUpBtn;
    std::unique_ptr<DrovikTimeViewController> startTimeViewController;

    int32_t _currentFrameIndex = 0;
    QVariantMap tabStateDictionary;  // section key -> expanded (bool)

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildView();
    void awakeFromNib();
    void makeDurationControl();
    void refreshSpeedFromMark();
    void writeSpeed(double speed);
    void showFreezeLength(int64_t length);
    int64_t lengthFromDurationDigits() const;
    double clipFrameRate() const;
    QWidget* contentViewAt(int64_t index) const;

    QString nibName_;
    // The section contents belong to the panel (the list only shows them); the view is
    // destroyed first.
    std::unique_ptr<QLBackgroundView> speedContent_;
    std::unique_ptr<QLBackgroundView> freezeContent_;
    QPointer<QWidget> view_;
    bool viewLoaded_ = false;
};
