// The Speed section: its three states, adding and deleting marks, speed edits, and the
// switches with their write order.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "SpeedPanelTestSupport.h"
#include "Tools/ImageButton.h"
#include "Tools/QLCustomCheckboxCell.h"
#include "Tools/QLCustomPopupButton.h"
#include "Tools/TabSelectView.h"
#include "ViewController/SpeedViewCtrl/DoubleValueSlider.h"
#include "ViewController/SpeedViewCtrl/RadioMatrix.h"

using Lines = std::vector<std::string>;

namespace {

// A mark's speed as the field shows it (the model reads tenths back in single precision).
QString shown(const NRMarkInfoObject& mark) {
    // %.1f rounds the single-precision value, so a stored 2.1 that reads back slightly below 2.1
    // still shows "2.1"; this is why the tests compare strings and not doubles.
    return QString::asprintf("%.1f", mark.speedValue());
}

// What the Speed section shows, in one comparable line.
std::string speedState(const SpeedViewController& p) {
    // Gives "on" or "off" from the widget's enabled state.
    auto flag = [](const QWidget* w) { return w->isEnabled() ? "on" : "off"; };
    // Shows a check box as "[x]" or "[ ]", followed by whether it is enabled.
    auto box = [&](const QAbstractButton* b) {
        return std::string(b->isChecked() ? "[x]" : "[ ]") + flag(b);
    };
    // Order: add, delete, the speed box with its field text and slider, the replay box with its
    // count and popup, then the reverse box with its selected row and matrix, so one string
    // comparison covers the whole section.
    return "add " + std::string(flag(p._addMarkerBtn)) + ", delete " + flag(p._deleteMarkerBtn) +
           ", speed " + box(p._speedChkBtn) + " " + p._inSpeedTxtField->text().toStdString() + " " +
           flag(p._speedAdjustSlider) + ", replay " + box(p._replayChkBtn) + " " +
           p._replayTimesPopBtn->currentText().toStdString() + " " + flag(p._replayTimesPopBtn) +
           ", reverse " + box(p._reverseChkBtn) + " row " +
           std::to_string(p._reverseMatrix->selectedRow()) + " " + flag(p._reverseMatrix);
}

}  // namespace

TEST_F(SpeedPanelTest, SpeedSectionShowsItsThreeStates) {
    // A clip and no mark at the frame: only Add is usable; the rest values show.
    const std::string rest =
        ", speed [ ]off 1.0 off, replay [ ]off 2 off, reverse [ ]off row 0 off";
    // The fixture's current frame has no mark.
    EXPECT_EQ(speedState(panel), "add on, delete off" + rest);
    EXPECT_FALSE(panel.isAdjustedSpeed());

    // A mark with values: its values, check boxes usable, Delete instead of Add.
    auto mark = markAt(10, 80, 40);
    // markAt returns panel._markInfoObj, which is null if the panel found no mark at frame 40.
    ASSERT_TRUE(mark);
    // These setters write to the mark directly, not through the panel, so getAboutSpeedValue has
    // to read them again.
    mark->setEnabledSpeed(true);
    mark->setSpeedValue(10.5);
    mark->setEnableReplay(true);
    mark->setReplayTimes(7);
    mark->setEnabledReverse(true);
    // With reverse audio not kept, the matrix shows row 1.
    mark->setKeepReverseAudio(false);
    panel.getAboutSpeedValue();
    EXPECT_EQ(speedState(panel),
              "add off, delete on, speed [x]on 10.5 on, replay [x]on 7 on, reverse [x]on row 1 on");
    // The slider holds 1.55 for speed 10.5, through the panel's speed-to-slider mapping.
    EXPECT_DOUBLE_EQ(panel._speedAdjustSlider->doubleValue(), 1.55);
    EXPECT_TRUE(panel.isAdjustedSpeed());

    // Off the mark, then without a clip: the rest values again, and no Add.
    panel.setCurrentFrameIndex(81);
    // Frame 81 is one past the mark's last frame, 80, so the section shows its resting values
    // again.
    EXPECT_EQ(speedState(panel), "add on, delete off" + rest);
    EXPECT_FALSE(panel.isAdjustedSpeed());
    panel.setCurrentFrameIndex(40);
    // Back on the mark, unbinding the clip clears the mark, and Add goes off as well because there
    // is no clip to add to.
    panel.setSpeedMediaObj(nullptr);
    EXPECT_EQ(panel._markInfoObj, nullptr);
    EXPECT_EQ(speedState(panel), "add off, delete off" + rest);
}

TEST_F(SpeedPanelTest, AddAndDeleteSpeedMark) {
    // The owner's default length is 30, so the mark is asked for from 100 to 130.
    panel.setCurrentFrameIndex(100);
    QTest::mouseClick(panel._addMarkerBtn, Qt::LeftButton);
    EXPECT_EQ(engine.log->matching("MarkBook.AddMarkdown"),
              Lines{"MarkBook.AddMarkdown(100, 130)"});
    ASSERT_TRUE(panel._markInfoObj);
    EXPECT_EQ(panel._markInfoObj->startFrameIndex(), 100);
    // A mark at the frame swaps Add for Delete and makes the speed box usable.
    EXPECT_FALSE(panel._addMarkerBtn->isEnabled());
    EXPECT_TRUE(panel._deleteMarkerBtn->isEnabled());
    EXPECT_TRUE(panel._speedChkBtn->isEnabled());

    engine.log->clear();
    QTest::mouseClick(panel._deleteMarkerBtn, Qt::LeftButton);
    // "#0" is the position of the only mark.
    EXPECT_EQ(engine.log->matching("MarkBook.Remove"), Lines{"MarkBook.RemoveMarkdown(#0)"});
    EXPECT_EQ(clip->markInfoCount(), 0);
    EXPECT_EQ(panel._markInfoObj, nullptr);
    EXPECT_TRUE(panel._addMarkerBtn->isEnabled());

    // Without an owner the mark is asked with length 0; the end never wraps around.
    panel._delegate = nullptr;
    // With no delegate the length is 0, so the start and the end are both 100; frame 100 is free
    // again after the delete.
    panel.addMarkerClick();
    EXPECT_EQ(engine.log->matching("MarkBook.AddMarkdown").back(),
              "MarkBook.AddMarkdown(100, 100)");
    panel._delegate = &owner;
    // 200 + INT32_MAX would not fit in 32 bits, and the end is held at 249, the last of the
    // fixture's 250 source frames.
    owner.length = INT32_MAX;
    panel.setCurrentFrameIndex(200);
    panel.addMarkerClick();
    EXPECT_EQ(engine.log->matching("MarkBook.AddMarkdown").back(),
              "MarkBook.AddMarkdown(200, 249)");
}

TEST_F(SpeedPanelTest, WithoutAClipNothingReachesTheModel) {
    // Unbinding clears the clip; every call below would otherwise write to the model.
    panel.setSpeedMediaObj(nullptr);
    panel.setCurrentFrameIndex(20);
    engine.log->clear();
    panel.addMarkerClick();
    panel.deleteMarkerClick();
    // The check boxes are set directly and their handlers are then called, as a click would do.
    panel._speedChkBtn->setChecked(true);
    panel.speedChkBtnClick();
    panel.inCreaseSpeedClick();
    panel._replayChkBtn->setChecked(true);
    panel.replayChkBtnClick();
    panel.addFreezeFrameClick();
    panel.freezeFrameTypeClick();
    panel.setFreezeLength(2000);
    // calls() is the whole log, not one prefix; front() is only evaluated when the assertion
    // fails, which is when the log has entries.
    EXPECT_TRUE(calls().empty()) << calls().front();
    // With no clip, both Add buttons and the freeze Delete stay disabled.
    EXPECT_FALSE(panel._addMarkerBtn->isEnabled());
    EXPECT_FALSE(panel._addFreezeFrameBtn->isEnabled());
    EXPECT_FALSE(panel._deleteFreezeFrameBtn->isEnabled());
}

TEST_F(SpeedPanelTest, EveryStoredTenthSurvivesTheSpeedSwitch) {
    // Turning the speed on writes the slider's speed: the slider must hold it exactly.
    auto mark = markAt(0, 240, 5);
    // Covers every tenth from 0.1 to 20.0.
    for (int tenths = 1; tenths <= 200; ++tenths) {
        // The speed is stored directly, and getAboutSpeedValue moves the slider to it.
        mark->setSpeedValue(tenths / 10.0);
        panel.getAboutSpeedValue();
        // Turning the switch on writes the slider's speed back, so a slider that did not hold the
        // exact tenth would change the mark.
        panel._speedChkBtn->setChecked(true);
        panel.speedChkBtnClick();
        // Multiplying by 10 and rounding compares whole tenths, which tolerates the
        // single-precision readback.
        ASSERT_EQ(std::lround(mark->speedValue() * 10), tenths);
        ASSERT_EQ(panel._inSpeedTxtField->text(), QString::asprintf("%.1f", tenths / 10.0));
    }
}

TEST_F(SpeedPanelTest, PlusMinusAndArrowKeysStepFromTheStoredSpeed) {
    auto mark = markAt(0, 240, 5);
    // The speed is switched on so that the step buttons are enabled.
    mark->setEnabledSpeed(true);
    panel.getAboutSpeedValue();
    struct Case {
        double stored;
        bool plus;
        const char* shown;
    };
    // The cases cover the 20.0 upper bound and the 0.1 lower bound: a step past a bound stays on
    // it.
    for (const Case& c :
         {Case{19.9, true, "20.0"}, Case{20.0, true, "20.0"}, Case{1.0, true, "1.1"},
          Case{0.2, false, "0.1"}, Case{0.1, false, "0.1"}, Case{1.0, false, "0.9"}}) {
        mark->setSpeedValue(c.stored);
        panel.getAboutSpeedValue();
        // This text is never committed, so the step starts from the stored speed and not from 7.0.
        panel._inSpeedTxtField->setText("7.0");  // typing in progress does not count
        QTest::mouseClick(c.plus ? panel._increaseSpeedBtn : panel._reduceSpeedBtn, Qt::LeftButton);
        EXPECT_EQ(panel._inSpeedTxtField->text(), c.shown) << c.stored << (c.plus ? " +" : " -");
        EXPECT_EQ(shown(*mark), c.shown);
    }

    // The speed is stored without a reread, which shows that the arrow keys also step from the
    // model's value.
    mark->setSpeedValue(2.0);
    QTest::keyClick(panel._inSpeedTxtField, Qt::Key_Up);
    EXPECT_EQ(shown(*mark), "2.1");
    QTest::keyClick(panel._inSpeedTxtField, Qt::Key_Down);
    // Two steps down from 2.1 give 1.9.
    QTest::keyClick(panel._inSpeedTxtField, Qt::Key_Down);
    EXPECT_EQ(shown(*mark), "1.9");
    // Tab in the speed field and moveUp sent for the replay popup both return false and leave the
    // speed unchanged.
    EXPECT_FALSE(panel.controlTextViewDoCommandBySelector(panel._inSpeedTxtField, "insertTab:"));
    EXPECT_FALSE(panel.controlTextViewDoCommandBySelector(panel._replayTimesPopBtn, "moveUp:"));
    EXPECT_EQ(shown(*mark), "1.9");
}

TEST_F(SpeedPanelTest, TypedSpeedIsLimitedAndABadEntryShowsTheStoredSpeedAgain) {
    auto mark = markAt(0, 240, 5);
    mark->setEnabledSpeed(true);
    struct Case {
        const char* typed;
        double stored;  // after 3.0
    };
    // Values above 20 become 20, zero and negatives become 0.1, the surrounding spaces are
    // accepted with the value kept at 2.5, "abc", the empty text and "nan" keep the stored 3.0,
    // and "1e1" reads as 10.
    for (const Case& c : {Case{"25", 20.0}, Case{"0", 0.1}, Case{"-3", 0.1}, Case{" 2.55 ", 2.5},
                          Case{"abc", 3.0}, Case{"", 3.0}, Case{"nan", 3.0}, Case{"1e1", 10.0}}) {
        mark->setSpeedValue(3.0);
        panel.getAboutSpeedValue();
        panel._inSpeedTxtField->setText(c.typed);
        // Ending the edit on the speed field is what parses the text and writes it.
        panel.controlTextDidEndEditing(panel._inSpeedTxtField);
        EXPECT_EQ(shown(*mark), QString::asprintf("%.1f", c.stored)) << '"' << c.typed << '"';
        // After any entry the field shows the stored speed.
        EXPECT_EQ(panel._inSpeedTxtField->text(), shown(*mark)) << c.typed;
        // The slider follows the stored speed through the same mapping.
        EXPECT_EQ(panel._speedAdjustSlider->doubleValue(),
                  panel.adjustSliderValueFromSpeed(mark->speedValue()));
    }
    // Another control's end of editing is not the speed field's.
    panel._inSpeedTxtField->setText("4");
    // The last case left 10.0; ending an edit on the popup does not read the field's "4".
    panel.controlTextDidEndEditing(panel._replayTimesPopBtn);
    EXPECT_EQ(shown(*mark), "10.0");
}

TEST_F(SpeedPanelTest, AShortMarkShowsTheLowerSpeedItCanHold) {
    auto mark = markAt(50, 55, 52);  // spans 5 frames: at most speed 5
    mark->setEnabledSpeed(true);
    panel.getAboutSpeedValue();
    // Moves the slider to speed 12, more than the five-frame mark can hold.
    panel._speedAdjustSlider->setDoubleValue(panel.adjustSliderValueFromSpeed(12.0));
    panel.speedAdjustClick();
    // The speed is held at 5.0, and the field and the slider follow.
    EXPECT_EQ(mark->speedValue(), 5.0);
    EXPECT_EQ(panel._inSpeedTxtField->text(), "5.0");
    EXPECT_DOUBLE_EQ(panel._speedAdjustSlider->doubleValue(),
                     panel.adjustSliderValueFromSpeed(5.0));
}

TEST_F(SpeedPanelTest, SwitchesWriteInOrderAndReplayOffOnlyDisables) {
    // A mark over frames 10 to 80, viewed from frame 40.
    auto mark = markAt(10, 80, 40);
    // Replay on with reverse on and "Remove Audio": replay, count, reverse, then the audio.
    panel._replayTimesPopBtn->setCurrentIndex(panel._replayTimesPopBtn->findText("4"));
    panel._reverseChkBtn->setChecked(true);
    panel._reverseMatrix->selectCellAtRow(1);
    // A click at (8, 10) turns the replay check box on.
    QTest::mouseClick(panel._replayChkBtn, Qt::LeftButton, {}, QPoint(8, 10));
    // The order is replay on, then the count, then SetReverse once for the reverse box and again
    // for the row 1 audio choice.
    EXPECT_EQ(engine.log->matching("Markdown."),
              (Lines{"Markdown.SetReplayEnable(1)", "Markdown.SetReplayTimes(4)",
                     "Markdown.SetReverse(1, 1)", "Markdown.SetReverse(1, 0)"}));
    EXPECT_TRUE(panel._reverseMatrix->isEnabled());
    // The replay label shows the enabled colour.
    EXPECT_EQ(panel._replayTimesLabel->palette().color(QPalette::WindowText), QColor(77, 77, 77));

    // Replay off writes only that; the reverse controls keep their states, disabled.
    engine.log->clear();
    // A second click turns replay off.
    QTest::mouseClick(panel._replayChkBtn, Qt::LeftButton, {}, QPoint(8, 10));
    EXPECT_EQ(engine.log->matching("Markdown."), Lines{"Markdown.SetReplayEnable(0)"});
    // The mark keeps reverse on; turning replay off only disables the reverse controls.
    EXPECT_TRUE(mark->enabledReverse());
    EXPECT_TRUE(panel._reverseChkBtn->isChecked());
    EXPECT_EQ(panel._reverseMatrix->selectedRow(), 1);
    EXPECT_FALSE(panel._reverseChkBtn->isEnabled());
    EXPECT_FALSE(panel._reverseMatrix->isEnabled());
    EXPECT_FALSE(panel._replayTimesPopBtn->isEnabled());
    EXPECT_EQ(panel._replayTimesLabel->palette().color(QPalette::WindowText),
              QColor(192, 192, 192));

    // Reverse off writes only reverse; the audio choice and the count write themselves.
    panel._replayChkBtn->setChecked(true);
    // Replay is turned back on so the reverse controls are usable again.
    panel.replayChkBtnClick();
    engine.log->clear();
    panel._reverseChkBtn->setChecked(false);
    // Turning reverse off logs a single SetReverse with both arguments 0.
    panel.reverseChkBtnClick();
    EXPECT_EQ(engine.log->matching("Markdown."), Lines{"Markdown.SetReverse(0, 0)"});
    EXPECT_FALSE(panel._reverseMatrix->isEnabled());
    engine.log->clear();
    panel._reverseMatrix->selectCellAtRow(0);
    // The matrix and the popup each write their own value when used on their own.
    panel.reverseMatrixClick();
    panel._replayTimesPopBtn->setCurrentIndex(panel._replayTimesPopBtn->findText("10"));
    panel.replayTimesClick();
    EXPECT_EQ(engine.log->matching("Markdown."),
              (Lines{"Markdown.SetReverse(0, 1)", "Markdown.SetReplayTimes(10)"}));

    // The speed switch: on writes the slider's speed after the switch, off only the switch.
    engine.log->clear();
    // Moves the slider to speed 2.0 before the switch is turned on.
    panel._speedAdjustSlider->setDoubleValue(panel.adjustSliderValueFromSpeed(2.0));
    panel._speedChkBtn->setChecked(true);
    panel.speedChkBtnClick();
    // The switch is written first and the speed after it; the log shows 2.0 as "20/10".
    EXPECT_EQ(engine.log->matching("Markdown."),
              (Lines{"Markdown.SetSpeedEnable(1)", "Markdown.SetSpeed(20/10)"}));
    EXPECT_TRUE(panel._speedAdjustSlider->isEnabled());
    engine.log->clear();
    panel._speedChkBtn->setChecked(false);
    // Turning the switch off writes only the switch and disables the slider and the field.
    panel.speedChkBtnClick();
    EXPECT_EQ(engine.log->matching("Markdown."), Lines{"Markdown.SetSpeedEnable(0)"});
    EXPECT_FALSE(panel._speedAdjustSlider->isEnabled());
    EXPECT_FALSE(panel._inSpeedTxtField->isEnabled());
}
