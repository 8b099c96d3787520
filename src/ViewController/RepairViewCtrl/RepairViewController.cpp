/*
 * Builds the repair panel's widgets on the first view() call, hands the section list this
 * controller as data source and delegate, and writes each user change into the bound clip's edit
 * parameters. Profile data flows from Defish_Info.plist through deviceArrayOf and resolutionsOf
 * into the two lens pop-ups. Their shown profile name and resolution data become a template path
 * in getDefishXMLFullPath. Binding a clip runs getAboutRepairValue, which resets the pop-ups,
 * loads the levels into the sliders without emitting signals, and recomputes which controls are
 * enabled. The list reads check-box and expansion state through the data-source answers; its
 * toggles come back through the delegate methods, each ending in setControlEnableOrNot.
 */
#include "ViewController/RepairViewCtrl/RepairViewController.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

#include "Modal/NRTimelineObject.h"
#include "Platform/Bundle.h"
#include "Platform/L10n.h"
#include "Platform/NumberObject.h"
#include "Platform/PropertyList.h"
#include "Tools/QLBackgroundView.h"
#include "Tools/QLCustomPopupButton.h"
#include "Tools/QLCustomSliderCell.h"
#include "Tools/SectionListPanel.h"
#include "Tools/ShellArtwork.h"
#include "Tools/TabCheckButtom.h"
#include "Tools/TabSelectView.h"

// Warnings about an unreadable or malformed profile list go to this category.
Q_LOGGING_CATEGORY(lcRepairPanel, "orvane.repairpanel")

using namespace SectionListPanel;

namespace {

// The panel's frames (y-down within each view), in points.
constexpr int kPanelWidth = 330;
constexpr int kPanelHeight = 420;
// Lens section: label at 10–28, pop-ups at 32–54, adjust label at 64–82 and slider at 88–108 all
// fit in 122. A level section: caption at 10–28 and slider at 34–54 fit in 66.
constexpr int kLensContentHeight = 122;
constexpr int kLevelContentHeight = 66;
constexpr int kTitleFontSize = 13;
constexpr int kLabelFontSize = 12;
// Every level slider spans 0 to 100. showLevel clamps clip values into this range.
constexpr int kLevelMin = 0;
constexpr int kLevelMax = 100;

const QColor kListBackground(238, 238, 238);
const QColor kContentBackground(247, 247, 247);
const QColor kTextColor(77, 77, 77);

// True only for a list whose every element is a map. An empty list passes, because all_of over
// nothing is true.
bool isArrayOfDictionaries(const QVariant& v) {
    if (v.typeId() != QMetaType::QVariantList)
        return false;
    const QVariantList list = v.toList();
    return std::all_of(list.begin(), list.end(),
                       [](const QVariant& e) { return e.typeId() == QMetaType::QVariantMap; });
}

// The new slider is owned by `parent`. Arrow keys move it by 1 and page keys by 10.
QLCustomSliderCell* makeLevelSlider(QWidget* parent, const QRect& frame) {
    auto* slider = new QLCustomSliderCell(Qt::Horizontal, parent);
    slider->setGeometry(frame);
    slider->setRange(kLevelMin, kLevelMax);
    slider->setSingleStep(1);
    slider->setPageStep(10);
    return slider;
}

}  // namespace

// Only stores the nib name; no widget exists until view() is first called.
RepairViewController::RepairViewController(const QString& nibName, QObject* parent)
    : QObject(parent), nibName_(nibName) {}

// The list is detached from this controller before the view goes, so it cannot call back into the
// controller while its widgets are torn down. view_ is a QPointer: if the view is already gone,
// data() is null and the delete does nothing.
RepairViewController::~RepairViewController() {
    if (_repairSelectView) {
        _repairSelectView->setDataSource(nullptr);
        _repairSelectView->setDelegate(nullptr);
    }
    delete view_.data();
}

// An empty override falls back to the main bundle's resources, so setting an empty folder restores
// the default.
QString RepairViewController::resourceFolder() const {
    return resourceFolder_.isEmpty() ? Bundle::mainBundle().resourcePath() : resourceFolder_;
}

// ---- Build -----------------------------------------------------------------------------------

QWidget* RepairViewController::view() {
    // The flag is set before building. A view() call made from inside buildView or awakeFromNib
    // therefore returns view_ as it stands instead of building a second view.
    if (!viewLoaded_) {
        viewLoaded_ = true;
        buildView();
        awakeFromNib();
    }
    return view_.data();
}

void RepairViewController::buildView() {
    ShellArtwork::registerImages();
    view_ = new QWidget;
    // The scroll area and list go into QPointer outlets, which read as null once the view deletes
    // them.
    const SectionList sections = makeSectionList(view_, nibName_, this, kPanelWidth, kPanelHeight);
    _scrollView = sections.scrollArea;
    _repairSelectView = sections.list;

    // Lens Correction.
    lensContent_ = std::make_unique<QLBackgroundView>();
    // The controller owns the content view through lensContent_. The QPointer outlet only observes
    // it.
    _defishView = lensContent_.get();
    _defishView->resize(kPanelWidth, kLensContentHeight);
    _defishLabel = new QLabel(_defishView);
    _defishLabel->setGeometry(14, 10, 290, 18);
    _defishPopButton = new QLCustomPopupButton(_defishView);
    _defishResolutionPopButton = new QLCustomPopupButton(_defishView);
    // Before the profile list is loaded the resolution pop-up offers only its first item.
    _defishResolutionPopButton->addItem(L10n::tr(kSelectAResolution), kSelectAResolution);
    // A first layout; each refill of the resolution list in updateResolutionList lays the row out
    // again.
    fitLensPopUps();
    _defishAdjustLabel = new QLabel(_defishView);
    _defishAdjustLabel->setGeometry(14, 64, 200, 18);
    _defishSlider = makeLevelSlider(_defishView, QRect(14, 88, 250, 20));
    _defishSliderValueLabel = new QLabel(_defishView);
    _defishSliderValueLabel->setGeometry(270, 88, 40, 20);

    // Stabilization and Denoise.
    auto makeLevelSection = [&](std::unique_ptr<QLBackgroundView>& owner,
                                QPointer<QLBackgroundView>& content, QPointer<QLabel>& caption,
                                QPointer<QLCustomSliderCell>& slider, QPointer<QLabel>& value) {
        // Each level section has the same ownership as the lens section: its unique_ptr member
        // owns it and the QPointer outlet observes it.
        owner = std::make_unique<QLBackgroundView>();
        content = owner.get();
        content->resize(kPanelWidth, kLevelContentHeight);
        caption = new QLabel(content);
        caption->setGeometry(14, 10, 200, 18);
        slider = makeLevelSlider(content, QRect(14, 34, 250, 20));
        value = new QLabel(content);
        value->setGeometry(270, 34, 40, 20);
    };
    makeLevelSection(stabContent_, _stabView, _stabAdjustLabel, _stabSlider, _stabLabel);
    makeLevelSection(denoiseContent_, _denoiseView, _denoiseAdjustLabel, _denoiseSlider,
                     _denoiseLabel);
    for (QLabel* label : {_defishLabel.data(), _defishAdjustLabel.data(),
                          _defishSliderValueLabel.data(), _stabAdjustLabel.data(),
                          _stabLabel.data(), _denoiseAdjustLabel.data(), _denoiseLabel.data()})
        label->setFont(systemFont(kLabelFontSize));
    // The three value labels are right-aligned so that numbers of one to three digits end at the
    // same edge.
    for (QLabel* value : {_defishSliderValueLabel.data(), _stabLabel.data(), _denoiseLabel.data()})
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Actions. The sliders report every user move; values set by the panel are not reported.
    connect(_defishPopButton, &QComboBox::activated, this, [this] { defishDeviceSelectClick(); });
    // activated is emitted only on a user choice, not on setCurrentIndex. The resets to index 0 in
    // initDeviceList and getAboutRepairValue therefore write nothing into the clip.
    connect(_defishResolutionPopButton, &QComboBox::activated, this,
            [this] { defishResolutionSelectClick(); });
    // valueChanged is also emitted by setValue; showLevel blocks the slider's signals so that
    // loading a clip's levels does not write them back.
    connect(_defishSlider, &QAbstractSlider::valueChanged, this, [this] { defishAjustClick(); });
    connect(_stabSlider, &QAbstractSlider::valueChanged, this, [this] { stabAjustClick(); });
    connect(_denoiseSlider, &QAbstractSlider::valueChanged, this, [this] { denoiseClick(); });
}

// Runs once, right after buildView, with every outlet in place.
void RepairViewController::awakeFromNib() {
    // Every outlet is checked, because a QPointer whose widget was deleted reads as null.
    if (_repairSelectView) {
        _repairSelectView->setDataSource(this);
        _repairSelectView->setDelegate(this);
        _repairSelectView->setBackgroundColor(kListBackground);
        _repairSelectView->setIsEnable(true);
    }
    for (QLBackgroundView* content : {_defishView.data(), _stabView.data(), _denoiseView.data()})
        if (content)
            content->setBackgroundColor(kContentBackground);
    if (_defishLabel)
        _defishLabel->setText(L10n::tr("Select Model to defish:"));
    if (_defishAdjustLabel)
        _defishAdjustLabel->setText(L10n::tr("Adjust Level:"));
    for (QLabel* label : {_stabAdjustLabel.data(), _denoiseAdjustLabel.data()})
        if (label)
            label->setText(L10n::tr("Adjust Level:"));
    for (QLabel* label : {_defishLabel.data(), _defishAdjustLabel.data(),
                          _defishSliderValueLabel.data(), _stabLabel.data(), _denoiseLabel.data(),
                          _stabAdjustLabel.data(), _denoiseAdjustLabel.data()})
        setTextColor(label, kTextColor);
    // Profiles load before getAboutRepairValue, which resets the pop-ups to index 0 only when they
    // have items.
    initDeviceList();
    // Every section starts expanded. Defog gets a key too, although numberOfTabs reports only
    // three sections.
    for (const QString& key : {kLensTabState, kStabTabState, kDenoiseState, kDefogState})
        tabStateDictionary.insert(key, true);
    getAboutRepairValue();
    // The sections show before the first binding too.
    if (_repairSelectView)
        _repairSelectView->reloadData();
}

// ---- Profile list ----------------------------------------------------------------------------

std::optional<QVariantList> RepairViewController::deviceArrayOf(
    const std::optional<QVariant>& root) {
    // A file that could not be read (nullopt), a root that is not a dictionary, and a DeviceArray
    // key that is absent or holds a wrong type all give nothing. An empty DeviceArray passes and
    // yields an empty list.
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant devices = root->toMap().value(QStringLiteral("DeviceArray"));
    if (!isArrayOfDictionaries(devices))
        return std::nullopt;
    return devices.toList();
}

std::optional<std::pair<QString, QVariant>> RepairViewController::firstEntry(
    const QVariant& entry) {
    // Keys after the smallest are ignored, so a two-key entry yields one profile or resolution. An
    // empty dictionary gives nothing rather than an empty name.
    if (entry.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = entry.toMap();
    if (map.isEmpty())
        return std::nullopt;
    return std::make_pair(map.firstKey(), map.first());
}

// Entries that are not dictionaries, or are empty, are dropped. Duplicate names are kept in order.
QStringList RepairViewController::profileNames(const QVariantList& devices) {
    QStringList names;
    for (const QVariant& device : devices)
        if (const auto entry = firstEntry(device))
            names.append(entry->first);
    return names;
}

std::optional<std::vector<std::pair<QString, QVariant>>> RepairViewController::resolutionsOf(
    const QVariantList& devices, const QString& profile) {
    // The search stops at the first profile of that name. A malformed value there gives nothing,
    // even when a later entry of the same name is well formed; empty resolution entries are
    // skipped.
    for (const QVariant& device : devices) {
        const auto entry = firstEntry(device);
        if (!entry || entry->first != profile)
            continue;
        if (!isArrayOfDictionaries(entry->second))
            return std::nullopt;
        std::vector<std::pair<QString, QVariant>> resolutions;
        for (const QVariant& resolution : entry->second.toList())
            if (auto r = firstEntry(resolution))
                resolutions.push_back(std::move(*r));
        return resolutions;
    }
    return std::nullopt;
}

// Each call replaces the earlier list. On failure defishDeviceDic becomes nullopt, and
// initDeviceList then leaves the profile pop-up empty.
void RepairViewController::initLocalDevicePlistInfo() {
    const QString path = resourceFolder() + QStringLiteral("/Defish_Info.plist");
    defishDeviceDic = deviceArrayOf(PropertyList::readFile(path));
    if (!defishDeviceDic)
        qCWarning(lcRepairPanel) << "no camera profiles in" << path;
}

void RepairViewController::initDeviceList() {
    initLocalDevicePlistInfo();
    if (!_defishPopButton)
        return;
    // Cleared even when loading failed, so a bad file leaves no earlier profiles behind.
    _defishPopButton->clear();
    if (!defishDeviceDic)
        return;
    // Item 0 shows the translation and carries the unlocalised key as its data. Profile items
    // carry no data: their shown name is both the lookup key and a path component.
    _defishPopButton->addItem(L10n::tr(kSelectAProfile), kSelectAProfile);
    for (const QString& name : profileNames(*defishDeviceDic))
        _defishPopButton->addItem(name);
    // Index 0 is chosen explicitly, then the resolution list is rebuilt for it.
    _defishPopButton->setCurrentIndex(0);
    updateResolutionList();
}

void RepairViewController::updateResolutionList() {
    // Nothing is done without profiles or a current profile.
    if (!defishDeviceDic || !_defishPopButton || _defishPopButton->currentIndex() < 0)
        return;
    // The placeholder always leads, so index 0 means no resolution chosen. Its data is the key
    // string, so getDefishXMLFullPath builds a path from it that fails the file check unless such
    // a file exists.
    std::vector<std::pair<QString, QVariant>> items{
        {L10n::tr(kSelectAResolution), QVariant(kSelectAResolution)}};
    // The lookup uses the shown text, not item data. An unknown name, including the placeholder's,
    // leaves only the placeholder item.
    if (const auto found = resolutionsOf(*defishDeviceDic, _defishPopButton->currentText()))
        items.insert(items.end(), found->begin(), found->end());
    if (!_defishResolutionPopButton)
        return;
    // With signals blocked, no index-change signal goes out for the clear, the re-adds or the
    // reset to 0.
    const QSignalBlocker quiet(_defishResolutionPopButton);
    _defishResolutionPopButton->clear();
    for (const auto& [title, file] : items)
        _defishResolutionPopButton->addItem(title, file);
    _defishResolutionPopButton->setCurrentIndex(0);
    // The titles changed, so the row is laid out again.
    fitLensPopUps();
}

RepairViewController::LensPopUpFrames RepairViewController::lensPopUpFrames(
    int profileTitlesWidth, int resolutionTitlesWidth) {
    constexpr int kMargin = 14;
    constexpr int kGap = 8;
    constexpr int kTop = 32;
    constexpr int kHeight = 22;
    constexpr int kProfileWidth = 150;
    constexpr int kResolutionWidth = 140;
    // 294 points: the panel width minus both margins and the gap.
    constexpr int kRow = kPanelWidth - 2 * kMargin - kGap;
    // The max keeps the upper bound at or above the lower one, as std::clamp requires. The
    // resolution pop-up therefore stays at least 140 wide even when the profile titles need more
    // than 154.
    const int resolution = std::clamp(resolutionTitlesWidth, kResolutionWidth,
                                      std::max(kResolutionWidth, kRow - profileTitlesWidth));
    // Example: profile titles 120 and resolution titles 200 give an upper bound of 174, so
    // resolution is 174 and profile is min(150, 120) = 120. The resolution pop-up then starts at x
    // 142.
    const int profile = std::min(kProfileWidth, kRow - resolution);
    return {QRect(kMargin, kTop, profile, kHeight),
            QRect(kMargin + profile + kGap, kTop, resolution, kHeight)};
}

void RepairViewController::fitLensPopUps() {
    if (!_defishPopButton || !_defishResolutionPopButton)
        return;
    // Both widths come from the pop-ups' current items, so a refill must come before this call.
    const LensPopUpFrames frames = lensPopUpFrames(_defishPopButton->widthForTitles(),
                                                   _defishResolutionPopButton->widthForTitles());
    _defishPopButton->setGeometry(frames.profile);
    _defishResolutionPopButton->setGeometry(frames.resolution);
}

// Gives nothing unless both pop-ups have a current item.
std::optional<QString> RepairViewController::getDefishXMLFullPath() const {
    if (!_defishPopButton || _defishPopButton->currentIndex() < 0 || !_defishResolutionPopButton ||
        _defishResolutionPopButton->currentIndex() < 0)
        return std::nullopt;
    const QString profile = _defishPopButton->currentText();
    const QVariant file = _defishResolutionPopButton->currentData();
    // A resolution whose property-list value is not a string gives nothing here. The placeholder's
    // string data passes, and its path is left to the file test.
    if (file.typeId() != QMetaType::QString)
        return std::nullopt;
    // %s in QString::asprintf takes UTF-8, so non-ASCII profile and file names reach the path
    // unchanged.
    const QString path =
        QString::asprintf("%s/%s/%s", qUtf8Printable(resourceFolder() + "/FishEyeTemplate"),
                          qUtf8Printable(profile), qUtf8Printable(file.toString()));
    // Only an existing regular file counts. A directory or an absent file gives nothing, which
    // lensStep reads as lens correction off.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

// ---- Binding ---------------------------------------------------------------------------------

void RepairViewController::setRepairMediaObj(const std::shared_ptr<NRTimelineObject>& clip) {
    // The lens check box starts off for every bound clip, whatever lens switch the clip stores.
    _defishTabEnable = false;
    _timelineObj = clip;
    // Levels and enabling are read from the new clip before the list reloads, so the sliders and
    // check boxes agree.
    getAboutRepairValue();
    if (_repairSelectView)
        _repairSelectView->reloadData();
}

void RepairViewController::showLevel(QSlider* slider, QLabel* label, std::optional<int64_t> value) {
    if (!slider)
        return;
    if (value) {
        const QSignalBlocker quiet(slider);
        // Clamping is done in 64 bits before narrowing to int, so large stored values cannot wrap.
        // Example: 150 shows as 100, and -5 as 0.
        slider->setValue(int(std::clamp<int64_t>(*value, slider->minimum(), slider->maximum())));
    } else {
        return;  // no number: slider and text keep what they showed
    }
    // The text is taken from the slider, so it shows the clamped value rather than the stored one.
    if (label)
        label->setText(QString::asprintf("%d", slider->value()));
}

// On every binding the pop-ups go back to their placeholders; the clip's stored template is not
// shown in them. setCurrentIndex does not emit activated, so nothing is written.
void RepairViewController::getAboutRepairValue() {
    for (QLCustomPopupButton* popup : {_defishPopButton.data(), _defishResolutionPopButton.data()})
        if (popup && popup->count() > 0)
            popup->setCurrentIndex(0);
    if (!_timelineObj) {
        showLevel(_defishSlider, _defishSliderValueLabel, kNoClipLensLevel);
        showLevel(_stabSlider, _stabLabel, kNoClipStabilityLevel);
        showLevel(_denoiseSlider, _denoiseLabel, kNoClipDenoiseLevel);
    } else {
        // When the clip holds no number under a key, that slider and its label keep the level
        // shown before.
        showLevel(_defishSlider, _defishSliderValueLabel,
                  integerOfNumberObject(_timelineObj->editParamWithKey(OVLensLevelKey)));
        showLevel(_stabSlider, _stabLabel,
                  integerOfNumberObject(_timelineObj->editParamWithKey(OVStabilityLevelKey)));
        showLevel(_denoiseSlider, _denoiseLabel,
                  integerOfNumberObject(_timelineObj->editParamWithKey(OVDenoiseLevelKey)));
    }
    // Enabling is recomputed last, from the newly bound clip.
    setControlEnableOrNot();
}

// The list is told only of an actual change.
void RepairViewController::setIsEnableEditRepairParameter(bool isEnable) {
    if (_repairSelectView && _repairSelectView->isEnable() != isEnable)
        _repairSelectView->setIsEnable(isEnable);
}

// ---- Actions ---------------------------------------------------------------------------------

void RepairViewController::write(const QVariant& value, const char* key) {
    // Without a bound clip, every write is dropped.
    if (_timelineObj)
        _timelineObj->setEditParam(value, QString::fromLatin1(key));
}

// A valid template turns lens correction on and writes its path and the current level. Any other
// state, placeholders included, writes only the switch off and leaves the stored path and level as
// they were.
void RepairViewController::lensStep() {
    if (!_timelineObj)
        return;
    if (const auto path = getDefishXMLFullPath()) {
        write(QVariant(true), OVEnableLensCorrectionKey);
        write(QVariant(*path), OVLensModalKey);
        // 0 is written when no slider exists.
        write(QVariant(_defishSlider ? _defishSlider->value() : 0), OVLensLevelKey);
    } else {
        write(QVariant(false), OVEnableLensCorrectionKey);
    }
}

// The rebuild resets the resolution pop-up to its placeholder. lensStep then normally finds no
// template and writes the switch off until a resolution is picked.
void RepairViewController::defishDeviceSelectClick() {
    updateResolutionList();
    lensStep();
    // The slider's state is read back from the lens switch that lensStep just wrote into the clip.
    setDefishSliderEnableOrNot();
}

void RepairViewController::defishResolutionSelectClick() {
    lensStep();
    setDefishSliderEnableOrNot();
}

// Writes the slider value as a 32-bit integer whatever the section's switch is, then shows the
// value in the label.
void RepairViewController::levelAction(QSlider* slider, const char* key, QLabel* label) {
    if (!slider)
        return;
    write(QVariant(int32_t(slider->value())), key);
    if (label)
        label->setText(QString::asprintf("%d", slider->value()));
}

void RepairViewController::defishAjustClick() {
    levelAction(_defishSlider, OVLensLevelKey, _defishSliderValueLabel);
}

void RepairViewController::stabAjustClick() {
    levelAction(_stabSlider, OVStabilityLevelKey, _stabLabel);
}

void RepairViewController::denoiseClick() {
    levelAction(_denoiseSlider, OVDenoiseLevelKey, _denoiseLabel);
}

// ---- Enabling --------------------------------------------------------------------------------

bool RepairViewController::clipSwitch(const char* key) const {
    // A switch reads as on only when the clip holds a nonzero number under the key. No clip, or no
    // number, reads as off.
    if (!_timelineObj)
        return false;
    const auto v = integerOfNumberObject(_timelineObj->editParamWithKey(key));
    return v && *v != 0;
}

void RepairViewController::setDefishControlEnableOrNot(bool enable) {
    setEnabled(_defishPopButton, enable);
    setEnabled(_defishResolutionPopButton, enable);
}

// The slider follows the switch stored in the clip, whereas the pop-ups follow _defishTabEnable.
void RepairViewController::setDefishSliderEnableOrNot() {
    setEnabled(_defishSlider, clipSwitch(OVEnableLensCorrectionKey));
}

// Binding clears _defishTabEnable, so right after each binding the pop-ups stay disabled until the
// lens box is checked. Without a clip, every control is disabled.
void RepairViewController::setControlEnableOrNot() {
    if (_timelineObj) {
        setDefishControlEnableOrNot(_defishTabEnable);
        setDefishSliderEnableOrNot();
        setEnabled(_stabSlider, clipSwitch(OVEnabledStabilityKey));
        setEnabled(_denoiseSlider, clipSwitch(OVEnableDenoiseKey));
    } else {
        setDefishControlEnableOrNot(false);
        setEnabled(_defishSlider, false);
        setEnabled(_stabSlider, false);
        setEnabled(_denoiseSlider, false);
    }
}

// ---- Section list ----------------------------------------------------------------------------

QWidget* RepairViewController::contentViewAt(int64_t index) const {
    // Maps section index to content view. Only indices 0 to 2, the three counted by numberOfTabs,
    // have a view; any other index gives nullptr.
    switch (index) {
        case 0:
            return _defishView;
        case 1:
            return _stabView;
        case 2:
            return _denoiseView;
        default:
            return nullptr;
    }
}

int64_t RepairViewController::numberOfTabs(TabSelectView*) {
    return 3;
}

QWidget* RepairViewController::tabSelectViewObjectAtIndex(TabSelectView*, int64_t index) {
    return contentViewAt(index);
}

namespace {
// An unknown index gives an empty key, which callers treat as no section.
QString tabStateKey(int64_t index) {
    switch (index) {
        case 0:
            return RepairViewController::kLensTabState;
        case 1:
            return RepairViewController::kStabTabState;
        case 2:
            return RepairViewController::kDenoiseState;
        case 3:
            return RepairViewController::kDefogState;
        default:
            return {};
    }
}
}  // namespace

std::optional<bool> RepairViewController::tabSelectViewIsExpandIndex(TabSelectView*,
                                                                     int64_t index) {
    const QString key = tabStateKey(index);
    // Unknown indices, and keys never stored, read as collapsed.
    return !key.isEmpty() && tabStateDictionary.value(key, false).toBool();
}

std::optional<bool> RepairViewController::needShowAllTabs(TabSelectView*) {
    return true;
}

std::optional<bool> RepairViewController::needCheckBox(TabSelectView*, int64_t) {
    return true;
}

// Every box reads 0 without a clip. With one, the lens box follows the panel's own flag and the
// others follow the clip's stored switches.
std::optional<int32_t> RepairViewController::checkBoxState(TabSelectView*, int64_t index) {
    if (!_timelineObj)
        return 0;
    switch (index) {
        case 0:
            return _defishTabEnable ? 1 : 0;
        case 1:
            return clipSwitch(OVEnabledStabilityKey) ? 1 : 0;
        case 2:
            return clipSwitch(OVEnableDenoiseKey) ? 1 : 0;
        default:
            return 0;
    }
}

std::optional<QString> RepairViewController::checkBoxTitle(TabSelectView*, int64_t index) {
    switch (index) {
        case 0:
            return L10n::tr("Lens Correction");
        case 1:
            return L10n::tr("Stabilization");
        case 2:
            return L10n::tr("Denoise");
        case 3:
            return L10n::tr("Defog");
        default:
            return QString();
    }
}

void RepairViewController::tabSelectViewIsNeedChangeEnableOrNotEffectIndex(TabSelectView*,
                                                                           int64_t index,
                                                                           bool buttonState) {
    switch (index) {
        case 0:
            _defishTabEnable = buttonState;
            write(QVariant(buttonState), OVEnableLensCorrectionKey);
            // lensStep may overwrite the true just written with false when no valid template is
            // selected. _defishTabEnable stays true, so the box stays checked while the clip's
            // switch is off.
            if (buttonState)
                lensStep();
            break;
        case 1:
            write(QVariant(buttonState), OVEnabledStabilityKey);
            // Turning a section on also writes its current slider level, so the clip holds a level
            // whenever the switch is on.
            if (buttonState)
                stabAjustClick();
            break;
        case 2:
            write(QVariant(buttonState), OVEnableDenoiseKey);
            if (buttonState)
                denoiseClick();
            break;
        default:
            break;
    }
    // Enabling is refreshed after every toggle, including ones with an unknown index.
    setControlEnableOrNot();
}

void RepairViewController::tabSelectViewIsNeedChangeExpandOrNotStateIndex(TabSelectView* list,
                                                                          int64_t index,
                                                                          bool buttonState) {
    const QString key = tabStateKey(index);
    // The expanded flag is stored even when no list is passed, so later answers from
    // tabSelectViewIsExpandIndex include it.
    if (!key.isEmpty())
        tabStateDictionary.insert(key, buttonState);
    if (!list)
        return;
    reloadKeepingHeader(list, contentViewAt(index), buttonState);
}

void RepairViewController::tabSelectViewUpdateCheckBoxButton(TabSelectView*, TabCheckButtom* box,
                                                             int64_t) {
    if (!box)
        return;
    // Every header check box gets black text and the title font, whatever its index.
    setTextColor(box, Qt::black);
    box->setFont(systemFont(kTitleFontSize));
}

std::optional<bool> RepairViewController::tabSelectViewCheckBoxCanChangeOnState(TabSelectView*) {
    // Check boxes can change state only while a clip is bound.
    return _timelineObj != nullptr;
}

// ---- Events ----------------------------------------------------------------------------------

bool RepairViewController::eventFilter(QObject* watched, QEvent* event) {
    // The type first: views being destroyed still send events, and reading a QPointer to one of
    // them would cast a QObject that is no longer of its type.
    if (event->type() == QEvent::Resize)
        followResize(watched, event, view_, _scrollView,
                     {contentViewAt(0), contentViewAt(1), contentViewAt(2)});
    // QObject's default filter returns false, so every event, resizes included, still reaches its
    // target.
    return QObject::eventFilter(watched, event);
}
