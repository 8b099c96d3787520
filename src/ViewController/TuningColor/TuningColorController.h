#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Tools/TabSelectViewDataSource.h"
#include "Tools/TabselectViewDelegate.h"
#include "ViewController/TuningColor/STColorTuningParam.h"
#include "ViewController/TuningColor/VekTuningColorDelegate.h"

class CATOriginalButton;
class ImageButton;
class NRTimelineObject;
class OV3DLUTFileManager;
class QLCustomPopupButton;
class QLabel;
class QScrollArea;
class SerialQueue;
class QWidget;
class TabSelectButton;
class TabSelectView;
class VekSilderView;
class VekTabView;

// The colour panel: a section list with "Color" (six integer sliders for brightness, contrast,
// saturation, temperature, tint and vignette, with Show Original and Reset in its header) and
// "3D LUT" (the LUT pop-up and its delete button).
//
// Every user change is written into the bound clip at once (the clip posts its notifications).
// Binding a clip turns its LUT switch on, takes a snapshot of its colour values and writes the
// snapshot back (restore); Reset restores the same snapshot again. The LUT pop-up lists "None",
// "Load New LUT...", a separator and the aliases of the process-wide LUT store; each alias item
// keeps its alias as item data, so an alias equal to a fixed item's title never replaces it. The
// import's open panel and refusal alert come from SheetHost; the chosen files are checked (each
// parsed whole) and copied on a worker behind a sheet, so that the window keeps answering, and
// the import's steps then run on the main thread in their order. Its result is written only into
// the clip bound when it began, and only while that clip is still bound; the delegate hears when
// an import begins and ends.
//
// Lifecycle: the owner constructs it, asks for view() (built once, then the set-up runs), sets
// `delegate`, binds clips with setColorTuningMediaObj and masks the list while the player plays
// (setIsEnableEditColorParameter). The delegate is not owned; the owner clears it before it goes.
// Main thread.
class TuningColorController : public QObject,
                              public TabSelectViewDataSource,
                              public TabselectViewDelegate {
    Q_OBJECT
  public:
    // The pop-up's fixed items.
    static constexpr int kNoneIndex = 0;
    static constexpr int kLoadNewLUTIndex = 1;
    static constexpr int kFirstAliasIndex = 3;
    // Where the header buttons stand in the "Color" header (y-down, header coordinates).
    static constexpr int kShowOriginalX = 300;
    static constexpr int kResetX = 280;
    static constexpr int kHeaderButtonY = 6;

    explicit TuningColorController(const QString& nibName = QStringLiteral("TuningColorController"),
                                   QObject* parent = nullptr);
    ~TuningColorController() override;

    // Builds the view on first use and runs awakeFromNib; later calls answer the same view.
    QWidget* view();
    void loadView() { view(); }
    bool isViewLoaded() const { return viewLoaded_; }

    // ---- Owner's operations ----
    VekTuningColorDelegate* delegate = nullptr;  // not owned
    // Binds a clip or none (none also masks the list).
    void setColorTuningMediaObj(const std::shared_ptr<NRTimelineObject>& clip);
    // Enables or masks the whole section list (only when the state changes).
    void setIsEnableEditColorParameter(bool isEnable);
    // Whether any slider stands off 0 (the LUT does not count).
    bool isAdjustedColorTuning() const;
    // Whether the LUT pop-up's selection is not "None".
    bool isSeleted3DLut() const;

    // ---- Actions ----
    void clickResetAllColorParams();
    void clickShowOriginal();
    void clickShowPreviewEffect();
    void color3DLutPopupButtonDidChanged();
    void click3DLutDeleteButton();

    // ---- Set-up and steps ----
    void initColorSilders();
    void initAfterAndBeforeButton();
    void setSliderValue(VekSilderView* sliderView, QLabel* valueTextField);
    void setSliderViewIsEnable(bool isEnable);
    void saveVideoFileOldColorParam();
    void resetOldColorParams();
    // A slider's "intValue" notice; any other key path or object changes nothing.
    void observeValueForKeyPath(const QString& keyPath, QObject* object);

    // ---- 3D LUT menu ----
    void init3DLutControl();
    void init3DLutPopupButtonWithSelectFile(const std::optional<QString>& selectFile);
    void resetEnable3DLutDeleteButton();
    void load3DLutFileForPopButton();
    // The alias of pop-up item `index` (empty for the fixed items and outside).
    QString aliasAtIndex(int index) const;
    // The refusal alert's text for the refused file names.
    static QString refusalMessage(const QStringList& refusedNames);
    // The store the pop-up lists; the process-wide one unless replaced (not owned).
    OV3DLUTFileManager& lutStore() const;
    void setLutStore(OV3DLUTFileManager* store) { lutStore_ = store; }
    // Whether chosen LUT files are being checked and copied (behind the import sheet).
    bool isImportingLUTFiles() const { return lutImportsRunning_ > 0; }
    // The sheet shown meanwhile (built on first use).
    QWidget* lutImportSheet();

    // ---- Temperature scale ----
    // Slider position -> the clip's temperature, and back; the two are not exact inverses.
    static int64_t colorTemperatureValueFormSilderValue(int64_t sliderValue);
    static int64_t colorTemperatureValueToSilderValue(int64_t tmperatureColor);

    // ---- Section list answers ----
    int64_t numberOfTabs(TabSelectView* list) override;
    QWidget* tabSelectViewObjectAtIndex(TabSelectView* list, int64_t index) override;
    std::optional<bool> tabSelectViewIsExpandIndex(TabSelectView* list, int64_t index) override;
    std::optional<bool> needShowAllTabs(TabSelectView* list) override;
    std::optional<bool> needCheckBox(TabSelectView* list, int64_t index) override;
    std::optional<int32_t> checkBoxState(TabSelectView* list, int64_t index) override;
    std::optional<QString> checkBoxTitle(TabSelectView* list, int64_t index) override;
    std::optional<QString> tabTitleObjectAtIndex(int64_t index) override;
    void tabSelectViewIsNeedChangeExpandOrNotStateIndex(TabSelectView* list, int64_t index,
                                                        bool buttonState) override;
    void tabSelectViewUpdataTabButton(TabSelectView* list, TabSelectButton* button,
                                      int64_t index) override;

    // ---- Outlets (owned by the view; null until it is built) ----
    QPointer<TabSelectView> _tabSelecteView;
    QPointer<VekTabView> _tuningColorView;
    QPointer<VekTabView> _lut3DView;
    QPointer<CATOriginalButton> _afterAndBeforeButton;
    QPointer<ImageButton> _resetButton;
    QPointer<VekSilderView> _brightnessSlider, _contrastSlider, _satuationSlider,
        _temperatureSlider, _tintSlider, _vignetteSlider;
    QPointer<QLabel> _lblBrightness, _valueBrightness, _lblContrast, _valueContrast, _lblSatuation,
        _valueSatuation, _lblTemperature, _valueTemperatures, _lblTint, _valueTint, _lblVignette,
        _valueVignette;
    QPointer<QLCustomPopupButton> _lut3DPupButton;
    QPointer<ImageButton> _delete3DLutButton;

    // ---- State ----
    QVector<QPointer<VekTabView>> _tabViewArr;
    QVector<QPointer<VekSilderView>> _sliderControlArr;
    std::shared_ptr<NRTimelineObject> _nrTimelineObject;
    STColorTuningParam _oldColorTuningParam;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct SliderRow;
    void buildView();
    void awakeFromNib();
    std::vector<SliderRow> rows() const;
    QWidget* sheetWindow() const;
    void addAliasItem(const QString& alias);
    int indexOfAlias(const QString& alias) const;
    void writeAlias(const QString& alias);
    void importCompleted(int response, const QStringList& paths);
    // The main-thread end of an import: `stored` holds storeLUTFile's answer for each path;
    // `startedFor` the clip bound when it began (nullopt: none). Tells the delegate it ended.
    void lutFilesStored(const QStringList& paths, const QStringList& stored,
                        const std::optional<std::weak_ptr<NRTimelineObject>>& startedFor);
    void lutImportEnd(const QStringList& paths, const QStringList& stored,
                      const std::optional<std::weak_ptr<NRTimelineObject>>& startedFor);

    QString nibName_;
    OV3DLUTFileManager* lutStore_ = nullptr;
    // The section contents and header buttons belong to the panel; the list only shows them.
    std::unique_ptr<VekTabView> colorContent_;
    std::unique_ptr<VekTabView> lutContent_;
    QPointer<QWidget> view_;
    QPointer<QScrollArea> scrollView_;
    bool viewLoaded_ = false;
    std::unique_ptr<QWidget> lutImportSheet_;
    int lutImportsRunning_ = 0;
    // Its destructor waits for the job running on it, which touches only the store; the job's
    // main-thread end then finds the panel gone.
    std::unique_ptr<SerialQueue> lutImportQueue_;
};
