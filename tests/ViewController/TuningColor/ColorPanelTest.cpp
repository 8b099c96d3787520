// The colour panel: the temperature scale, binding (snapshot and write-back), user changes,
// Reset, unbinding, Show Original and the sections.
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "ColorPanelTestSupport.h"
#include "Tools/CATOriginalButton.h"
#include "Tools/ImageButton.h"
#include "Tools/QLCustomPopupButton.h"
#include "Tools/TabSelectButton.h"
#include "Tools/TabSelectView.h"
#include "ViewController/TuningColor/VekSilderView.h"
#include "ViewController/TuningColor/VekTabView.h"

using Lines = std::vector<std::string>;
using TCC = TuningColorController;

namespace {

// Slider positions and value fields in slider order: "20/20 0/0 ...".
std::string shown(const TuningColorController& p) {
    std::string out;
    // Field order must match _sliderControlArr: brightness, contrast, saturation, temperature,
    // tint, vignette; index 3 is the temperature slider.
    const QLabel* fields[] = {p._valueBrightness,   p._valueContrast, p._valueSatuation,
                              p._valueTemperatures, p._valueTint,     p._valueVignette};
    for (int i = 0; i < 6; ++i) {
        if (i)
            out += " ";
        // The knob position and the field can differ: a vignette stored as -250 shows as
        // "-100/-250".
        out += std::to_string(p._sliderControlArr[i]->intValue()) + "/" +
               fields[i]->text().toStdString();
    }
    return out;
}

// Drags a slider's knob to position v as a user would (the knob move is read back); the knob
// stands a hair past the exact place so that truncation toward zero lands on v.
void userMove(VekSilderView* slider, int v) {
    // Travel is how far the knob's origin can move: the slider's width minus the knob's width.
    const double travel = slider->width() - slider->knobView()->frameSize().width();
    // Only the x origin changes and y is kept; position 0 needs no nudge because it already
    // truncates to 0.
    slider->knobView()->setFrameOrigin(QPointF(
        VekSilderView::positionOfValue(v, slider->valueRangeType(), travel) + (v > 0   ? 0.001
                                                                               : v < 0 ? -0.001
                                                                                       : 0),
        slider->knobView()->frameOrigin().y()));
}

// The six light-room writes in slider order, each at its neutral value; temperature's neutral is
// 11500 kelvins, which is slider position 0.
const Lines kNeutralWrites = {"LightRoom.SetBrightness(0)", "LightRoom.SetContrast(0)",
                              "LightRoom.SetSaturation(0)", "LightRoom.SetTemperature(11500)",
                              "LightRoom.SetTint(0)",       "LightRoom.SetVignette(0)"};

}  // namespace

TEST(ColorTemperatureScale, BothDirectionsAndWhatDoesNotComeBack) {
    // The table fits 85 K per step below 0 (-29 → 11500 − 29·85 = 9035) and 36.8 K per step above
    // it, with 1 → 11536.8 landing on 11536.
    const std::pair<int64_t, int64_t> toTemperature[] = {{-100, 3000}, {-50, 7250}, {-29, 9035},
                                                         {-1, 11415},  {0, 11500},  {1, 11536},
                                                         {50, 13340},  {100, 15180}};
    for (auto [s, t] : toTemperature)
        EXPECT_EQ(TCC::colorTemperatureValueFormSilderValue(s), t) << s;
    // Out-of-range kelvins clamp (0 → -100, 99999 → 100), and 11416 through 11536 all read as 0,
    // so the reverse map leans toward 0 (9035 → -28, not -29).
    const std::pair<int64_t, int64_t> toSlider[] = {
        {0, -100},  {3000, -100}, {7250, -50}, {9035, -28}, {11415, -1},  {11416, 0},
        {11500, 0}, {11536, 0},   {11537, 1},  {13340, 50}, {15180, 100}, {99999, 100}};
    for (auto [t, s] : toSlider)
        EXPECT_EQ(TCC::colorTemperatureValueToSilderValue(t), s) << t;

    // 83 of the 201 positions come back one step nearer to 0, never further.
    int moved = 0;
    for (int s = -100; s <= 100; ++s) {
        const int64_t back =
            TCC::colorTemperatureValueToSilderValue(TCC::colorTemperatureValueFormSilderValue(s));
        if (back != s) {
            ++moved;
            EXPECT_EQ(back, s > 0 ? s - 1 : s + 1) << s;
        }
    }
    // The count is pinned, so any change to rounding in either direction shows up here.
    EXPECT_EQ(moved, 83);
}

TEST_F(ColorPanelTest, WithoutAClipEverythingIsOffAndNothingIsWritten) {
    EXPECT_TRUE(panel._tabSelecteView->isEnable());
    for (const auto& slider : panel._sliderControlArr) {
        EXPECT_FALSE(slider->isEnable());
        // Every slider, temperature included, uses the -100..100 position range; kelvins exist
        // only in the conversion.
        EXPECT_EQ(slider->valueRangeType(), SliderRangeType::kSliderMax100ToMin_100);
    }
    EXPECT_EQ(panel._sliderControlArr.size(), 6);
    EXPECT_EQ(panel._sliderControlArr[3]->identifier(), OVTemperatureValueKey);
    EXPECT_FALSE(panel._afterAndBeforeButton->isEnabled());
    EXPECT_FALSE(panel._resetButton->isEnabled());
    EXPECT_FALSE(panel._lut3DPupButton->isEnabled());
    EXPECT_FALSE(panel._delete3DLutButton->isEnabled());
    EXPECT_EQ(panel._lut3DPupButton->currentIndex(), 0);
    EXPECT_EQ(shown(panel), "0/0 0/0 0/0 0/0 0/0 0/0");
    EXPECT_EQ(panel._lblTemperature->text(), "Temperature:");

    // A slider change shows in its field only; Reset shows the defaults and writes nothing.
    panel._brightnessSlider->setIsEnable(true);
    userMove(panel._brightnessSlider, 12);
    EXPECT_EQ(panel._valueBrightness->text(), "12");
    panel.clickResetAllColorParams();
    EXPECT_EQ(shown(panel), "0/0 0/0 0/0 0/0 0/0 0/0");
    // With no clip bound, neither the move nor Reset reaches the engine.
    EXPECT_TRUE(calls().empty());
}

TEST_F(ColorPanelTest, BindingTurnsTheLutOnAndWritesTheSnapshotBack) {
    lightRoom->brightness = 20;
    lightRoom->temperature = 11536;
    lightRoom->vignette = -250;  // outside the slider's range: kept as stored
    cubeLUT->alias = L"Teal";
    panel.setColorTuningMediaObj(clip);

    // Enabling the LUT comes first, then the six light-room writes in slider order, then the LUT
    // with an empty path, since the store has no file for "Teal".
    EXPECT_EQ(calls(), (Lines{"CubeLUT.SetEnable(1)", "LightRoom.SetBrightness(20)",
                              "LightRoom.SetContrast(0)", "LightRoom.SetSaturation(0)",
                              "LightRoom.SetTemperature(11536)", "LightRoom.SetTint(0)",
                              "LightRoom.SetVignette(-250)", "CubeLUT.SetLUT(, Teal)"}));
    EXPECT_EQ(shown(panel), "20/20 0/0 0/0 0/0 0/0 -100/-250");
    // The snapshot keeps the raw stored values, 11536 kelvins and -250, not the slider positions.
    EXPECT_EQ(panel._oldColorTuningParam,
              (STColorTuningParam{20, 0, 0, 11536, 0, -250, QStringLiteral("Teal")}));
    EXPECT_TRUE(panel.isAdjustedColorTuning());
    // The store does not list the clip's alias: it is added and selected.
    EXPECT_EQ(panel._lut3DPupButton->currentText(), "Teal");
    EXPECT_TRUE(panel._delete3DLutButton->isEnabled());
    for (const auto& slider : panel._sliderControlArr)
        EXPECT_TRUE(slider->isEnable());
    EXPECT_TRUE(panel._resetButton->isEnabled());
    EXPECT_TRUE(panel._afterAndBeforeButton->isEnabled());

    // Only the temperature's position counts: 11536 shows as 0.
    lightRoom->brightness = 0;
    lightRoom->vignette = 0;
    // Adjustment is judged on positions: 11536 kelvins maps to 0, so the clip counts as unadjusted
    // although it is not at 11500.
    panel.setColorTuningMediaObj(clip);
    EXPECT_FALSE(panel.isAdjustedColorTuning());
}

TEST_F(ColorPanelTest, UserChangesWriteAtOnceTheTemperatureInItsOwnScale) {
    panel.setColorTuningMediaObj(clip);
    // Clears the bind-time write-back, so each move's writes are seen alone.
    engine.log->clear();
    // The field shows the position, while the engine gets kelvins from the scale tested above.
    const std::pair<int, const char*> moves[] = {{1, "LightRoom.SetTemperature(11536)"},
                                                 {-100, "LightRoom.SetTemperature(3000)"},
                                                 {100, "LightRoom.SetTemperature(15180)"}};
    for (auto [v, line] : moves) {
        userMove(panel._temperatureSlider, v);
        EXPECT_EQ(panel._valueTemperatures->text(), QString::number(v));
        EXPECT_EQ(engine.log->matching("LightRoom"), Lines{line});
        engine.log->clear();
    }
    // One left-arrow step moves tint from 0 to -1 and writes at once, with no separate commit.
    panel._tintSlider->keyDownWithKeyCode(VekSilderView::kLeftArrowKeyCode);
    EXPECT_EQ(calls(), Lines{"LightRoom.SetTint(-1)"});
    EXPECT_EQ(panel._valueTint->text(), "-1");

    // Notices for other key paths or objects change nothing.
    engine.log->clear();
    // In turn: the wrong key path from a panel slider, the right key path from a slider the panel
    // does not own, and a notice from a non-slider.
    panel.observeValueForKeyPath("frameOrigin", panel._brightnessSlider);
    VekSilderView stranger(QRect(0, 0, 100, 20));
    panel.observeValueForKeyPath("intValue", &stranger);
    panel.observeValueForKeyPath("intValue", panel._resetButton);
    EXPECT_TRUE(calls().empty());
}

TEST_F(ColorPanelTest, ResetReturnsToTheBindTimeValuesEveryTime) {
    lightRoom->brightness = 20;
    store->addWithLUTPath(lutSource("warm.cube"));
    cubeLUT->alias = L"warm";
    panel.setColorTuningMediaObj(clip);
    userMove(panel._brightnessSlider, 37);
    // Index 0 is "None", so this clears the clip's LUT before Reset.
    panel._lut3DPupButton->setCurrentIndex(0);
    panel.color3DLutPopupButtonDidChanged();
    EXPECT_EQ(lightRoom->brightness, 37);
    // Two rounds show that Reset restores the bind-time snapshot each time, not only once.
    for (int round = 0; round < 2; ++round) {
        engine.log->clear();
        QTest::mouseClick(panel._resetButton, Qt::LeftButton);
        Lines expected = kNeutralWrites;
        expected[0] = "LightRoom.SetBrightness(20)";
        // The store keeps imported files in its own folder, so the LUT write carries that path
        // beside the alias.
        const std::string path = QString(store->lutFilesFolder() + "/warm.cube").toStdString();
        expected.push_back("CubeLUT.SetLUT(" + path + ", warm)");
        EXPECT_EQ(calls(), expected) << "seven writes, never the LUT switch";
        EXPECT_EQ(shown(panel), "20/20 0/0 0/0 0/0 0/0 0/0");
        EXPECT_EQ(panel._lut3DPupButton->currentText(), "warm");
    }
}

TEST_F(ColorPanelTest, UnbindingMasksAndShowsTheDefaultsWithoutWriting) {
    lightRoom->brightness = 20;
    lightRoom->temperature = 3000;
    cubeLUT->alias = L"Teal";
    panel.setColorTuningMediaObj(clip);
    engine.log->clear();

    // A null clip unbinds; the panel shows defaults but writes nothing back to the engine.
    panel.setColorTuningMediaObj(nullptr);
    EXPECT_TRUE(calls().empty());
    EXPECT_FALSE(panel._tabSelecteView->isEnable());
    EXPECT_EQ(panel._oldColorTuningParam, STColorTuningParam{});
    EXPECT_EQ(shown(panel), "0/0 0/0 0/0 0/0 0/0 0/0");
    EXPECT_EQ(panel._lut3DPupButton->currentIndex(), 0);
    EXPECT_FALSE(panel._delete3DLutButton->isEnabled());
    EXPECT_FALSE(panel.isSeleted3DLut());

    // Binding again does not lift the mask; the owner's enabling does.
    panel.setColorTuningMediaObj(clip);
    EXPECT_FALSE(panel._tabSelecteView->isEnable());
    panel.setIsEnableEditColorParameter(true);
    EXPECT_TRUE(panel._tabSelecteView->isEnable());
}

TEST_F(ColorPanelTest, ShowOriginalSwitchesTheRenderModeAndTellsTheOwner) {
    QWidget* view = panel.view();
    view->show();
    CATOriginalButton* button = panel._afterAndBeforeButton;
    ASSERT_TRUE(button);
    EXPECT_EQ(button->parentWidget(), panel._tabSelecteView->buttons()[0]) << "in the header";
    // Positions are inside the "Color" header button, with Reset 20 points left of Show Original.
    EXPECT_EQ(button->pos(), QPoint(300, 6));
    EXPECT_EQ(panel._resetButton->pos(), QPoint(280, 6));

    // Without a clip (the button is usable only once bound): the owner is told, nothing written.
    panel.clickShowOriginal();
    panel.clickShowPreviewEffect();
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"open", "close"}));
    EXPECT_TRUE(calls().empty());

    panel.setColorTuningMediaObj(clip);
    engine.log->clear();
    owner.calls.clear();
    // Pressing switches the engine to render mode 1 while the button is held.
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_EQ(calls(), Lines{"MarkBook.SetRenderMode(1)"});
    // Leaving while pressed releases, and the release outside does so again.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_EQ(calls(), (Lines{"MarkBook.SetRenderMode(1)", "MarkBook.SetRenderMode(0)",
                              "MarkBook.SetRenderMode(0)"}));
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"open", "close", "close"}));
}

TEST_F(ColorPanelTest, SectionsAndTheirHeaders) {
    TabSelectView* list = panel._tabSelecteView;
    ASSERT_EQ(list->buttons().size(), 2);
    EXPECT_EQ(panel.tabTitleObjectAtIndex(0), "Color");
    EXPECT_EQ(panel.tabTitleObjectAtIndex(1), "3D LUT");
    // An index past the two sections gives an empty title and no view.
    EXPECT_EQ(panel.tabTitleObjectAtIndex(2), "");
    EXPECT_EQ(panel.tabSelectViewObjectAtIndex(list, 2), nullptr);
    EXPECT_EQ(list->buttons()[0]->splitLineColor(), QColor(234, 234, 234));
    EXPECT_EQ(list->buttons()[1]->splitLineColor(), QColor(194, 194, 194));

    QWidget* view = panel.view();
    view->resize(330, 150);  // shorter than the list: it scrolls
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    // The scroll area sits two levels above the list.
    auto* area = qobject_cast<QScrollArea*>(list->parentWidget()->parentWidget());
    ASSERT_TRUE(area);
    // Header tops are measured in viewport coordinates, so they reflect both scrolling and
    // re-layout.
    auto headerTop = [&](int i) {
        return list->buttons()[i]->mapTo(area->viewport(), QPoint(0, 0)).y();
    };
    // Mid-way, collapsing and expanding "3D LUT" leave its header where it was.
    area->verticalScrollBar()->setValue(100);
    const int before = headerTop(1);
    // A click on a header toggles its section.
    QTest::mouseClick(list->buttons()[1], Qt::LeftButton, {}, QPoint(100, 13));
    EXPECT_FALSE(panel._lut3DView->isExpand());
    EXPECT_EQ(headerTop(1), before);
    QTest::mouseClick(list->buttons()[1], Qt::LeftButton, {}, QPoint(100, 13));
    EXPECT_TRUE(panel._lut3DView->isExpand());
    EXPECT_EQ(headerTop(1), before);
    // "Color" at the top stays at the top; its header keeps the two buttons after the rebuild.
    area->verticalScrollBar()->setValue(0);
    QTest::mouseClick(list->buttons()[0], Qt::LeftButton, {}, QPoint(100, 13));
    EXPECT_FALSE(panel._tuningColorView->isExpand());
    // With the scroll at 0, the collapsed "Color" header stays at the viewport's top edge.
    EXPECT_EQ(headerTop(0), 0);
    EXPECT_EQ(panel._resetButton->parentWidget(), list->buttons()[0]);
}

TEST_F(ColorPanelTest, AContainerThatDeletesTheViewFirstLeavesThePanelWorking) {
    auto box = std::make_unique<QWidget>();
    panel.view()->setParent(box.get());
    box.reset();  // takes the panel's view, the list and the header buttons with it
    // The panel sees that its view has been deleted and reports none instead of a dangling
    // pointer.
    EXPECT_EQ(panel.view(), nullptr);
    lightRoom->brightness = 20;
    panel.setColorTuningMediaObj(clip);
    EXPECT_EQ(panel._valueBrightness->text(), "20") << "the section contents stay the panel's";
    // These calls reach code paths that use the header and list widgets that are now deleted; the
    // test checks only that they complete.
    panel.clickShowOriginal();
    panel.clickShowPreviewEffect();
    panel.setColorTuningMediaObj(nullptr);
}
