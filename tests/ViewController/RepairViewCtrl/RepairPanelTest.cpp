// The repair panel: the profile list from its property list, the lens step's writes, the
// levels, the check boxes, binding and the sections.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "RepairPanelTestSupport.h"
#include "Tools/QLBackgroundView.h"
#include "Tools/QLCustomPopupButton.h"
#include "Tools/TabCheckButtom.h"
#include "Tools/TabSelectButton.h"
#include "Tools/TabSelectView.h"

using Lines = std::vector<std::string>;

namespace {

// What the panel shows: pop-up titles and states, then each level "value/text on|off".
std::string state(const RepairViewController& p) {
    auto flag = [](const QWidget* w) { return w->isEnabled() ? "on" : "off"; };
    // Formats a level as slider value, label text and the slider's enabled flag, for example
    // "50/50 off" for stabilisation with no clip. This also checks that the label agrees with the
    // value.
    auto level = [&](const QSlider* s, const QLabel* l) {
        return std::to_string(s->value()) + "/" + l->text().toStdString() + " " + flag(s);
    };
    // Only the profile pop-up's enabled flag is printed, placed after the resolution title, so one
    // flag stands for both lens pop-ups.
    return p._defishPopButton->currentText().toStdString() + " | " +
           p._defishResolutionPopButton->currentText().toStdString() + " " +
           flag(p._defishPopButton) + ", lens " +
           level(p._defishSlider, p._defishSliderValueLabel) + ", stab " +
           level(p._stabSlider, p._stabLabel) + ", denoise " +
           level(p._denoiseSlider, p._denoiseLabel);
}

}  // namespace

// Gives each malformed or edge-case Defish_Info.plist body to a fresh panel. It checks which
// profiles reach the pop-up, what the resolution pop-up holds after item 1 is chosen, and that no
// template path results.
TEST(RepairProfileList, PropertyListTable) {
    struct Case {
        const char* name;
        std::optional<const char*> body;  // nothing: no file at all
        std::vector<std::string> profiles;
        // The resolution pop-up after choosing the second profile item (or as left).
        std::vector<std::string> resolutions;
    };
    const std::vector<std::string> untouched = {"Select a Resolution"};
    // A non-dictionary entry rejects the whole list, leaving no profile items and no
    // defishDeviceDic, while empty dictionaries are only skipped. In the last case A is listed
    // twice and both titles appear. Choosing item 1 shows the first entry's resolutions: its empty
    // dictionary is dropped and 720 is kept.
    const Case cases[] = {
        {"missing file", std::nullopt, {}, untouched},
        {"not a property list", "<dict><key>DeviceArray</key><array>", {}, untouched},
        {"root is an array", "<array><dict/></array>", {}, untouched},
        {"no DeviceArray", "<dict><key>Devices</key><array/></dict>", {}, untouched},
        {"DeviceArray not an array",
         "<dict><key>DeviceArray</key><string>x</string></dict>",
         {},
         untouched},
        {"an entry that is no dictionary",
         "<dict><key>DeviceArray</key><array><dict><key>A</key><array/></dict>"
         "<string>B</string></array></dict>",
         {},
         untouched},
        {"empty entries skipped, value not an array",
         "<dict><key>DeviceArray</key><array><dict/><dict><key>A</key><string>x</string></dict>"
         "</array></dict>",
         {"Select a Profile", "A"},
         {"Select a Resolution"}},
        {"resolutions that are no dictionaries",
         "<dict><key>DeviceArray</key><array><dict><key>A</key><array><string>720</string>"
         "</array></dict></array></dict>",
         {"Select a Profile", "A"},
         {"Select a Resolution"}},
        {"empty resolution entries skipped; a repeated name takes the first",
         "<dict><key>DeviceArray</key><array>"
         "<dict><key>A</key><array><dict/><dict><key>720</key><string>a.lens</string></dict>"
         "</array></dict>"
         "<dict><key>A</key><array><dict><key>1080</key><string>b.lens</string></dict>"
         "</array></dict></array></dict>",
         {"Select a Profile", "A", "A"},
         {"Select a Resolution", "720"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh temporary folder for each case, so the missing-file case really has no file.
        TempDir resources;
        if (c.body)
            writeResource(resources.file("Defish_Info.plist"), plistDocument(*c.body));
        RepairViewController panel;
        panel.setResourceFolder(resources.path());
        panel.view();
        // The dictionary is kept exactly when at least one profile is listed. A rejected file
        // leaves not even the placeholder item.
        EXPECT_EQ(panel.defishDeviceDic.has_value(), !c.profiles.empty());
        std::vector<std::string> profiles;
        for (int i = 0; i < panel._defishPopButton->count(); ++i)
            profiles.push_back(panel._defishPopButton->itemText(i).toStdString());
        EXPECT_EQ(profiles, c.profiles);
        // Item 0 is the placeholder, so a choice is made only when a real profile exists.
        if (panel._defishPopButton->count() > 1) {
            panel._defishPopButton->setCurrentIndex(1);
            panel.defishDeviceSelectClick();
        }
        std::vector<std::string> resolutions;
        for (int i = 0; i < panel._defishResolutionPopButton->count(); ++i)
            resolutions.push_back(panel._defishResolutionPopButton->itemText(i).toStdString());
        EXPECT_EQ(resolutions, c.resolutions);
        // No resolution is chosen in any case, so no case may yield a template path.
        EXPECT_FALSE(panel.getDefishXMLFullPath().has_value());
    }
}

// With no clip bound, the fixture's profiles fill the pop-up and the levels rest with everything
// disabled. All four expanded flags are true, and clicks on the first three header boxes change
// nothing and reach no engine call.
TEST_F(RepairPanelTest, WithoutAClipTheLevelsRestAndEverythingIsOff) {
    EXPECT_EQ(titles(panel._defishPopButton),
              (std::vector<std::string>{"Select a Profile", "Cam A", "Cam B"}));
    EXPECT_EQ(state(panel),
              "Select a Profile | Select a Resolution off, lens 0/0 off, "
              "stab 50/50 off, denoise 0/0 off");
    EXPECT_EQ(panel._defishLabel->text(), "Select Model to defish:");
    // The four expanded-state keys start true; ExpandedFlagsAndMasking shows the dictionary holds
    // exactly four keys.
    for (const char* key : {"LensTabState", "StabTabState", "DenoiseState", "DefogState"})
        EXPECT_EQ(panel.tabStateDictionary.value(key), true) << key;

    // A click on a header's box leaves it off; only the lens flag follows.
    TabSelectView* list = panel._repairSelectView;
    for (int i = 0; i < 3; ++i) {
        // Each header button carries its check box as a child, found here by type.
        auto* box = list->buttons()[i]->findChild<TabCheckButtom*>();
        ASSERT_TRUE(box);
        EXPECT_FALSE(box->isChecked());
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, 9));
        EXPECT_FALSE(box->isChecked());
    }
    EXPECT_FALSE(panel._defishTabEnable);
    // The fake engine's log stays empty: without a clip, the panel writes nothing.
    EXPECT_TRUE(calls().empty());
}

// The pop-ups' titles show whole: a title has the pop-up's width less 30 (the inset and arrow).
TEST_F(RepairPanelTest, TheLensPopUpsShowTheirWholeTitles) {
    for (QLCustomPopupButton* popUp :
         {panel._defishPopButton.data(), panel._defishResolutionPopButton.data()}) {
        for (int i = 0; i < popUp->count(); ++i)
            EXPECT_GE(popUp->width() - 30,
                      popUp->fontMetrics().horizontalAdvance(popUp->itemText(i)))
                << popUp->itemText(i).toStdString();
        // Each pop-up keeps 14 px from the left edge and from 330, the right edge the test
        // assumes.
        EXPECT_GE(popUp->x(), 14);
        EXPECT_LE(popUp->geometry().right() + 1, 330 - 14);
    }
    // The resolution pop-up starts 8 px after the profile pop-up's right edge.
    EXPECT_EQ(panel._defishPopButton->geometry().right() + 1 + 8,
              panel._defishResolutionPopButton->x());

    // The row: the design's frames while the titles fit them, the resolution pop-up widened as
    // far as the profile pop-up's titles allow, the profile pop-up taking the rest.
    struct Case {
        // Widest title in each pop-up, in pixels, as passed to lensPopUpFrames.
        int profileTitles, resolutionTitles;
        QRect profile, resolution;
    };
    // With 0/0 and with 200/200 the design frames 150 and 140 stand. With 120/146 the resolution
    // pop-up takes 146, and the profile pop-up gets the rest up to 316, which is 148. With 100/250
    // the profile pop-up keeps 100, so the resolution pop-up stops at 194, from 122 to 316.
    for (const Case& c : {
             Case{0, 0, {14, 32, 150, 22}, {172, 32, 140, 22}},
             Case{120, 146, {14, 32, 148, 22}, {170, 32, 146, 22}},
             Case{100, 250, {14, 32, 100, 22}, {122, 32, 194, 22}},
             Case{200, 200, {14, 32, 150, 22}, {172, 32, 140, 22}},
         }) {
        const auto frames =
            RepairViewController::lensPopUpFrames(c.profileTitles, c.resolutionTitles);
        EXPECT_EQ(frames.profile, c.profile) << c.profileTitles << " " << c.resolutionTitles;
        EXPECT_EQ(frames.resolution, c.resolution) << c.profileTitles << " " << c.resolutionTitles;
    }
}

// Uses the clip's stored lens level of 30. The box on with no resolution enables stage 0 and then
// disables it, and a profile alone disables it. A resolution with a template enables it and sends
// SetLens twice, and the slider sends one SetLens. A resolution without a file, or a new profile,
// disables it again.
TEST_F(RepairPanelTest, LensStepWritesInTheDesignOrder) {
    // Stored before binding, so the panel takes 30 from the clip and each SetLens carries it.
    repair->lensLevel = 30;
    panel.setRepairMediaObj(clip);
    // Clears binding's own writes so that only the steps below are compared.
    engine.log->clear();
    const std::string a1080 = templatePath("Cam A/a-1080.lens").toStdString();

    // The box on while "Select a Resolution" stands: on, then off again; the pop-ups open up.
    panel.tabSelectViewIsNeedChangeEnableOrNotEffectIndex(panel._repairSelectView, 0, true);
    EXPECT_EQ(calls(), (Lines{"Repair.SetStageEnable(0, 1)", "Repair.SetStageEnable(0, 0)"}));
    EXPECT_TRUE(panel._defishPopButton->isEnabled());
    EXPECT_FALSE(panel._defishSlider->isEnabled());

    // A profile alone names no template.
    engine.log->clear();
    chooseProfile("Cam A");
    EXPECT_EQ(titles(panel._defishResolutionPopButton),
              (std::vector<std::string>{"Select a Resolution", "1920x1080", "1280x720"}));
    EXPECT_EQ(calls(), Lines{"Repair.SetStageEnable(0, 0)"});

    // A resolution with its template: on, the path, the level.
    engine.log->clear();
    chooseResolution("1920x1080");
    // Fixes this exact order and count, including SetLens twice in a row with the same arguments.
    EXPECT_EQ(calls(), (Lines{"Repair.SetStageEnable(0, 1)", "Repair.SetLens(" + a1080 + ", 30)",
                              "Repair.SetLens(" + a1080 + ", 30)"}));
    EXPECT_TRUE(panel._defishSlider->isEnabled());
    EXPECT_EQ(panel.getDefishXMLFullPath(), templatePath("Cam A/a-1080.lens"));

    // Moving the level writes it.
    engine.log->clear();
    // setValue alone triggers the write and updates the value label.
    panel._defishSlider->setValue(64);
    EXPECT_EQ(calls(), Lines{"Repair.SetLens(" + a1080 + ", 64)"});
    EXPECT_EQ(panel._defishSliderValueLabel->text(), "64");

    // A resolution without its file, and a new profile over a working resolution: off.
    for (auto step :
         {std::function<void()>([&] { chooseResolution("1280x720"); }), std::function<void()>([&] {
              chooseResolution("1920x1080");
              // Cleared after re-choosing 1920x1080, so only the profile change's write is
              // compared.
              engine.log->clear();
              chooseProfile("Cam B");
          })}) {
        engine.log->clear();
        step();
        EXPECT_EQ(calls(), Lines{"Repair.SetStageEnable(0, 0)"});
        EXPECT_FALSE(panel._defishSlider->isEnabled());
    }
    // After Cam B, the resolution pop-up is back on its placeholder.
    EXPECT_EQ(panel._defishResolutionPopButton->currentIndex(), 0);
}

// Covers stabilisation at index 1 and denoise at index 2. Switching on enables the stage, then
// writes the clip's stored level (70 and 15), enables the slider and reports check state 1.
// Switching off writes only the disable and greys the slider.
TEST_F(RepairPanelTest, StabilisationAndDenoiseBoxes) {
    struct Case {
        int index;
        QSlider* slider;
        const QLabel* label;
        std::string on;
        std::string level;
        std::string off;
    };
    repair->stabilityLevel = 70;
    repair->denoiseLevel = 15;
    panel.setRepairMediaObj(clip);
    const Case cases[] = {
        {1, panel._stabSlider, panel._stabLabel, "Repair.SetStageEnable(1, 1)",
         "Repair.SetStabilityLevel(70)", "Repair.SetStageEnable(1, 0)"},
        {2, panel._denoiseSlider, panel._denoiseLabel, "Repair.SetStageEnable(2, 1)",
         "Repair.SetDenoiseLevel(15)", "Repair.SetStageEnable(2, 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_FALSE(c.slider->isEnabled());
        engine.log->clear();
        panel.tabSelectViewIsNeedChangeEnableOrNotEffectIndex(panel._repairSelectView, c.index,
                                                              true);
        EXPECT_EQ(calls(), (Lines{c.on, c.level}));
        EXPECT_TRUE(c.slider->isEnabled());
        EXPECT_EQ(panel.checkBoxState(panel._repairSelectView, c.index), 1);
        engine.log->clear();
        panel.tabSelectViewIsNeedChangeEnableOrNotEffectIndex(panel._repairSelectView, c.index,
                                                              false);
        EXPECT_EQ(calls(), Lines{c.off});
        EXPECT_FALSE(c.slider->isEnabled());
    }
    // Defog at index 3 is never switched on here and reports 0.
    EXPECT_EQ(panel.checkBoxState(panel._repairSelectView, 3), 0);
}

// Rebinds the same clip after a lens profile, a resolution and a collapsed denoise section. No
// engine writes follow, and the lens pop-ups return to their placeholders. Levels and boxes come
// from the clip's stored values, and the expanded flags are kept. Unbinding restores the no-clip
// display.
TEST_F(RepairPanelTest, BindingShowsTheClipAndResetsTheLensChoice) {
    panel.setRepairMediaObj(clip);
    panel.tabSelectViewIsNeedChangeEnableOrNotEffectIndex(panel._repairSelectView, 0, true);
    chooseProfile("Cam A");
    chooseResolution("1920x1080");
    // Collapses denoise so its kept false flag can be checked after rebinding.
    panel.tabSelectViewIsNeedChangeExpandOrNotStateIndex(panel._repairSelectView, 2, false);

    repair->lensLevel = 40;
    repair->stabilityLevel = 80;
    repair->denoiseLevel = 120;  // beyond the slider: shown as its end
    // Marks stage 2 on in the fake, so the denoise box and slider show as on after binding.
    repair->stages[2] = true;
    engine.log->clear();
    panel.setRepairMediaObj(clip);
    // Binding only reads from the clip, so the log stays empty.
    EXPECT_TRUE(calls().empty());
    EXPECT_FALSE(panel._defishTabEnable);
    // The lens slider follows the clip's own switch, still on from the resolution chosen.
    EXPECT_EQ(state(panel),
              "Select a Profile | Select a Resolution off, lens 40/40 on, "
              "stab 80/80 off, denoise 100/100 on");
    TabSelectView* list = panel._repairSelectView;
    EXPECT_FALSE(list->buttons()[0]->findChild<TabCheckButtom*>()->isChecked());
    EXPECT_TRUE(list->buttons()[2]->findChild<TabCheckButtom*>()->isChecked());
    EXPECT_EQ(panel.tabStateDictionary.value("DenoiseState"), false) << "expanded flags kept";

    // Released: the no-clip state again.
    panel.setRepairMediaObj(nullptr);
    EXPECT_EQ(state(panel),
              "Select a Profile | Select a Resolution off, lens 0/0 off, "
              "stab 50/50 off, denoise 0/0 off");
    // Unbinding also clears the denoise box that the clip had turned on.
    EXPECT_EQ(panel.checkBoxState(list, 2), 0);
}

// Index 7 is out of range and adds no key, so the dictionary stays at four. A click on the
// stabilisation header at (260, 13) collapses it and hides its view. Disabling editing disables
// the list and puts a mask over it, and re-enabling makes the list enabled again.
TEST_F(RepairPanelTest, ExpandedFlagsAndMasking) {
    TabSelectView* list = panel._repairSelectView;
    panel.tabSelectViewIsNeedChangeExpandOrNotStateIndex(list, 3, false);
    panel.tabSelectViewIsNeedChangeExpandOrNotStateIndex(list, 7, false);
    EXPECT_EQ(panel.tabStateDictionary.value("DefogState"), false);
    EXPECT_EQ(panel.tabStateDictionary.size(), 4);
    EXPECT_EQ(panel.tabSelectViewIsExpandIndex(list, 3), false);
    EXPECT_EQ(panel.tabSelectViewIsExpandIndex(list, 0), true);
    EXPECT_EQ(panel.checkBoxTitle(list, 3), "Defog");

    // A click at the header's far right flips the section's expanded flag.
    QTest::mouseClick(list->buttons()[1], Qt::LeftButton, {}, QPoint(260, 13));
    EXPECT_EQ(panel.tabStateDictionary.value("StabTabState"), false);
    EXPECT_FALSE(panel._stabView->isVisible());

    panel.setIsEnableEditRepairParameter(false);
    EXPECT_FALSE(list->isEnable());
    EXPECT_TRUE(list->maskView());
    panel.setIsEnableEditRepairParameter(true);
    EXPECT_TRUE(list->isEnable());
}

// The panel outlives its view. Once a parent deletes the view, view() returns null, yet binding
// still updates the stabilisation label, and disabling and unbinding still run afterwards.
TEST_F(RepairPanelTest, AContainerThatDeletesTheViewFirstLeavesThePanelWorking) {
    auto box = std::make_unique<QWidget>();
    // Reparenting makes box the view's Qt parent, so box.reset() deletes the view with it.
    panel.view()->setParent(box.get());
    box.reset();
    EXPECT_EQ(panel.view(), nullptr);
    repair->stabilityLevel = 70;
    panel.setRepairMediaObj(clip);
    EXPECT_EQ(panel._stabLabel->text(), "70") << "the section contents stay the panel's";
    panel.setIsEnableEditRepairParameter(false);
    panel.setRepairMediaObj(nullptr);
}
