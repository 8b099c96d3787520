#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Tools/TabSelectViewDataSource.h"
#include "Tools/TabselectViewDelegate.h"

class NRTimelineObject;
class QLBackgroundView;
class QLCustomPopupButton;
class QLCustomSliderCell;
class QLabel;
class QScrollArea;
class QSlider;
class QWidget;
class TabCheckButtom;
class TabSelectView;

// The repair panel ("Fix" page): a section list with a check box in each header, "Lens
// Correction" (camera profile, resolution, level), "Stabilization" (level) and "Denoise"
// (level). Every change is written into the bound clip at once (the clip posts its
// notifications); apart from the lens check box (`_defishTabEnable`) and the expanded flags the
// panel keeps no repair state of its own: it shows the clip's levels at binding.
//
// The profiles come from Defish_Info.plist in the resource folder ("DeviceArray": profile
// entries, each a one-key dictionary of the profile name to its resolution entries, each a
// one-key dictionary of the resolution label to the template's file name); a template is
// <resources>/FishEyeTemplate/<profile>/<file>. The panel only checks that the file exists and
// hands its path to the clip. Property-list dictionaries are read as sorted maps: a dictionary's
// first key is its smallest one.
//
// Lifecycle: the owner constructs it, asks for view() (built once, then the set-up runs), binds
// clips with setRepairMediaObj and masks the list while the player plays. Main thread.
class RepairViewController : public QObject,
                             public TabSelectViewDataSource,
                             public TabselectViewDelegate {
    Q_OBJECT
  public:
    // Section keys of tabStateDictionary, by section index.
    static inline const QString kLensTabState = QStringLiteral("LensTabState");
    static inline const QString kStabTabState = QStringLiteral("StabTabState");
    static inline const QString kDenoiseState = QStringLiteral("DenoiseState");
    static inline const QString kDefogState = QStringLiteral("DefogState");
    // The pop-ups' first items (also their represented objects, unlocalised).
    static inline const QString kSelectAProfile = QStringLiteral("Select a Profile");
    static inline const QString kSelectAResolution = QStringLiteral("Select a Resolution");
    // Levels shown without a clip.
    static constexpr int kNoClipLensLevel = 0;
    static constexpr int kNoClipStabilityLevel = 50;
    static constexpr int kNoClipDenoiseLevel = 0;

    explicit RepairViewController(const QString& nibName = QStringLiteral("RepairView"),
                                  QObject* parent = nullptr);
    ~RepairViewController() override;

    // The folder holding Defish_Info.plist and FishEyeTemplate; the bundle's resources unless
    // set (before the view is built).
    QString resourceFolder() const;
    void setResourceFolder(const QString& folder) { resourceFolder_ = folder; }

    // Builds the view on first use and runs awakeFromNib; later calls answer the same view.
    QWidget* view();
    void loadView() { view(); }
    bool isViewLoaded() const { return viewLoaded_; }

    // ---- Owner's operations ----
    // Binds a clip or none: lens check box off, the clip's levels shown, the list reloaded.
    void setRepairMediaObj(const std::shared_ptr<NRTimelineObject>& clip);
    void getAboutRepairValue();
    void setIsEnableEditRepairParameter(bool isEnable);
    bool defishTabEnable() const { return _defishTabEnable; }
    void setDefishTabEnable(bool on) { _defishTabEnable = on; }

    // ---- Actions ----
    void defishDeviceSelectClick();
    void defishResolutionSelectClick();
    void defishAjustClick();
    void stabAjustClick();
    void denoiseClick();
    void defogyClick() {}

    // ---- Steps ----
    void initLocalDevicePlistInfo();
    void initDeviceList();
    void updateResolutionList();
    std::optional<QString> getDefishXMLFullPath() const;
    void setDefishControlEnableOrNot(bool enable);
    void setDefishSliderEnableOrNot();
    void setControlEnableOrNot();

    // ---- Profile list (pure) ----
    // "DeviceArray" of a property list's root when it is an array of dictionaries.
    static std::optional<QVariantList> deviceArrayOf(const std::optional<QVariant>& root);
    // A one-key entry's key and value; nothing for an entry that is no dictionary or has no key.
    static std::optional<std::pair<QString, QVariant>> firstEntry(const QVariant& entry);
    // The profile names in menu order (entries without a key skipped).
    static QStringList profileNames(const QVariantList& devices);
    // The (label, file) pairs of the first profile named `profile`; nothing when there is no
    // such profile or its value is not an array of dictionaries.
    static std::optional<std::vector<std::pair<QString, QVariant>>> resolutionsOf(
        const QVariantList& devices, const QString& profile);

    // The lens row's two pop-ups (y-down in the lens section): the profile pop-up at the left
    // margin, the resolution pop-up 8 points after it, together within the panel's margins. The
    // resolution pop-up is widened from 140 to show its widest title, as far as the profile
    // pop-up's titles leave room; the profile pop-up takes the rest, at most 150.
    struct LensPopUpFrames {
        QRect profile;
        QRect resolution;
    };
    static LensPopUpFrames lensPopUpFrames(int profileTitlesWidth, int resolutionTitlesWidth);
    // Sets both pop-ups' frames for their current titles.
    void fitLensPopUps();

    // ---- Section list answers ----
    int64_t numberOfTabs(TabSelectView* list) override;
    QWidget* tabSelectViewObjectAtIndex(TabSelectView* list, int64_t index) override;
    std::optional<bool> tabSelectViewIsExpandIndex(TabSelectView* list, int64_t index) override;
    std::optional<bool> needShowAllTabs(TabSelectView* list) override;
    std::optional<bool> needCheckBox(TabSelectView* list, int64_t index) override;
    std::optional<int32_t> checkBoxState(TabSelectView* list, int64_t index) override;
    std::optional<QString> checkBoxTitle(TabSelectView* list, int64_t index) override;
    void tabSelectViewIsNeedChangeExpandOrNotStateIndex(TabSelectView* list, int64_t index,
                                                        bool buttonState) override;
    void tabSelectViewIsNeedChangeEnableOrNotEffectIndex(TabSelectView* list, int64_t index,
                                                         bool buttonState) override;
    void tabSelectViewUpdateCheckBoxButton(TabSelectView* list, TabCheckButtom* box,
                                           int64_t index) override;
    std::optional<bool> tabSelectViewCheckBoxCanChangeOnState(TabSelectView* list) override;

    // ---- State ----
    std::shared_ptr<NRTimelineObject> _timelineObj;
    std::optional<QVariantList> defishDeviceDic;
    QVariantMap tabStateDictionary;  // section key -> expanded (bool)
    bool _defishTabEnable = false;

    // ---- Outlets (owned by the view; null until it is built) ----
    QPointer<QScrollArea> _scrollView;
    QPointer<TabSelectView> _repairSelectView;
    QPointer<QLBackgroundView> _defishView;
    QPointer<QLabel> _defishLabel;
    QPointer<QLCustomPopupButton> _defishPopButton;
    QPointer<QLCustomPopupButton> _defishResolutionPopButton;
    QPointer<QLabel> _defishAdjustLabel;
    QPointer<QLCustomSliderCell> _defishSlider;
    QPointer<QLabel> _defishSliderValueLabel;
    QPointer<QLBackgroundView> _stabView;
    QPointer<QLCustomSliderCell> _stabSlider;
    QPointer<QLabel> _stabAdjustLabel;
    QPointer<QLabel> _stabLabel;
    QPointer<QLBackgroundView> _denoiseView;
    QPointer<QLCustomSliderCell> _denoiseSlider;
    QPointer<QLabel> _denoiseAdjustLabel;
    QPointer<QLabel> _denoiseLabel;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildView();
    void awakeFromNib();
    void lensStep();
    void levelAction(QSlider* slider, const char* key, QLabel* label);
    void showLevel(QSlider* slider, QLabel* label, std::optional<int64_t> value);
    void write(const QVariant& value, const char* key);
    bool clipSwitch(const char* key) const;
    QWidget* contentViewAt(int64_t index) const;

    QString nibName_;
    QString resourceFolder_;
    std::unique_ptr<QLBackgroundView> lensContent_;
    std::unique_ptr<QLBackgroundView> stabContent_;
    std::unique_ptr<QLBackgroundView> denoiseContent_;
    QPointer<QWidget> view_;
    bool viewLoaded_ = false;
};
