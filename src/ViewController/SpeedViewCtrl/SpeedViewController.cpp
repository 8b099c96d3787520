/*
 * Runs a two-section panel, Speed and Freeze Frame, that edits the speed mark and the freeze found
 * at the current frame of a bound timeline object. view() builds the widgets on first use, then
 * makes this controller the section list's data source and delegate, makes the duration control
 * and fills both sections from the model. setSpeedMediaObj and setCurrentFrameIndex reselect
 * _markInfoObj and _freezeObj and refill the controls through getAboutSpeedValue and
 * getAboutFreezeFrameValue. User actions write to those objects and then show the stored values
 * again. Speeds pass through SpeedSliderMapping, and freeze lengths pass between frames and
 * hh:mm:ss:ff digits through FreezeDurationDigits.
 */
#include "ViewController/SpeedViewCtrl/SpeedViewController.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QScrollArea>
#include <algorithm>
#include <cmath>
#include <limits>

#include "Modal/KestCommonFunc.h"
#include "Modal/NRFreezeObject.h"
#include "Modal/NRMarkInfoObject.h"
#include "Modal/NRTimelineObject.h"
#include "Platform/L10n.h"
#include "Tools/CommonFuncButtons.h"
#include "Tools/ControlArtwork.h"
#include "Tools/DrovikTextField.h"
#include "Tools/DrovikTimeFields.h"
#include "Tools/DrovikTimeViewController.h"
#include "Tools/ImageButton.h"
#include "Tools/QLBackgroundView.h"
#include "Tools/QLCustomCheckboxCell.h"
#include "Tools/QLCustomPopupButton.h"
#include "Tools/QLCustomRadioCell.h"
#include "Tools/QLUsefulFunctions.h"
#include "Tools/SectionListPanel.h"
#include "Tools/TabSelectButton.h"
#include "Tools/TabSelectView.h"
#include "ViewController/SpeedViewCtrl/DoubleValueSlider.h"
#include "ViewController/SpeedViewCtrl/FreezeDurationDigits.h"
#include "ViewController/SpeedViewCtrl/RadioMatrix.h"
#include "ViewController/SpeedViewCtrl/SpeedSliderMapping.h"

Q_LOGGING_CATEGORY(lcSpeedPanel, "orvane.speedpanel")

using namespace SectionListPanel;

namespace {

// The panel's frames (y-down within each view), in points.
constexpr int kPanelWidth = 280;
constexpr int kPanelHeight = 420;
constexpr int kSpeedContentHeight = 240;
constexpr int kFreezeContentHeight = 124;

constexpr double kSliderMin = 0.1;
constexpr double kSliderMax = 2.1;
// The slider value for speed 1.0: with range 0.1 .. 2.1, SpeedSliderMapping puts speed 1.0 at m =
// 1.0.
constexpr double kSliderRest = 1.0;
constexpr double kMinSpeed = 0.1;
constexpr double kMaxSpeed = 20.0;
constexpr double kSpeedStep = 0.1;
// Time ticks: 10000 to the millisecond, 10,000,000 to the second.
constexpr int64_t kTicksPerMillisecond = 10000;
constexpr int64_t kTicksPerSecond = 10000000;
// What the duration control shows when no freeze is selected: 1000 ms counted at 25 frames a
// second.
constexpr int64_t kRestDurationRate = 25;
constexpr int64_t kRestDuration = 1000;  // ms
// The minimum returned by getMinValueForTrimSegment when no duration control exists.
constexpr int64_t kMinWithoutControl = 40;
constexpr int kTitleFontSize = 13;
constexpr int kLabelFontSize = 11;  // the label font texts are measured in
constexpr int kLabelTextSize = 12;  // the labels' own font

const QColor kContentBackground(247, 247, 247);
const QColor kListBackground(238, 238, 238);
const QColor kTitleColor(33, 33, 33);

QString speedText(double speed) {
    // One decimal, so 1.0 shows as "1.0" and 10.5 as "10.5".
    return QString::asprintf("%.1f", speed);
}

// The title colour of a control that is not an ImageButton, in the 13-point system font.
void setControlTitleColor(QWidget* w, const QColor& color) {
    if (!w)
        return;
    setTextColor(w, color);
    w->setFont(systemFont(kTitleFontSize));
}

void setChecked(QAbstractButton* b, bool on) {
    if (b)
        b->setChecked(on);
}

bool isChecked(const QAbstractButton* b) {
    return b && b->isChecked();
}

void setImages(ImageButton* b, const char* normal, const char* alternate) {
    if (!b)
        return;
    b->setImage(ControlArtwork::image(normal));
    b->setAlternateImage(ControlArtwork::image(alternate));
}

int32_t saturatedAdd(int32_t a, int32_t b) {
    // Summed in 64 bits and then clamped, so INT32_MAX - 5 plus 10 gives INT32_MAX rather than
    // wrapping to a negative frame.
    const int64_t sum = int64_t{a} + b;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

// Builds nothing; the widgets come on the first call to view().
SpeedViewController::SpeedViewController(const QString& nibName, QObject* parent)
    : QObject(parent), nibName_(nibName) {}

SpeedViewController::~SpeedViewController() {
    // Detaches the list from this controller first, so that it no longer calls back into an object
    // being destroyed.
    if (_speedSelectView) {
        _speedSelectView->setDataSource(nullptr);
        _speedSelectView->setDelegate(nullptr);
    }
    // The duration control owns its view, which stands in the Freeze Frame content: it goes
    // first. Then the view (and the list in it), before the section contents it may still show.
    if (startTimeViewController)
        startTimeViewController->delegate = nullptr;
    startTimeViewController.reset();
    delete view_.data();
}

// ---- Build -----------------------------------------------------------------------------------

QWidget* SpeedViewController::view() {
    // The flag is set before building, so a view() call made during buildView or awakeFromNib
    // returns the view being built instead of building a second one.
    if (!viewLoaded_) {
        viewLoaded_ = true;
        buildView();
        awakeFromNib();
    }
    return view_.data();
}

void SpeedViewController::buildView() {
    view_ = new QWidget;
    const SectionList sections = makeSectionList(view_, nibName_, this, kPanelWidth, kPanelHeight);
    _scrollView = sections.scrollArea;
    _speedSelectView = sections.list;

    // Speed section.
    speedContent_ = std::make_unique<QLBackgroundView>();
    _speedAdjustView = speedContent_.get();
    _speedAdjustView->resize(kPanelWidth, kSpeedContentHeight);
    QWidget* s = _speedAdjustView;
    _addMarkerBtn = new ImageButton(s);
    _addMarkerBtn->setGeometry(14, 12, 130, 26);
    _deleteMarkerBtn = new ImageButton(s);
    _deleteMarkerBtn->setGeometry(150, 12, 26, 26);
    _speedChkBtn = new QLCustomCheckboxCell(s);
    _speedChkBtn->setGeometry(14, 50, 140, 20);
    _speedAdjustSlider = new DoubleValueSlider(s);
    _speedAdjustSlider->setGeometry(30, 76, 140, 22);
    // Minimum and maximum come before the value, since setDoubleValue clamps into whatever range
    // is set at that moment.
    _speedAdjustSlider->setMinValue(kSliderMin);
    _speedAdjustSlider->setMaxValue(kSliderMax);
    _speedAdjustSlider->setDoubleValue(kSliderRest);
    _inSpeedTxtField = new QLineEdit(s);
    _inSpeedTxtField->setGeometry(178, 76, 44, 22);
    _inSpeedTxtField->setAlignment(Qt::AlignCenter);
    // Lets eventFilter turn Up and Down keys in the speed field into speed steps.
    _inSpeedTxtField->installEventFilter(this);
    _increaseSpeedBtn = new ImageButton(s);
    _increaseSpeedBtn->setGeometry(226, 76, 15, 11);
    _reduceSpeedBtn = new ImageButton(s);
    _reduceSpeedBtn->setGeometry(226, 87, 15, 11);
    _replayChkBtn = new QLCustomCheckboxCell(s);
    _replayChkBtn->setGeometry(14, 108, 140, 20);
    _replayTimesLabel = new QLabel(s);
    _replayTimesLabel->setGeometry(30, 134, 110, 22);
    _replayTimesPopBtn = new QLCustomPopupButton(s);
    _replayTimesPopBtn->setGeometry(144, 134, 64, 22);
    _reverseChkBtn = new QLCustomCheckboxCell(s);
    _reverseChkBtn->setGeometry(30, 162, 140, 20);
    // Two rows with empty titles. initUI names row 0 "Keep Audio" and row 1 "Remove Audio", and
    // the model's keepReverseAudio uses the same order.
    _reverseMatrix = new RadioMatrix(QStringList{QString(), QString()}, s);
    _reverseMatrix->setGeometry(48, 186, 200, 2 * RadioMatrix::kRowHeight);

    // Freeze Frame section.
    freezeContent_ = std::make_unique<QLBackgroundView>();
    _freezeFrameView = freezeContent_.get();
    _freezeFrameView->resize(kPanelWidth, kFreezeContentHeight);
    QWidget* f = _freezeFrameView;
    _addFreezeFrameBtn = new ImageButton(f);
    _addFreezeFrameBtn->setGeometry(14, 12, 130, 26);
    _deleteFreezeFrameBtn = new ImageButton(f);
    _deleteFreezeFrameBtn->setGeometry(150, 12, 26, 26);
    _durationLabel = new QLabel(f);
    _durationLabel->setGeometry(14, 52, 72, 22);
    _durationView = new QWidget(f);
    _durationView->setGeometry(90, 52, 150, 22);
    _freezeApplyLabel = new QLabel(f);
    _freezeApplyLabel->setGeometry(14, 86, 72, 22);
    _freezeApplyPopUpBtn = new QLCustomPopupButton(f);
    _freezeApplyPopUpBtn->setGeometry(90, 86, 110, 22);
    // The labels use the 12-point font, while needModifyWidthChange measures titles in the
    // 11-point one.
    for (QLabel* label :
         {_replayTimesLabel.data(), _durationLabel.data(), _freezeApplyLabel.data()})
        label->setFont(systemFont(kLabelTextSize));

    // Actions.
    connect(_addMarkerBtn, &QAbstractButton::clicked, this, [this] { addMarkerClick(); });
    connect(_deleteMarkerBtn, &QAbstractButton::clicked, this, [this] { deleteMarkerClick(); });
    connect(_speedAdjustSlider, &DoubleValueSlider::action, this, [this] { speedAdjustClick(); });
    connect(_increaseSpeedBtn, &QAbstractButton::clicked, this, [this] { inCreaseSpeedClick(); });
    connect(_reduceSpeedBtn, &QAbstractButton::clicked, this, [this] { reduceSpeedClick(); });
    connect(_speedChkBtn, &QAbstractButton::clicked, this, [this] { speedChkBtnClick(); });
    connect(_reverseChkBtn, &QAbstractButton::clicked, this, [this] { reverseChkBtnClick(); });
    connect(_reverseMatrix, &RadioMatrix::action, this, [this] { reverseMatrixClick(); });
    connect(_replayChkBtn, &QAbstractButton::clicked, this, [this] { replayChkBtnClick(); });
    // QComboBox::activated fires only on a user's choice, not on setCurrentIndex, so refilling the
    // popups from the model writes nothing back.
    connect(_replayTimesPopBtn, &QComboBox::activated, this, [this] { replayTimesClick(); });
    // editingFinished comes on Return or on loss of focus; both commit the typed speed.
    connect(_inSpeedTxtField, &QLineEdit::editingFinished, this,
            [this] { controlTextDidEndEditing(_inSpeedTxtField); });
    connect(_addFreezeFrameBtn, &QAbstractButton::clicked, this, [this] { addFreezeFrameClick(); });
    connect(_deleteFreezeFrameBtn, &QAbstractButton::clicked, this,
            [this] { deleteFreezeFrameClick(); });
    connect(_freezeApplyPopUpBtn, &QComboBox::activated, this, [this] { freezeFrameTypeClick(); });
}

// Order matters. The replay popup is filled before getAboutSpeedValue selects a stored times value
// by its text, and the duration control exists before getAboutFreezeFrameValue sets its rate, time
// and editability.
void SpeedViewController::awakeFromNib() {
    initUI();
    initReplayTimesPopupButton();
    if (_speedSelectView) {
        _speedSelectView->setDataSource(this);
        _speedSelectView->setDelegate(this);
        _speedSelectView->setBackgroundColor(kListBackground);
        _speedSelectView->setIsEnable(true);
    }
    // Both sections start expanded; tabSelectViewIsExpandIndex reads these entries.
    tabStateDictionary.insert(kSpeedTabState, true);
    tabStateDictionary.insert(kFreezeFrameTabState, true);
    makeDurationControl();
    getAboutSpeedValue();
    getAboutFreezeFrameValue();
    initSpeedControlValue();
    initFreezeFrameTypeButtonValue();
}

void SpeedViewController::makeDurationControl() {
    // The duration control reports edits through its delegate, this controller, in
    // trimSegmentTimeDidEndEditing, trimSegmentTimeDidChangedByStepper and the min/max queries.
    startTimeViewController = std::make_unique<DrovikTimeViewController>();
    startTimeViewController->delegate = this;
    startTimeViewController->isStartSegment = true;
    startTimeViewController->setIsEnableEditor(true);
    if (_durationView)
        startTimeViewController->view()->setParent(_durationView);
    startTimeViewController->view()->move(0, 0);
    startTimeViewController->backgroundColor = Qt::white;
    startTimeViewController->textColor = Qt::black;
    startTimeViewController->backgroundColorForDisable = Qt::white;
    startTimeViewController->textColorForDisable = notEnableTextFieldColor();
}

double SpeedViewController::needModifyWidthChange(const QString& engTitle,
                                                  const QString& localTitle) {
    // Positive when the localised title is wider than the English one, both measured in the
    // 11-point system font.
    const QFontMetricsF metrics(systemFont(kLabelFontSize));
    return metrics.size(Qt::TextSingleLine, localTitle).width() -
           metrics.size(Qt::TextSingleLine, engTitle).width();
}

void SpeedViewController::initUI() {
    if (_speedAdjustView)
        _speedAdjustView->setBackgroundColor(kContentBackground);
    if (_freezeFrameView)
        _freezeFrameView->setBackgroundColor(kContentBackground);

    if (_addMarkerBtn)
        _addMarkerBtn->setTitle(L10n::tr("Add Speed Mark"));
    setImages(_deleteMarkerBtn, "delete_clip_normal", "delete_clip_down");
    if (_deleteMarkerBtn)
        _deleteMarkerBtn->setToolTip(L10n::tr("Delete Speed Mark"));
    if (_addFreezeFrameBtn)
        _addFreezeFrameBtn->setTitle(L10n::tr("Add Freeze Frame"));
    setImages(_deleteFreezeFrameBtn, "delete_clip_normal", "delete_clip_down");
    if (_deleteFreezeFrameBtn)
        _deleteFreezeFrameBtn->setToolTip(L10n::tr("Delete Freeze Frame"));

    // The localised Add titles may need more (or less) room; the Delete buttons follow.
    const double d =
        std::max(needModifyWidthChange("Add Speed Mark", L10n::tr("Add Speed Mark")),
                 needModifyWidthChange("Add Freeze Frame", L10n::tr("Add Freeze Frame")));
    const int grow = int(std::lround(d));
    for (ImageButton* add : {_addMarkerBtn.data(), _addFreezeFrameBtn.data()})
        if (add)
            add->resize(add->width() + grow, add->height());
    // The Delete buttons shift by the same amount, so the gap after each Add button stays as laid
    // out.
    for (ImageButton* del : {_deleteMarkerBtn.data(), _deleteFreezeFrameBtn.data()})
        if (del)
            del->move(del->x() + grow, del->y());

    setImages(_increaseSpeedBtn, "upButton", "upButton_hot");
    setImages(_reduceSpeedBtn, "downButton", "downButton_hot");

    if (_speedChkBtn)
        _speedChkBtn->setText(L10n::tr("Speed"));
    if (_replayChkBtn)
        _replayChkBtn->setText(L10n::tr("Replay"));
    if (_replayTimesLabel) {
        _replayTimesLabel->setText(L10n::tr("Replay Times:"));
        // The label is resized to fit its localised text. Only a positive growth moves the popup,
        // rounded up, so 3.2 points moves it by 4.
        const qreal g = resizeControlWithAttributedString(
            _replayTimesLabel, _replayTimesLabel->text(), _replayTimesLabel->font());
        if (g > 0 && _replayTimesPopBtn)
            _replayTimesPopBtn->move(_replayTimesPopBtn->x() + qCeil(g), _replayTimesPopBtn->y());
    }

    if (_reverseChkBtn)
        _reverseChkBtn->setText(L10n::tr("Reverse"));
    if (_durationLabel)
        _durationLabel->setText(L10n::tr("Duration:"));
    if (_freezeApplyLabel)
        _freezeApplyLabel->setText(L10n::tr("Apply to:"));
    if (_reverseMatrix) {
        if (auto* keep = _reverseMatrix->cellAtRow(0))
            keep->setText(L10n::tr("Keep Audio"));
        if (auto* remove = _reverseMatrix->cellAtRow(1))
            remove->setText(L10n::tr("Remove Audio"));
    }

    for (QWidget* w : {static_cast<QWidget*>(_inSpeedTxtField.data()),
                       static_cast<QWidget*>(_replayTimesLabel.data()),
                       static_cast<QWidget*>(_durationLabel.data()),
                       static_cast<QWidget*>(_freezeApplyLabel.data())})
        setTextColor(w, enableTextFieldColor());

    setBtnTitleColor(_addMarkerBtn, kTitleColor);
    setBtnTitleColor(_addFreezeFrameBtn, kTitleColor);
    for (QWidget* w :
         {static_cast<QWidget*>(_speedChkBtn.data()), static_cast<QWidget*>(_replayChkBtn.data()),
          static_cast<QWidget*>(_replayTimesPopBtn.data()),
          static_cast<QWidget*>(_reverseChkBtn.data()),
          static_cast<QWidget*>(_freezeApplyPopUpBtn.data())})
        setControlTitleColor(w, kTitleColor);

    setImages(_addMarkerBtn, "add_mark_normal", "add_mark_down");
    setImages(_addFreezeFrameBtn, "add_mark_normal", "add_mark_down");

    if (_durationLabel) {
        const qreal g = resizeControlWithAttributedString(_durationLabel, _durationLabel->text(),
                                                          _durationLabel->font());
        if (g > 0 && _durationView)
            _durationView->move(_durationView->x() + qCeil(g), _durationView->y());
    }
    if (_freezeApplyLabel) {
        const qreal g = resizeControlWithAttributedString(
            _freezeApplyLabel, _freezeApplyLabel->text(), _freezeApplyLabel->font());
        if (g > 0 && _freezeApplyPopUpBtn)
            _freezeApplyPopUpBtn->move(_freezeApplyPopUpBtn->x() + qCeil(g),
                                       _freezeApplyPopUpBtn->y());
    }
}

void SpeedViewController::initReplayTimesPopupButton() {
    if (!_replayTimesPopBtn)
        return;
    _replayTimesPopBtn->clear();
    // Items 2 to 10, so the item index is times - 2 and index 0 means 2 replays.
    for (int times = 2; times <= 10; ++times)
        _replayTimesPopBtn->addItem(QString::number(times));
}

void SpeedViewController::initSpeedControlValue() {
    if (!_speedAdjustSlider)
        return;
    _speedAdjustSlider->setMinValue(kSliderMin);
    _speedAdjustSlider->setMaxValue(kSliderMax);
    _speedAdjustSlider->setDoubleValue(kSliderRest);
    // The rest value 1.0 maps to speed 1.0, so the field shows "1.0".
    if (_inSpeedTxtField)
        _inSpeedTxtField->setText(
            speedText(adjustSpeedFromSliderValue(_speedAdjustSlider->doubleValue())));
}

void SpeedViewController::initFreezeFrameTypeButtonValue() {
    if (!_freezeApplyPopUpBtn)
        return;
    _freezeApplyPopUpBtn->clear();
    // The items carry tags as data. getAboutFreezeFrameValue and freezeFrameTypeClick translate
    // between these tags and the model's types 0, 1 and 2.
    _freezeApplyPopUpBtn->addItem(L10n::tr("First Play"), kFirstPlayTag);
    _freezeApplyPopUpBtn->addItem(L10n::tr("Last Play"), kLastPlayTag);
    _freezeApplyPopUpBtn->addItem(L10n::tr("All Play"), kAllPlayTag);
}

// ---- Binding and the current frame -----------------------------------------------------------

void SpeedViewController::setSpeedMediaObj(const std::shared_ptr<NRTimelineObject>& timelineObj) {
    _timelineObj = timelineObj;
    // A new object invalidates the selected mark and freeze. They stay null until
    // setCurrentFrameIndex looks them up again, so the controls below fall to their disabled
    // state.
    _markInfoObj.reset();
    _freezeObj.reset();
    getAboutSpeedValue();
    getAboutFreezeFrameValue();
    if (_speedSelectView)
        _speedSelectView->reloadData();
}

void SpeedViewController::setCurrentFrameIndex(int32_t frameIndex) {
    _currentFrameIndex = frameIndex;
    // Each lookup gives the mark or freeze covering the frame, or null when there is none. A null
    // result disables that section's controls.
    _markInfoObj = _timelineObj ? _timelineObj->markInfoFromFrameIndex(frameIndex) : nullptr;
    _freezeObj = _timelineObj ? _timelineObj->freezeFromFrameIndex(frameIndex) : nullptr;
    getAboutSpeedValue();
    getAboutFreezeFrameValue();
}

void SpeedViewController::setIsEnableEditSpeedParameter(bool isEnable) {
    // setIsEnable is called only on a change of state.
    if (_speedSelectView && _speedSelectView->isEnable() != isEnable)
        _speedSelectView->setIsEnable(isEnable);
}

bool SpeedViewController::isAdjustedSpeed() const {
    // The exact comparison holds because the slider keeps its double as set, and speed 1.0 maps to
    // exactly 1.0.
    return _speedAdjustSlider && _speedAdjustSlider->doubleValue() != kSliderRest;
}

// ---- Speed section ---------------------------------------------------------------------------

void SpeedViewController::getAboutSpeedValue() {
    // Without a mark, every speed control is unchecked and disabled, the slider rests at speed
    // 1.0, the reverse matrix shows row 0 and the replay popup shows its first item (2), or
    // nothing when it is empty.
    if (!_timelineObj || !_markInfoObj) {
        setEnabled(_speedChkBtn, false);
        setChecked(_speedChkBtn, false);
        if (_speedAdjustSlider) {
            _speedAdjustSlider->setDoubleValue(kSliderRest);
            if (_inSpeedTxtField)
                _inSpeedTxtField->setText(
                    speedText(adjustSpeedFromSliderValue(_speedAdjustSlider->doubleValue())));
        }
        setEnabled(_reverseChkBtn, false);
        setChecked(_reverseChkBtn, false);
        if (_reverseMatrix)
            _reverseMatrix->selectCellAtRow(0);
        setEnabled(_replayChkBtn, false);
        setChecked(_replayChkBtn, false);
        if (_replayTimesPopBtn)
            _replayTimesPopBtn->setCurrentIndex(_replayTimesPopBtn->count() > 0 ? 0 : -1);
    } else {
        const NRMarkInfoObject& mark = *_markInfoObj;
        setEnabled(_speedChkBtn, true);
        setEnabled(_reverseChkBtn, true);
        setEnabled(_replayChkBtn, true);
        setChecked(_speedChkBtn, mark.enabledSpeed());
        // The slider and text come from the mark's speed, after the speed checkbox is set and
        // before updateControlEnableOrNot enables them to match.
        refreshSpeedFromMark();
        setChecked(_reverseChkBtn, mark.enabledReverse());
        if (_reverseMatrix)
            _reverseMatrix->selectCellAtRow(mark.keepReverseAudio() ? 0 : 1);
        setChecked(_replayChkBtn, mark.enableReplay());
        if (_replayTimesPopBtn)
            _replayTimesPopBtn->setCurrentIndex(
                _replayTimesPopBtn->findText(QString::asprintf("%d", mark.replayTimes())));
    }
    // Enabling follows the checkbox states just set, so this must run after them.
    updateControlEnableOrNot();
    updateMarkInfoButtonState();
}

void SpeedViewController::refreshSpeedFromMark() {
    if (!_markInfoObj)
        return;
    const double speed = _markInfoObj->speedValue();
    if (_speedAdjustSlider)
        _speedAdjustSlider->setDoubleValue(adjustSliderValueFromSpeed(speed));
    if (_inSpeedTxtField)
        _inSpeedTxtField->setText(speedText(speed));
}

void SpeedViewController::writeSpeed(double speed) {
    // Requires a mark; every caller checks _markInfoObj before calling.
    _markInfoObj->setSpeedValue(speed);
    refreshSpeedFromMark();
}

void SpeedViewController::addMarkerClick() {
    // Without a delegate the length is 0, so the mark starts and ends at the current frame.
    const int32_t length = _delegate ? _delegate->getMarkFrameLengthValue() : 0;
    if (_timelineObj)
        _timelineObj->addMarkInfoWithStartFrameIndex(_currentFrameIndex,
                                                     saturatedAdd(_currentFrameIndex, length));
    // The new mark is found again by frame rather than taken from the add call, and it becomes the
    // selected mark.
    _markInfoObj =
        _timelineObj ? _timelineObj->markInfoFromFrameIndex(_currentFrameIndex) : nullptr;
    getAboutSpeedValue();
}

void SpeedViewController::deleteMarkerClick() {
    if (_timelineObj && _markInfoObj)
        _timelineObj->removeMarkInfo(_markInfoObj);
    _markInfoObj.reset();
    getAboutSpeedValue();
}

void SpeedViewController::speedAdjustClick() {
    if (!_speedAdjustSlider)
        return;
    // Without a mark only the field follows the slider, so a drag still previews the speed.
    const double speed = adjustSpeedFromSliderValue(_speedAdjustSlider->doubleValue());
    if (_markInfoObj)
        writeSpeed(speed);
    else if (_inSpeedTxtField)
        _inSpeedTxtField->setText(speedText(speed));
}

void SpeedViewController::inCreaseSpeedClick() {
    if (_markInfoObj)
        writeSpeed(std::min(kMaxSpeed, _markInfoObj->speedValue() + kSpeedStep));
}

void SpeedViewController::reduceSpeedClick() {
    if (_markInfoObj)
        writeSpeed(std::max(kMinSpeed, _markInfoObj->speedValue() - kSpeedStep));
}

void SpeedViewController::controlTextDidEndEditing(QObject* control) {
    if (!control || control != _inSpeedTxtField || !_markInfoObj)
        return;
    bool ok = false;
    // Text that is not a number, such as "abc", leaves ok false and the model unchanged. A number
    // out of range is clamped, so "25" stores 20.0.
    const double typed = _inSpeedTxtField->text().trimmed().toDouble(&ok);
    if (ok && !std::isnan(typed))
        _markInfoObj->setSpeedValue(std::clamp(typed, kMinSpeed, kMaxSpeed));
    // Also after a bad entry: the stored speed shows again.
    refreshSpeedFromMark();
}

bool SpeedViewController::controlTextViewDoCommandBySelector(QObject* control,
                                                             const QString& selector) {
    // The selector strings come from eventFilter. Returning true tells it the key was handled.
    if (!control || control != _inSpeedTxtField)
        return false;
    if (selector == QLatin1String("moveUp:")) {
        inCreaseSpeedClick();
        return true;
    }
    if (selector == QLatin1String("moveDown:")) {
        reduceSpeedClick();
        return true;
    }
    return false;
}

void SpeedViewController::speedChkBtnClick() {
    if (_markInfoObj) {
        if (isChecked(_speedChkBtn)) {
            _markInfoObj->setEnabledSpeed(true);
            // Turning speed on writes the speed the slider currently shows into the mark.
            speedAdjustClick();
        } else {
            _markInfoObj->setEnabledSpeed(false);
        }
    }
    updateControlEnableOrNot();
}

void SpeedViewController::reverseChkBtnClick() {
    if (_markInfoObj) {
        if (isChecked(_reverseChkBtn)) {
            _markInfoObj->setEnabledReverse(true);
            // Turning reverse on stores the matrix's current row as the audio choice.
            reverseMatrixClick();
        } else {
            _markInfoObj->setEnabledReverse(false);
        }
    }
    updateControlEnableOrNot();
}

void SpeedViewController::reverseMatrixClick() {
    if (!_markInfoObj || !_reverseMatrix)
        return;
    const int row = _reverseMatrix->selectedRow();
    if (row == 0)
        _markInfoObj->setKeepReverseAudio(true);
    else if (row == 1)
        _markInfoObj->setKeepReverseAudio(false);
}

void SpeedViewController::replayChkBtnClick() {
    if (_markInfoObj) {
        if (isChecked(_replayChkBtn)) {
            _markInfoObj->setEnableReplay(true);
            // Turning replay on also stores the popup's times. reverseChkBtnClick then writes the
            // reverse checkbox's state into the mark as well.
            replayTimesClick();
            reverseChkBtnClick();
        } else {
            _markInfoObj->setEnableReplay(false);
        }
    }
    updateControlEnableOrNot();
}

void SpeedViewController::replayTimesClick() {
    if (!_markInfoObj || !_replayTimesPopBtn || _replayTimesPopBtn->currentIndex() < 0)
        return;
    bool ok = false;
    const int times = _replayTimesPopBtn->currentText().toInt(&ok);
    // A non-numeric item stores 2, the first item's count.
    _markInfoObj->setReplayTimes(ok ? times : 2);
}

double SpeedViewController::adjustSliderValueFromSpeed(double speed) const {
    // Without the slider the fixed range 0.1 .. 2.1 is used, so the mapping matches the slider
    // that initSpeedControlValue sets up.
    if (!_speedAdjustSlider)
        return SpeedSliderMapping::sliderValueFromSpeed(speed, kSliderMin, kSliderMax);
    return SpeedSliderMapping::sliderValueFromSpeed(speed, _speedAdjustSlider->minValue(),
                                                    _speedAdjustSlider->maxValue());
}

double SpeedViewController::adjustSpeedFromSliderValue(double sliderValue) const {
    if (!_speedAdjustSlider)
        return SpeedSliderMapping::speedFromSliderValue(sliderValue, kSliderMin, kSliderMax);
    return SpeedSliderMapping::speedFromSliderValue(sliderValue, _speedAdjustSlider->minValue(),
                                                    _speedAdjustSlider->maxValue());
}

void SpeedViewController::updateControlEnableOrNot() {
    const bool speedOn = isChecked(_speedChkBtn);
    setEnabled(_speedAdjustSlider, speedOn);
    setEnabled(_inSpeedTxtField, speedOn);
    setEnabled(_increaseSpeedBtn, speedOn);
    setEnabled(_reduceSpeedBtn, speedOn);
    // Reverse belongs to replays: usable only while replay is on; the states are kept.
    const bool replayOn = isChecked(_replayChkBtn);
    setEnabled(_replayTimesPopBtn, replayOn);
    // The label has no enabled state of its own, so its text colour shows whether replay is on.
    setTextColor(_replayTimesLabel, replayOn ? enableTextFieldColor() : notEnableTextFieldColor());
    setEnabled(_reverseChkBtn, replayOn);
    // The matrix needs both replay and reverse; the checkbox states themselves are kept.
    setEnabled(_reverseMatrix, replayOn && isChecked(_reverseChkBtn));
}

void SpeedViewController::updateMarkInfoButtonState() {
    if (!_timelineObj) {
        setEnabled(_addMarkerBtn, false);
        setEnabled(_deleteMarkerBtn, false);
        return;
    }
    // Asks the model rather than _markInfoObj, so the buttons follow what is stored at this frame.
    const bool covered = _timelineObj->markInfoFromFrameIndex(_currentFrameIndex) != nullptr;
    setEnabled(_addMarkerBtn, !covered);
    setEnabled(_deleteMarkerBtn, covered);
}

// ---- Freeze Frame section --------------------------------------------------------------------

double SpeedViewController::clipFrameRate() const {
    // 0 without a timeline, which FreezeDurationDigits treats as having no positive rate: all
    // frames then go into ff.
    return _timelineObj ? static_cast<double>(_timelineObj->frameRate()) : 0.0;
}

void SpeedViewController::getAboutFreezeFrameValue() {
    if (!_timelineObj || !_freezeObj) {
        setEnabled(_freezeApplyPopUpBtn, false);
        setTextColor(_freezeApplyLabel, notEnableTextFieldColor());
        if (startTimeViewController) {
            // Without a freeze the control shows 1000 ms at 25 frames a second and cannot be
            // edited.
            startTimeViewController->setFrameRate(kRestDurationRate);
            startTimeViewController->setSegmentTime(kRestDuration);
            startTimeViewController->setIsEnableEditor(false);
        }
        setTextColor(_durationLabel, notEnableTextFieldColor());
        if (_freezeApplyPopUpBtn)
            _freezeApplyPopUpBtn->setCurrentIndex(_freezeApplyPopUpBtn->findData(kFirstPlayTag));
    } else {
        if (startTimeViewController) {
            // The control counts frames at the whole rate, so a clip at 29.97 counts ff at 30.
            startTimeViewController->setFrameRate(
                FreezeDurationDigits::controlFrameRate(clipFrameRate()));
            showFreezeLength(_freezeObj->freezeLength());
            startTimeViewController->setIsEnableEditor(true);
        }
        setTextColor(_durationLabel, enableTextFieldColor());
        setEnabled(_freezeApplyPopUpBtn, true);
        setTextColor(_freezeApplyLabel, enableTextFieldColor());
        const int type = _freezeObj->type();
        // Model type 1 means Last Play, 2 means All Play, and any other value means First Play.
        const int tag = type == 1 ? kLastPlayTag : type == 2 ? kAllPlayTag : kFirstPlayTag;
        if (_freezeApplyPopUpBtn)
            _freezeApplyPopUpBtn->setCurrentIndex(_freezeApplyPopUpBtn->findData(tag));
    }
    updateFreezeFrameButtonState();
}

void SpeedViewController::showFreezeLength(int64_t length) {
    if (!startTimeViewController)
        return;
    const double rate = clipFrameRate();
    // The control keeps the length in milliseconds as well; the digits are written from the
    // frame count so that they read back as exactly this length.
    const double ms = rate > 0 ? std::trunc(double(length) / rate * 1000.0) : 0.0;
    startTimeViewController->setSegmentTime(static_cast<int64_t>(ms));
    // The digits are written after setSegmentTime, so they are what the fields hold at the end.
    const FreezeDurationDigits d = FreezeDurationDigits::fromLength(length, rate);
    startTimeViewController->hourTextField()->setText(DrovikTimeFields::twoDigits(d.hours));
    startTimeViewController->minuteTextField()->setText(DrovikTimeFields::twoDigits(d.minutes));
    startTimeViewController->secondTextField()->setText(DrovikTimeFields::twoDigits(d.seconds));
    startTimeViewController->frameTextField()->setText(DrovikTimeFields::twoDigits(d.frames));
}

int64_t SpeedViewController::lengthFromDurationDigits() const {
    FreezeDurationDigits d;
    d.hours = DrovikTimeFields::readNumber(startTimeViewController->hourTextField()->text());
    d.minutes = DrovikTimeFields::readNumber(startTimeViewController->minuteTextField()->text());
    d.seconds = DrovikTimeFields::readNumber(startTimeViewController->secondTextField()->text());
    d.frames = DrovikTimeFields::readNumber(startTimeViewController->frameTextField()->text());
    // Digits 00:00:01:05 at 29.97 give round(29.97) + 5 = 35 frames.
    return d.length(clipFrameRate());
}

void SpeedViewController::updateFreezeFrameButtonState() {
    if (!_timelineObj) {
        setEnabled(_addFreezeFrameBtn, false);
        setEnabled(_deleteFreezeFrameBtn, false);
        return;
    }
    // As for marks, the model is asked directly at the current frame.
    const bool standing = _timelineObj->freezeFromFrameIndex(_currentFrameIndex) != nullptr;
    setEnabled(_addFreezeFrameBtn, !standing);
    setEnabled(_deleteFreezeFrameBtn, standing);
}

void SpeedViewController::addFreezeFrameClick() {
    if (!_timelineObj)
        return;
    // A new freeze lasts one second (10,000,000 ticks) in frames at the clip's rate, with type 0
    // (First Play).
    const int32_t oneSecond = KestCommonFunc::PTSToFrameNumber(kTicksPerSecond, clipFrameRate());
    _timelineObj->addFreezeWithFrameIndex(_currentFrameIndex, oneSecond, 0);
    _freezeObj = _timelineObj->freezeFromFrameIndex(_currentFrameIndex);
    getAboutFreezeFrameValue();
}

void SpeedViewController::deleteFreezeFrameClick() {
    if (_timelineObj && _freezeObj)
        _timelineObj->removeFreezeObject(_freezeObj);
    _freezeObj.reset();
    getAboutFreezeFrameValue();
}

void SpeedViewController::freezeFrameTypeClick() {
    int type = 0;
    if (_freezeApplyPopUpBtn && _freezeApplyPopUpBtn->currentIndex() >= 0) {
        const int tag = _freezeApplyPopUpBtn->currentData().toInt();
        // The inverse of the tag mapping in getAboutFreezeFrameValue. No selection stores type 0.
        type = tag == kLastPlayTag ? 1 : tag == kAllPlayTag ? 2 : 0;
    }
    if (_freezeObj)
        _freezeObj->setType(type);
}

void SpeedViewController::setFreezeLength(int64_t time) {
    if (!_timelineObj || !_freezeObj)
        return;
    // Milliseconds are scaled to ticks (×10000) before converting to frames at the clip's rate.
    const int32_t frames =
        KestCommonFunc::PTSToFrameNumber(time * kTicksPerMillisecond, clipFrameRate());
    qCDebug(lcSpeedPanel) << "freeze length" << frames << "frames";
    _freezeObj->setFreezeLength(frames);
}

void SpeedViewController::trimSegmentTimeDidEndEditing(QWidget*) {
    if (!startTimeViewController)
        return;
    if (_timelineObj && _freezeObj) {
        const int64_t frames = lengthFromDurationDigits();
        qCDebug(lcSpeedPanel) << "freeze length" << frames << "frames";
        _freezeObj->setFreezeLength(frames);
        // Rewriting normalises the digits. 00:00:00:45 at 29.97 is 45 frames, which shows again as
        // 00:00:01:15.
        showFreezeLength(_freezeObj->freezeLength());  // the digits in their normal form
    } else {
        // With no freeze, the control's time is reset from its own fields and nothing is stored.
        startTimeViewController->setSegmentTime(startTimeViewController->getTimefromTextField());
    }
}

void SpeedViewController::trimSegmentTimeDidChangedByStepper(QWidget*) {
    if (!startTimeViewController || !_timelineObj || !_freezeObj)
        return;
    const int64_t frames = lengthFromDurationDigits();
    qCDebug(lcSpeedPanel) << "freeze length" << frames << "frames";
    // The stepper stores the length but leaves the digits as they are.
    _freezeObj->setFreezeLength(frames);
}

int64_t SpeedViewController::getMinValueForTrimSegment(bool) {
    if (!startTimeViewController)
        return kMinWithoutControl;
    const int64_t rate = startTimeViewController->frameRate();
    // One frame in whole milliseconds: 40 at 25 frames a second, 33 at 30. A rate below 1 gives 0.
    return rate < 1 ? 0 : 1000 / rate;
}

int64_t SpeedViewController::getMaxValueForTrimSegment(bool) {
    return kMaxFreezeDuration;
}

// ---- Section list ----------------------------------------------------------------------------

QWidget* SpeedViewController::contentViewAt(int64_t index) const {
    // Index 0 is the Speed section and 1 the Freeze Frame section; any other index has no content.
    if (index == 0)
        return _speedAdjustView;
    if (index == 1)
        return _freezeFrameView;
    return nullptr;
}

int64_t SpeedViewController::numberOfTabs(TabSelectView*) {
    return 2;
}

QWidget* SpeedViewController::tabSelectViewObjectAtIndex(TabSelectView*, int64_t index) {
    return contentViewAt(index);
}

std::optional<bool> SpeedViewController::tabSelectViewIsExpandIndex(TabSelectView*, int64_t index) {
    // An unknown index has no key and answers false.
    const QString key = index == 0 ? kSpeedTabState : index == 1 ? kFreezeFrameTabState : QString();
    return !key.isEmpty() && tabStateDictionary.value(key, false).toBool();
}

std::optional<bool> SpeedViewController::needCheckBox(TabSelectView*, int64_t) {
    // The section headers show no checkbox.
    return false;
}

std::optional<int32_t> SpeedViewController::checkBoxState(TabSelectView*, int64_t) {
    return 1;
}

std::optional<QString> SpeedViewController::checkBoxTitle(TabSelectView*, int64_t) {
    return QString();
}

std::optional<QString> SpeedViewController::tabTitleObjectAtIndex(int64_t index) {
    if (index == 0)
        return L10n::tr("Speed");
    if (index == 1)
        return L10n::tr("Freeze Frame");
    return std::nullopt;
}

void SpeedViewController::tabSelectViewIsNeedChangeExpandOrNotStateIndex(TabSelectView* list,
                                                                         int64_t index,
                                                                         bool buttonState) {
    // Stores the new state so that tabSelectViewIsExpandIndex answers it when the list reloads.
    if (index == 0)
        tabStateDictionary.insert(kSpeedTabState, buttonState);
    else if (index == 1)
        tabStateDictionary.insert(kFreezeFrameTabState, buttonState);
    else
        qCDebug(lcSpeedPanel) << "no section at index" << index;
    if (!list)
        return;
    reloadKeepingHeader(list, contentViewAt(index), buttonState);
}

void SpeedViewController::tabSelectViewUpdataTabButton(TabSelectView*, TabSelectButton* button,
                                                       int64_t) {
    if (!button)
        return;
    styleHeader(button);
}

// ---- Events ----------------------------------------------------------------------------------

bool SpeedViewController::eventFilter(QObject* watched, QEvent* event) {
    // The type first, always: views being destroyed still send events, and reading a QPointer to
    // one of them would cast a QObject that is no longer of its type.
    if (event->type() == QEvent::Resize)
        followResize(watched, event, view_, _scrollView, {contentViewAt(0), contentViewAt(1)});
    // Up and Down in the speed field step the speed by 0.1. The true return consumes the key so
    // the line edit does not also act on it.
    if (event->type() == QEvent::KeyPress && watched == _inSpeedTxtField) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up)
            return controlTextViewDoCommandBySelector(_inSpeedTxtField, "moveUp:");
        if (key == Qt::Key_Down)
            return controlTextViewDoCommandBySelector(_inSpeedTxtField, "moveDown:");
    }
    // Every other event goes on to the default handling.
    return QObject::eventFilter(watched, event);
}
