/*
 * Runs the colour panel: a section list with "Color", six sliders whose values go straight into
 * the bound clip's edit parameters, and "3D LUT", a pop-up of stored LUT aliases with a delete
 * button. view() builds the widgets and then runs awakeFromNib once; setColorTuningMediaObj then
 * binds a clip, snapshots its colour settings into _oldColorTuningParam and writes that snapshot
 * back, so Reset can later return to it. Slider changes come back through observeValueForKeyPath,
 * and pop-up choices through color3DLutPopupButtonDidChanged, which writes the alias. Importing
 * LUT files runs on a serial queue behind a sheet. The results return on the main queue and are
 * written only if the same clip is still bound.
 */
#include "ViewController/TuningColor/TuningColorController.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QScrollArea>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Modal/NRTimelineObject.h"
#include "Modal/OV3DLUTFileManager.h"
#include "Platform/L10n.h"
#include "Platform/MainQueue.h"
#include "Platform/NumberObject.h"
#include "Platform/SerialQueue.h"
#include "Platform/SheetHost.h"
#include "Tools/CATOriginalButton.h"
#include "Tools/ControlArtwork.h"
#include "Tools/ImageButton.h"
#include "Tools/QLBackgroundView.h"
#include "Tools/QLCustomPopupButton.h"
#include "Tools/QLUsefulFunctions.h"
#include "Tools/SectionListPanel.h"
#include "Tools/ShellArtwork.h"
#include "Tools/TabSelectButton.h"
#include "Tools/TabSelectView.h"
#include "ViewController/TuningColor/VekSilderView.h"
#include "ViewController/TuningColor/VekTabView.h"

Q_LOGGING_CATEGORY(lcColorPanel, "orvane.colorpanel")

using namespace SectionListPanel;

namespace {

// The panel's frames (y-down within each view), in points.
constexpr int kPanelWidth = 330;
constexpr int kPanelHeight = 420;
constexpr int kRowTop = 14;
constexpr int kRowHeight = 30;
// Six rows start at y 14 and are 30 apart, with 6 points below the last one: 14 + 6 * 30 + 6 =
// 200.
constexpr int kColorContentHeight = kRowTop + 6 * kRowHeight + 6;
constexpr int kLutContentHeight = 50;
constexpr int kCaptionFontSize = 12;
constexpr int kHeaderButtonSize = 16;  // fits the 26-point header below y 6
// The LUT import sheet: its text above an indicator.
constexpr int kLutSheetWidth = 300;
constexpr int kLutSheetHeight = 70;
constexpr int kLutSheetMargin = 16;

// Slider position 0 is 11500, +100 is 15180 and -100 is 3000. Because the two spans differ, one
// slider step is worth 36.8 above neutral and 85 below it.
constexpr int64_t kNeutralTemperature = 11500;
constexpr double kWarmSpan = 3680;  // 11500 .. 15180
constexpr double kCoolSpan = 8500;  // 3000 .. 11500

const QColor kPanelBackground(234, 234, 234);
const QColor kHeaderBackground(234, 234, 234);
const QColor kColorSplitLine(234, 234, 234);
const QColor kLutSplitLine(194, 194, 194);
const QColor kCaptionColor(77, 77, 77);

// Outlets are QPointers and may be null before the build or after their parent deletes them, so
// every label write goes through this check.
void setText(QLabel* label, const QString& text) {
    if (label)
        label->setText(text);
}

QString wholeNumber(int64_t v) {
    return QString::number(qlonglong(v));
}

}  // namespace

// One slider with its key, caption, value field and snapshot field.
struct TuningColorController::SliderRow {
    VekSilderView* slider;
    const char* key;
    const char* caption;
    QLabel* caption_;
    QLabel* value;
    int64_t STColorTuningParam::*field;
};

// Built afresh from the current outlets on each call, so entries can be null and every caller
// checks the slider. The order matches the rows of the "Color" section from top to bottom.
std::vector<TuningColorController::SliderRow> TuningColorController::rows() const {
    return {
        {_brightnessSlider, OVBrightnessValueKey, "Brightness:", _lblBrightness, _valueBrightness,
         &STColorTuningParam::brightness},
        {_contrastSlider, OVContrastValueKey, "Contrast:", _lblContrast, _valueContrast,
         &STColorTuningParam::contrast},
        {_satuationSlider, OVSatuationValueKey, "Saturation:", _lblSatuation, _valueSatuation,
         &STColorTuningParam::satuation},
        {_temperatureSlider, OVTemperatureValueKey, "Temperature:", _lblTemperature,
         _valueTemperatures, &STColorTuningParam::temperature},
        {_tintSlider, OVTinitValueKey, "Tint:", _lblTint, _valueTint, &STColorTuningParam::tint},
        {_vignetteSlider, OVVignetterValueKey, "Vignette:", _lblVignette, _valueVignette,
         &STColorTuningParam::vignette},
    };
}

// Builds nothing: the widgets appear on the first view() call.
TuningColorController::TuningColorController(const QString& nibName, QObject* parent)
    : QObject(parent), nibName_(nibName) {}

// The list loses its data source and delegate first, so deleting the view cannot call back into a
// controller that is going away.
TuningColorController::~TuningColorController() {
    if (_tabSelecteView) {
        _tabSelecteView->setDataSource(nullptr);
        _tabSelecteView->setDelegate(nullptr);
    }
    // If the view still owned the header buttons, their QPointers are already null here and the
    // two deletes below do nothing; otherwise they free buttons that now sit in a header.
    delete view_.data();
    // The header buttons may stand in a content view or nowhere once the list is gone.
    delete _afterAndBeforeButton.data();
    delete _resetButton.data();
    // An import still running keeps the sheet up, and it is ended here because lutImportEnd will
    // no longer run for it.
    if (lutImportsRunning_ > 0 && lutImportSheet_)
        SheetHost::current().endSheet(lutImportSheet_.get());
}

// ---- Build -----------------------------------------------------------------------------------

QWidget* TuningColorController::view() {
    // The flag is set before building, so a nested view() call during the build returns the view
    // instead of building it twice. Once a container has deleted the view, the QPointer answers
    // null.
    if (!viewLoaded_) {
        viewLoaded_ = true;
        buildView();
        awakeFromNib();
    }
    return view_.data();
}

void TuningColorController::buildView() {
    ShellArtwork::registerImages();
    auto* panelView = new QLBackgroundView;
    view_ = panelView;
    // The section list supplies both the scroll area and the list. The section contents below stay
    // unparented and are owned by the unique_ptrs.
    const SectionList sections = makeSectionList(view_, nibName_, this, kPanelWidth, kPanelHeight);
    scrollView_ = sections.scrollArea;
    _tabSelecteView = sections.list;

    // "Color": one row per slider.
    colorContent_ = std::make_unique<VekTabView>();
    _tuningColorView = colorContent_.get();
    _tuningColorView->resize(kPanelWidth, kColorContentHeight);
    QWidget* c = _tuningColorView;
    // Row n sits at y = 14 + 30n; Temperature, row 3, is at y 104. The caption spans x 14..106,
    // the slider 108..268 and the value 274..314, all inside the 330-point width.
    auto makeRow = [&](int row, QPointer<QLabel>& caption, QPointer<VekSilderView>& slider,
                       QPointer<QLabel>& value) {
        const int y = kRowTop + row * kRowHeight;
        caption = new QLabel(c);
        caption->setGeometry(14, y, 92, 20);
        slider = new VekSilderView(QRect(108, y, 160, 20), c);
        value = new QLabel(QStringLiteral("0"), c);
        value->setGeometry(274, y, 40, 20);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    };
    makeRow(0, _lblBrightness, _brightnessSlider, _valueBrightness);
    makeRow(1, _lblContrast, _contrastSlider, _valueContrast);
    makeRow(2, _lblSatuation, _satuationSlider, _valueSatuation);
    makeRow(3, _lblTemperature, _temperatureSlider, _valueTemperatures);
    makeRow(4, _lblTint, _tintSlider, _valueTint);
    makeRow(5, _lblVignette, _vignetteSlider, _valueVignette);

    // The header buttons wait in the panel's view until the "Color" header takes them.
    _afterAndBeforeButton = new CATOriginalButton(view_);
    _afterAndBeforeButton->setGeometry(kShowOriginalX, kHeaderButtonY, kHeaderButtonSize,
                                       kHeaderButtonSize);
    _afterAndBeforeButton->setScaledContents(true);
    _afterAndBeforeButton->hide();
    _resetButton = new ImageButton(view_);
    _resetButton->setGeometry(kResetX, kHeaderButtonY, kHeaderButtonSize, kHeaderButtonSize);
    _resetButton->hide();

    // "3D LUT".
    lutContent_ = std::make_unique<VekTabView>();
    _lut3DView = lutContent_.get();
    _lut3DView->resize(kPanelWidth, kLutContentHeight);
    _lut3DPupButton = new QLCustomPopupButton(_lut3DView);
    _lut3DPupButton->setGeometry(14, 14, 250, 22);
    _delete3DLutButton = new ImageButton(_lut3DView);
    _delete3DLutButton->setGeometry(274, 12, 26, 26);

    // Wired once at build time. The pop-up uses `activated`, which Qt emits only for user choices,
    // so the programmatic clear and setCurrentIndex calls never write to the clip.
    connect(_resetButton, &QAbstractButton::clicked, this, [this] { clickResetAllColorParams(); });
    connect(_lut3DPupButton, &QComboBox::activated, this,
            [this] { color3DLutPopupButtonDidChanged(); });
    connect(_delete3DLutButton, &QAbstractButton::clicked, this,
            [this] { click3DLutDeleteButton(); });
}

// The list gets its data source before _tabViewArr is filled, and the reload below runs only after
// the fill, because numberOfTabs and the other answers read that array.
void TuningColorController::awakeFromNib() {
    if (_tabSelecteView) {
        _tabSelecteView->setDataSource(this);
        _tabSelecteView->setDelegate(this);
        _tabSelecteView->setIsEnable(true);
    }
    if (_tuningColorView) {
        _tuningColorView->setIdentifier(QStringLiteral("Color"));
        _tuningColorView->setIsExpand(true);
    }
    // The header buttons stay disabled until a clip is bound.
    setEnabled(_afterAndBeforeButton, false);
    setEnabled(_resetButton, false);
    if (_lut3DView)
        _lut3DView->setIdentifier(QStringLiteral("3D LUT"));
    // The positions here are the section indices: 0 is "Color" and 1 is "3D LUT".
    // tabSelectViewUpdataTabButton relies on index 0 being "Color".
    _tabViewArr = {_tuningColorView, _lut3DView};
    if (_tabSelecteView)
        _tabSelecteView->reloadData();

    if (_delete3DLutButton) {
        _delete3DLutButton->setImage(ControlArtwork::image("delete_clip_normal"));
        _delete3DLutButton->setAlternateImage(ControlArtwork::image("delete_clip_down"));
        _delete3DLutButton->setToolTip(L10n::trKey("DeleteBtnTip", "Delete LUT"));
    }
    if (_resetButton) {
        _resetButton->setImage(ControlArtwork::image("reset_nor"));
        _resetButton->setAlternateImage(ControlArtwork::image("reset_down"));
        _resetButton->setToolTip(L10n::tr("Reset"));
    }
    if (auto* background = qobject_cast<QLBackgroundView*>(view_.data()))
        background->setBackgroundColor(kPanelBackground);

    // Sliders first, then the LUT pop-up, which with no clip bound shows "None".
    initColorSilders();
    init3DLutControl();
    initAfterAndBeforeButton();
}

// Rebuilds _sliderControlArr from the rows that have a slider. That array is the set that
// setSliderViewIsEnable and isAdjustedColorTuning look at.
void TuningColorController::initColorSilders() {
    _sliderControlArr.clear();
    for (const SliderRow& row : rows()) {
        if (!row.slider)
            continue;
        // The identifier is the parameter key; observeValueForKeyPath writes under it.
        row.slider->setIdentifier(QString::fromLatin1(row.key));
        // The range first: its announcement (value 0) must not reach the panel.
        row.slider->setValueRangeType(SliderRangeType::kSliderMax100ToMin_100);
        if (row.caption_) {
            row.caption_->setText(L10n::tr(row.caption));
            row.caption_->setFont(systemFont(kCaptionFontSize));
            setTextColor(row.caption_, kCaptionColor);
        }
        if (row.value) {
            row.value->setFont(systemFont(kCaptionFontSize));
            setTextColor(row.value, kCaptionColor);
        }
        VekSilderView* slider = row.slider;
        // Each slider's change is routed to observeValueForKeyPath with the slider itself, which
        // the handler matches against rows() by pointer.
        connect(slider, &VekSilderView::intValueDidChange, this,
                [this, slider] { observeValueForKeyPath(QStringLiteral("intValue"), slider); });
        _sliderControlArr.append(slider);
    }
    // A second pass, after all connections: every slider is shown disabled at 0.
    for (const SliderRow& row : rows())
        setSliderValue(row.slider, row.value);
    // The LUT pop-up stays disabled until setColorTuningMediaObj enables it.
    setEnabled(_lut3DPupButton, false);
}

void TuningColorController::initAfterAndBeforeButton() {
    if (!_afterAndBeforeButton)
        return;
    _afterAndBeforeButton->setImageNor(ControlArtwork::image("Show_Original_Nor"));
    _afterAndBeforeButton->setImageDown(ControlArtwork::image("Show_Original_Sel"));
    // Pressing shows the source without colour changes (render mode 1); releasing returns to the
    // effect preview (mode 0).
    _afterAndBeforeButton->downAction = [this](CATOriginalButton*) { clickShowOriginal(); };
    _afterAndBeforeButton->upAction = [this](CATOriginalButton*) { clickShowPreviewEffect(); };
    _afterAndBeforeButton->setToolTip(L10n::tr("Show Original"));
}

void TuningColorController::setSliderValue(VekSilderView* sliderView, QLabel*) {
    // Shown without a clip: disabled at 0; the value field keeps its text.
    if (!sliderView)
        return;
    sliderView->setIsEnable(false);
    sliderView->setIntValue(0);
}

// Only sliders recorded by initColorSilders are touched.
void TuningColorController::setSliderViewIsEnable(bool isEnable) {
    for (const auto& slider : _sliderControlArr)
        if (slider)
            slider->setIsEnable(isEnable);
}

// ---- Owner's operations ----------------------------------------------------------------------

void TuningColorController::setColorTuningMediaObj(const std::shared_ptr<NRTimelineObject>& clip) {
    // A null clip masks the section list before the clip pointer is cleared.
    if (!clip)
        setIsEnableEditColorParameter(false);
    _nrTimelineObject = clip;
    // Marks the LUT as enabled on the clip, which resetEnable3DLutDeleteButton requires before it
    // enables the delete button.
    if (clip)
        clip->setEditParam(QVariant(1), QString::fromLatin1(OVEnable3DLUTKey));
    setEnabled(_lut3DPupButton, true);
    setSliderViewIsEnable(true);
    setEnabled(_afterAndBeforeButton, true);
    setEnabled(_resetButton, true);
    // The snapshot must be taken before the restore, because resetOldColorParams reads it and
    // writes every value back to the clip.
    saveVideoFileOldColorParam();
    resetOldColorParams();
}

// Calls the list only when the state actually changes.
void TuningColorController::setIsEnableEditColorParameter(bool isEnable) {
    if (_tabSelecteView && _tabSelecteView->isEnable() != isEnable)
        _tabSelecteView->setIsEnable(isEnable);
}

// Any slider away from 0 counts. A temperature slider at 0 stands for the neutral 11500.
bool TuningColorController::isAdjustedColorTuning() const {
    for (const auto& slider : _sliderControlArr)
        if (slider && slider->intValue() != 0)
            return true;
    return false;
}

// True for any selection other than "None".
bool TuningColorController::isSeleted3DLut() const {
    return _lut3DPupButton && _lut3DPupButton->currentIndex() != kNoneIndex;
}

// ---- Snapshot and restore --------------------------------------------------------------------

void TuningColorController::saveVideoFileOldColorParam() {
    // Starts from the defaults, so a key that is missing or not an integer keeps its default:
    // temperature 11500, the others 0, and no LUT.
    _oldColorTuningParam = STColorTuningParam{};
    if (!_nrTimelineObject)
        return;
    for (const SliderRow& row : rows()) {
        if (auto v = integerOfNumberObject(_nrTimelineObject->editParamWithKey(row.key)))
            _oldColorTuningParam.*row.field = *v;
    }
    const QVariant alias = _nrTimelineObject->editParamWithKey(OV3DLUTFileAliasKey);
    // Only a string-typed alias is taken; anything else leaves the alias empty.
    if (alias.typeId() == QMetaType::QString)
        _oldColorTuningParam.lv3dLut = alias.toString();
}

// The sliders take the snapshot values; temperature is first converted to a slider position. For
// example, a stored 13340 gives (1840 / 3680) * 100 = 50, and its value field shows "50". The
// other fields show the stored value itself, and the clip gets each stored value in its own scale
// under the row's key.
void TuningColorController::resetOldColorParams() {
    for (const SliderRow& row : rows()) {
        const int64_t stored = _oldColorTuningParam.*row.field;
        const bool isTemperature = row.slider && row.slider == _temperatureSlider;
        if (row.slider)
            row.slider->setIntValue(isTemperature ? colorTemperatureValueToSilderValue(stored)
                                                  : stored);
        if (isTemperature)
            setText(row.value, wholeNumber(row.slider->intValue()));
        else
            setText(row.value, wholeNumber(stored));
        if (_nrTimelineObject)
            _nrTimelineObject->setEditParam(QVariant(qlonglong(stored)), row.key);
    }
    // Selects the snapshot's alias, appending it if the store does not list it. An empty alias
    // selects "None" and clears the clip's alias.
    init3DLutPopupButtonWithSelectFile(_oldColorTuningParam.lv3dLut);
    if (_nrTimelineObject)
        _nrTimelineObject->setEditParam(QVariant(_oldColorTuningParam.lv3dLut),
                                        OV3DLUTFileAliasKey);
    // The pop-up selection has just changed, so the delete button's state is worked out again.
    resetEnable3DLutDeleteButton();
}

// ---- User changes ----------------------------------------------------------------------------

void TuningColorController::observeValueForKeyPath(const QString& keyPath, QObject* object) {
    // Only `intValue` changes from a slider are handled; the row is found by comparing pointers.
    if (keyPath != QLatin1String("intValue") || !qobject_cast<VekSilderView*>(object))
        return;
    for (const SliderRow& row : rows()) {
        if (!row.slider || row.slider != object)
            continue;
        const int64_t v = row.slider->intValue();
        setText(row.value, wholeNumber(v));
        if (_nrTimelineObject) {
            // Temperature goes to the clip in its own scale. For example, slider -50 becomes (50 /
            // -100) * 8500 + 11500 = 7250.
            const int64_t written =
                row.slider == _temperatureSlider ? colorTemperatureValueFormSilderValue(v) : v;
            _nrTimelineObject->setEditParam(QVariant(qlonglong(written)), row.slider->identifier());
        }
        return;
    }
}

// Returns to the settings seen when the clip was bound, not to neutral values.
void TuningColorController::clickResetAllColorParams() {
    resetOldColorParams();
}

void TuningColorController::clickShowOriginal() {
    if (_nrTimelineObject)
        _nrTimelineObject->setRenderMode(1);
    if (delegate)
        delegate->openColorEffectNotification();
}

void TuningColorController::clickShowPreviewEffect() {
    if (_nrTimelineObject)
        _nrTimelineObject->setRenderMode(0);
    if (delegate)
        delegate->closeColorEffectNotification();
}

// ---- Temperature scale -----------------------------------------------------------------------

int64_t TuningColorController::colorTemperatureValueFormSilderValue(int64_t sliderValue) {
    // Maps -100..100 onto 3000..15180, with 0 at 11500, and truncates toward zero. Slider 20 gives
    // 0.2 * 3680 + 11500 = 12236.
    double t = double(kNeutralTemperature);
    if (sliderValue > 0)
        t = (double(sliderValue) / 100) * kWarmSpan + double(kNeutralTemperature);
    else if (sliderValue < 0)
        t = (double(std::llabs(sliderValue)) / -100) * kCoolSpan + double(kNeutralTemperature);
    return static_cast<int64_t>(std::trunc(t));
}

// The inverse, clamped to -100..100 and truncated. For example, 12236 gives 20, 15180 gives 100,
// 20000 clamps to 100, and 3000 gives -100.
int64_t TuningColorController::colorTemperatureValueToSilderValue(int64_t tmperatureColor) {
    double s = 0;
    if (tmperatureColor > kNeutralTemperature)
        s = std::min(100.0, (double(tmperatureColor - kNeutralTemperature) / kWarmSpan) * 100);
    else if (tmperatureColor < kNeutralTemperature)
        s = std::max(-100.0, (double(kNeutralTemperature - tmperatureColor) / kCoolSpan) * -100);
    return static_cast<int64_t>(std::trunc(s));
}

// ---- 3D LUT menu -----------------------------------------------------------------------------

OV3DLUTFileManager& TuningColorController::lutStore() const {
    // An injected store replaces the shared LUT file manager when one is set.
    return lutStore_ ? *lutStore_ : OV3DLUTFileManager::sharedOV3DLUTFileManager();
}

// Item data holds the alias. The fixed items, the separator and out-of-range indices answer an
// empty string.
QString TuningColorController::aliasAtIndex(int index) const {
    if (!_lut3DPupButton || index < kFirstAliasIndex || index >= _lut3DPupButton->count())
        return {};
    return _lut3DPupButton->itemData(index).toString();
}

// Searches only the alias items and answers -1 when there is no match; a fixed item's text never
// matches.
int TuningColorController::indexOfAlias(const QString& alias) const {
    if (!_lut3DPupButton)
        return -1;
    for (int i = kFirstAliasIndex; i < _lut3DPupButton->count(); ++i)
        if (_lut3DPupButton->itemData(i).toString() == alias)
            return i;
    return -1;
}

void TuningColorController::addAliasItem(const QString& alias) {
    // Aliases are unique among the alias items: an equal one moves to the end. The fixed items
    // are never replaced, whatever an alias is called.
    if (const int existing = indexOfAlias(alias); existing >= 0)
        _lut3DPupButton->removeItem(existing);
    // The alias is both the item's text and its data.
    _lut3DPupButton->addItem(alias, alias);
}

// Shows the bound clip's alias. With no clip, or an alias that is not a string, "None" is
// selected.
void TuningColorController::init3DLutControl() {
    std::optional<QString> alias;
    if (_nrTimelineObject) {
        const QVariant v = _nrTimelineObject->editParamWithKey(OV3DLUTFileAliasKey);
        if (v.typeId() == QMetaType::QString)
            alias = v.toString();
    }
    init3DLutPopupButtonWithSelectFile(alias);
    resetEnable3DLutDeleteButton();
}

// Rebuilds the whole menu: "None", "Load New LUT...", a separator, then the store's aliases in its
// order. An alias the store does not list is appended and selected, so the clip's choice can
// always be shown.
void TuningColorController::init3DLutPopupButtonWithSelectFile(
    const std::optional<QString>& selectFile) {
    if (!_lut3DPupButton)
        return;
    _lut3DPupButton->clear();
    _lut3DPupButton->addItem(L10n::tr("None"));
    _lut3DPupButton->addItem(L10n::tr("Load New LUT..."));
    _lut3DPupButton->insertSeparator(_lut3DPupButton->count());
    if (const auto aliases = lutStore().all3DLutFiles())
        for (const QString& alias : *aliases)
            addAliasItem(alias);
    if (selectFile && !selectFile->isEmpty()) {
        int index = indexOfAlias(*selectFile);
        if (index < 0) {
            addAliasItem(*selectFile);
            index = _lut3DPupButton->count() - 1;
        }
        _lut3DPupButton->setCurrentIndex(index);
    } else {
        _lut3DPupButton->setCurrentIndex(kNoneIndex);
    }
}

// The delete button is on only when a clip is bound, the clip's enable flag is a nonzero number
// and the selection index is at least 2. It goes off when no clip is bound or the flag is missing.
void TuningColorController::resetEnable3DLutDeleteButton() {
    if (!_delete3DLutButton)
        return;
    if (!_nrTimelineObject) {
        _delete3DLutButton->setEnabled(false);
        return;
    }
    const QVariant enabled = _nrTimelineObject->editParamWithKey(OVEnable3DLUTKey);
    if (!enabled.isValid()) {
        _delete3DLutButton->setEnabled(false);
        return;
    }
    const auto on = integerOfNumberObject(enabled);
    if (!on)
        return;  // not a number: the button keeps its state
    const int index = _lut3DPupButton ? _lut3DPupButton->currentIndex() : -1;
    _delete3DLutButton->setEnabled(index >= 2 && *on != 0);
}

void TuningColorController::writeAlias(const QString& alias) {
    if (_nrTimelineObject)
        _nrTimelineObject->setEditParam(QVariant(alias), OV3DLUTFileAliasKey);
}

// "Load New LUT..." opens the file panel and writes nothing yet; its outcome arrives in
// importCompleted. Any other choice writes its alias, and "None" writes an empty alias.
void TuningColorController::color3DLutPopupButtonDidChanged() {
    if (!_lut3DPupButton)
        return;
    const int i = _lut3DPupButton->currentIndex();
    if (i == kLoadNewLUTIndex) {
        load3DLutFileForPopButton();
        return;
    }
    writeAlias(i == kNoneIndex ? QString() : aliasAtIndex(i));
    resetEnable3DLutDeleteButton();
}

// Removes the selected alias from the store when it names one. The menu is then rebuilt on "None"
// and the clip's alias is cleared.
void TuningColorController::click3DLutDeleteButton() {
    if (_lut3DPupButton) {
        const QString alias = aliasAtIndex(_lut3DPupButton->currentIndex());
        if (!alias.isEmpty())
            lutStore().removeLUTFileWithAlians(alias);
    }
    init3DLutPopupButtonWithSelectFile(std::nullopt);
    writeAlias(QString());
    resetEnable3DLutDeleteButton();
}

// Sheets attach only to the window of a panel that is visible; otherwise this answers null.
QWidget* TuningColorController::sheetWindow() const {
    if (!view_ || !view_->isVisible())
        return nullptr;
    return view_->window();
}

// For example, refused files a.cube and b.3DL give the message "a.cube , b.3DL" in quotes,
// followed by the translated sentence.
QString TuningColorController::refusalMessage(const QStringList& refusedNames) {
    return QStringLiteral("\"") + refusedNames.join(QStringLiteral(" , ")) + QStringLiteral("\" ") +
           L10n::tr("is in an unsupported format and cannot be loaded.");
}

// Allows several .cube or .3DL files at once. Without a visible window nothing opens.
void TuningColorController::load3DLutFileForPopButton() {
    QWidget* window = sheetWindow();
    if (!window)
        return;
    SheetHost::OpenPanelOptions options;
    options.canChooseFiles = true;
    options.canChooseDirectories = false;
    options.allowsMultipleSelection = true;
    options.allowedFileTypes = {QStringLiteral("cube"), QStringLiteral("3DL")};
    // The callback goes through a QPointer, so a controller deleted while the panel is open is not
    // called.
    QPointer<TuningColorController> self(this);
    SheetHost::current().beginOpenPanel(window, options,
                                        [self](int response, const QStringList& paths) {
                                            if (self)
                                                self->importCompleted(response, paths);
                                        });
}

void TuningColorController::importCompleted(int response, const QStringList& paths) {
    if (response != SheetHost::kOKButton) {
        // Cancelled: the LUT chosen before "Load New LUT..." is cleared too.
        if (_lut3DPupButton)
            _lut3DPupButton->setCurrentIndex(kNoneIndex);
        writeAlias(QString());
        resetEnable3DLutDeleteButton();
        return;
    }
    // A table of up to 256 points is a file of up to 1 GiB: parsing and copying it would hold
    // the window for seconds.
    if (QWidget* parent = sheetWindow())
        SheetHost::current().beginSheet(lutImportSheet(), parent);
    // Created on first use and kept, so imports run one after another off the main thread.
    if (!lutImportQueue_)
        lutImportQueue_ = std::make_unique<SerialQueue>("colour.lutImport");
    // Counts the imports in flight; lutImportEnd ends the sheet only when the count drops back to
    // 0.
    ++lutImportsRunning_;
    if (delegate)
        delegate->lutImportWillBegin();
    // Records the clip bound when the import started, as a weak reference so the import does not
    // keep it alive. An empty optional means no clip was bound.
    std::optional<std::weak_ptr<NRTimelineObject>> startedFor;
    if (_nrTimelineObject)
        startedFor = _nrTimelineObject;
    // storeLUTFile runs on the worker. recordStoredLUTFile and all widget work happen back on the
    // main queue.
    OV3DLUTFileManager* store = &lutStore();
    QPointer<TuningColorController> self(this);
    lutImportQueue_->async([store, self, paths, startedFor] {
        QStringList stored;
        for (const QString& path : paths)
            stored.append(store->storeLUTFile(path));
        // Back on the main thread, the results are delivered only if the controller still exists.
        MainQueue::async([self, paths, stored, startedFor] {
            if (self)
                self->lutFilesStored(paths, stored, startedFor);
        });
    });
}

// Built once and reused for every import.
QWidget* TuningColorController::lutImportSheet() {
    if (lutImportSheet_)
        return lutImportSheet_.get();
    lutImportSheet_ = std::make_unique<QWidget>(nullptr, Qt::Dialog | Qt::CustomizeWindowHint);
    lutImportSheet_->setObjectName(QStringLiteral("LUTImportSheet"));
    lutImportSheet_->resize(kLutSheetWidth, kLutSheetHeight);
    fillWithSheetGrey(lutImportSheet_.get());  // as the import sheet of clips
    QFont font = QApplication::font();
    font.setPixelSize(kCaptionFontSize);
    lutImportSheet_->setFont(font);
    auto* label = new QLabel(L10n::tr("Loading file..."), lutImportSheet_.get());
    label->setGeometry(kLutSheetMargin, kLutSheetMargin, kLutSheetWidth - 2 * kLutSheetMargin, 20);
    auto* bar = new QProgressBar(lutImportSheet_.get());
    bar->setRange(0, 0);  // indeterminate: it spins
    bar->setTextVisible(false);
    bar->setGeometry(kLutSheetMargin, kLutSheetHeight - kLutSheetMargin - 10,
                     kLutSheetWidth - 2 * kLutSheetMargin, 10);
    return lutImportSheet_.get();
}

// The delegate hears of the end only after the sheet, the pop-up and the clip have been updated.
void TuningColorController::lutFilesStored(
    const QStringList& paths, const QStringList& stored,
    const std::optional<std::weak_ptr<NRTimelineObject>>& startedFor) {
    lutImportEnd(paths, stored, startedFor);
    if (delegate)
        delegate->lutImportDidEnd();
}

void TuningColorController::lutImportEnd(
    const QStringList& paths, const QStringList& stored,
    const std::optional<std::weak_ptr<NRTimelineObject>>& startedFor) {
    // The sheet stays up while other imports are still running.
    --lutImportsRunning_;
    if (lutImportsRunning_ == 0 && lutImportSheet_) {
        SheetHost::current().endSheet(lutImportSheet_.get());
        lutImportSheet_->hide();
    }
    QStringList refused;
    QString alias;
    // stored.value(i) answers an empty string for a missing entry, so that file is counted as
    // refused. `alias` ends up as the last file's result: for paths a and b with only b refused,
    // it is empty and "None" is selected.
    for (qsizetype i = 0; i < paths.size(); ++i) {
        alias = lutStore().recordStoredLUTFile(stored.value(i));
        if (alias.isEmpty())
            refused.append(QFileInfo(paths[i]).fileName());
    }
    if (!refused.isEmpty()) {
        SheetHost::AlertOptions alert;
        alert.style = SheetHost::AlertStyle::Warning;
        alert.messageText = refusalMessage(refused);
        alert.buttons = {L10n::tr("OK")};
        SheetHost::current().runAlert(alert);
        // When every file is refused, the pop-up shows the bound clip's state again and nothing is
        // written.
        if (refused.size() == paths.size()) {
            init3DLutControl();
            return;
        }
    }
    // The result is the clip's it was chosen for: bound to another clip now (or to none), the
    // pop-up lists the new LUTs and shows the bound clip's own, and nothing is written.
    const bool sameBinding = startedFor
                                 ? _nrTimelineObject && startedFor->lock() == _nrTimelineObject
                                 : !_nrTimelineObject;
    if (!sameBinding) {
        init3DLutControl();
        return;
    }
    init3DLutPopupButtonWithSelectFile(alias);
    writeAlias(alias);
    resetEnable3DLutDeleteButton();
}

// ---- Section list ----------------------------------------------------------------------------

int64_t TuningColorController::numberOfTabs(TabSelectView*) {
    return _tabViewArr.size();
}

QWidget* TuningColorController::tabSelectViewObjectAtIndex(TabSelectView*, int64_t index) {
    if (index < 0 || index >= _tabViewArr.size())
        return nullptr;
    return _tabViewArr[index];
}

std::optional<bool> TuningColorController::tabSelectViewIsExpandIndex(TabSelectView*,
                                                                      int64_t index) {
    // A missing or out-of-range section reads as collapsed.
    if (index < 0 || index >= _tabViewArr.size() || !_tabViewArr[index])
        return false;
    return _tabViewArr[index]->isExpand();
}

// Both sections are always listed.
std::optional<bool> TuningColorController::needShowAllTabs(TabSelectView*) {
    return true;
}

// There are no check boxes; their state and title are still answered for the list.
std::optional<bool> TuningColorController::needCheckBox(TabSelectView*, int64_t) {
    return false;
}

std::optional<int32_t> TuningColorController::checkBoxState(TabSelectView*, int64_t) {
    return 1;
}

std::optional<QString> TuningColorController::checkBoxTitle(TabSelectView*, int64_t index) {
    return tabTitleObjectAtIndex(index);
}

// The title is the translated identifier, "Color" or "3D LUT", and is empty for a section that is
// missing or has no identifier.
std::optional<QString> TuningColorController::tabTitleObjectAtIndex(int64_t index) {
    if (index < 0 || index >= _tabViewArr.size() || !_tabViewArr[index] ||
        _tabViewArr[index]->identifier().isEmpty())
        return QString();
    return L10n::tr(_tabViewArr[index]->identifier());
}

// The expand state is stored on the section itself, which tabSelectViewIsExpandIndex reads back;
// the reload then keeps the clicked header in place.
void TuningColorController::tabSelectViewIsNeedChangeExpandOrNotStateIndex(TabSelectView* list,
                                                                           int64_t index,
                                                                           bool buttonState) {
    if (index < 0 || index >= _tabViewArr.size() || !_tabViewArr[index])
        return;
    VekTabView* section = _tabViewArr[index];
    section->setIsExpand(buttonState);
    if (!list)
        return;
    reloadKeepingHeader(list, section, buttonState);
}

// Header 0 takes the two buttons again on every update: they are reparented into it, placed at
// their fixed x and shown. The two headers differ only in the colour of the split line.
void TuningColorController::tabSelectViewUpdataTabButton(TabSelectView*, TabSelectButton* button,
                                                         int64_t index) {
    if (!button)
        return;
    styleHeader(button);
    if (index == 0) {
        for (QWidget* w : {static_cast<QWidget*>(_afterAndBeforeButton.data()),
                           static_cast<QWidget*>(_resetButton.data())}) {
            if (!w)
                continue;
            const int x = w == _afterAndBeforeButton ? kShowOriginalX : kResetX;
            w->setParent(button);
            w->move(x, kHeaderButtonY);
            w->show();
        }
        button->setBackgroundColor(kHeaderBackground);
        button->setSplitLineColor(kColorSplitLine);
    } else {
        button->setBackgroundColor(kHeaderBackground);
        button->setSplitLineColor(kLutSplitLine);
    }
}

// ---- Events ----------------------------------------------------------------------------------

bool TuningColorController::eventFilter(QObject* watched, QEvent* event) {
    // Resize events relayout the panel and its sections. The event is still passed on, never
    // consumed.
    if (event->type() == QEvent::Resize) {
        const std::vector<QWidget*> sections(_tabViewArr.begin(), _tabViewArr.end());
        followResize(watched, event, view_, scrollView_, sections);
    }
    return QObject::eventFilter(watched, event);
}
