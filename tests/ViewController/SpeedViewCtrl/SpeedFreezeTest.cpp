// The Freeze Frame section: its states, Add and Delete, "Apply to", and the duration's exact
// frame counts at every common rate.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <cmath>

#include "Modal/KestCommonFunc.h"
#include "SpeedPanelTestSupport.h"
#include "Tools/DrovikTextField.h"
#include "Tools/DrovikTimeViewController.h"
#include "Tools/ImageButton.h"
#include "Tools/QLCustomPopupButton.h"
#include "ViewController/SpeedViewCtrl/FreezeDurationDigits.h"

using Lines = std::vector<std::string>;

namespace {

// Joins the four field texts as hours:minutes:seconds:frames, so one string comparison covers the
// whole shown duration; it reads only the texts, not the time the control has stored.
QString digits(const DrovikTimeViewController& c) {
    return c.hourTextField()->text() + ":" + c.minuteTextField()->text() + ":" +
           c.secondTextField()->text() + ":" + c.frameTextField()->text();
}

// Sets the four field texts in that order from d[0] to d[3] without ending an edit, so a test must
// then call trimSegmentTimeDidEndEditing for the panel to read them; d needs at least four
// entries.
void typeDigits(DrovikTimeViewController& c, const QStringList& d) {
    c.hourTextField()->setText(d[0]);
    c.minuteTextField()->setText(d[1]);
    c.secondTextField()->setText(d[2]);
    c.frameTextField()->setText(d[3]);
}

// Reads the WindowText role, the colour the tests compare: (77, 77, 77) for an enabled label and
// (192, 192, 192) for a greyed one.
QColor textColor(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

}  // namespace

TEST_F(SpeedPanelTest, ANewFreezeIsOneSecondOnFirstPlayAndMovingOffShowsTheRest) {
    DrovikTimeViewController& duration = *panel.startTimeViewController;
    // No freeze here: Add only; one second, not editable, grey labels.
    panel.setCurrentFrameIndex(40);
    // The fixture's clip has no freeze at frame 40, so the section starts in its empty state.
    EXPECT_TRUE(panel._addFreezeFrameBtn->isEnabled());
    EXPECT_FALSE(panel._deleteFreezeFrameBtn->isEnabled());
    EXPECT_FALSE(duration.isEnableEditor());
    EXPECT_EQ(digits(duration), "00:00:01:00");
    EXPECT_FALSE(panel._freezeApplyPopUpBtn->isEnabled());
    EXPECT_EQ(textColor(panel._durationLabel), QColor(192, 192, 192));
    EXPECT_EQ(textColor(panel._freezeApplyLabel), QColor(192, 192, 192));

    engine.log->clear();
    // Add asks for a freeze at the current frame, and the log filter keeps only that call.
    QTest::mouseClick(panel._addFreezeFrameBtn, Qt::LeftButton);
    EXPECT_EQ(engine.log->matching("MarkBook.AddFreeze"), Lines{"MarkBook.AddFreeze(40)"});
    ASSERT_TRUE(panel._freezeObj);
    // 25 frames is one second at the fixture's 25 fps, and type 0 is the entry shown as "First
    // Play".
    EXPECT_EQ(panel._freezeObj->freezeLength(), 25);
    EXPECT_EQ(panel._freezeObj->type(), 0);
    EXPECT_EQ(digits(duration), "00:00:01:00");
    // The control's time is in milliseconds: 25 frames at 40 ms each give 1000.
    EXPECT_EQ(duration.getTimefromTextField(), 1000);
    EXPECT_TRUE(duration.isEnableEditor());
    EXPECT_EQ(panel._freezeApplyPopUpBtn->currentText(), "First Play");
    EXPECT_TRUE(panel._freezeApplyPopUpBtn->isEnabled());
    EXPECT_EQ(textColor(panel._durationLabel), QColor(77, 77, 77));
    EXPECT_EQ(textColor(panel._freezeApplyLabel), QColor(77, 77, 77));
    EXPECT_FALSE(panel._addFreezeFrameBtn->isEnabled());
    EXPECT_TRUE(panel._deleteFreezeFrameBtn->isEnabled());

    // A freeze belongs to its one frame, so one frame later the panel drops it and goes back to
    // the empty state.
    panel.setCurrentFrameIndex(41);
    EXPECT_EQ(panel._freezeObj, nullptr);
    EXPECT_FALSE(duration.isEnableEditor());
    EXPECT_FALSE(panel._freezeApplyPopUpBtn->isEnabled());
    EXPECT_EQ(textColor(panel._durationLabel), QColor(192, 192, 192));
    EXPECT_TRUE(panel._addFreezeFrameBtn->isEnabled());

    // Back on frame 40 the stored freeze is found again, which makes Delete usable.
    panel.setCurrentFrameIndex(40);
    engine.log->clear();
    QTest::mouseClick(panel._deleteFreezeFrameBtn, Qt::LeftButton);
    // "#0" is the freeze's position in the clip's list, where it is the only entry.
    EXPECT_EQ(engine.log->matching("MarkBook.Remove"), Lines{"MarkBook.RemoveFreeze(#0)"});
    EXPECT_EQ(clip->freezeCount(), 0);
    EXPECT_EQ(panel._freezeObj, nullptr);
    EXPECT_TRUE(panel._addFreezeFrameBtn->isEnabled());
}

TEST_F(SpeedPanelTest, ApplyToShowsAndWritesTheFreezeType) {
    // A 37-frame freeze of type 2 at frame 60; the panel picks the popup entry to show from that
    // type.
    auto freeze = freezeAt(60, 37, 2);
    EXPECT_EQ(panel._freezeApplyPopUpBtn->currentText(), "All Play");
    ASSERT_EQ(panel._freezeApplyPopUpBtn->count(), 3);
    EXPECT_EQ(panel._freezeApplyPopUpBtn->itemData(0).toInt(), 1000);
    EXPECT_EQ(panel._freezeApplyPopUpBtn->itemData(2).toInt(), 1002);

    // setCurrentIndex does not emit activated by itself, so the test emits it to act as the user's
    // choice.
    panel._freezeApplyPopUpBtn->setCurrentIndex(1);
    emit panel._freezeApplyPopUpBtn->activated(1);
    EXPECT_EQ(engine.log->matching("Freeze.SetType"), Lines{"Freeze.SetType(1)"});
    freeze->setType(7);  // a type the panel does not offer shows "First Play"
    // Reading the freeze again refreshes the popup from its new type.
    panel.getAboutFreezeFrameValue();
    EXPECT_EQ(panel._freezeApplyPopUpBtn->currentText(), "First Play");
    // Index -1 clears the selection, and freezeFrameTypeClick then writes type 0.
    panel._freezeApplyPopUpBtn->setCurrentIndex(-1);  // nothing selected writes 0
    panel.freezeFrameTypeClick();
    EXPECT_EQ(freeze->type(), 0);
}

TEST_F(SpeedPanelTest, DurationDigitsAreExactFrameCountsAtEveryRate) {
    struct Rate {
        int num, den;
        int64_t minimum;  // one frame in ms, at the control's whole rate
    };
    // Worked minimums: 1000 / 24 = 41.67 truncates to 41; 30000/1001 counts as 30, giving 33, and
    // 60000/1001 counts as 60, giving 16.
    const Rate rates[] = {{24, 1, 41}, {25, 1, 40},       {30, 1, 33},      {50, 1, 20},
                          {60, 1, 16}, {30000, 1001, 33}, {60000, 1001, 16}};
    DrovikTimeViewController& duration = *panel.startTimeViewController;
    for (const Rate& r : rates) {
        // Labels any failure inside the loop with the rate under test.
        SCOPED_TRACE(testing::Message() << r.num << "/" << r.den << " fps");
        setRate(r.num, r.den);
        // The clip's exact rate, about 29.97 for 30000/1001, which the expected frame counts below
        // are computed from.
        const double rate = double(clip->frameRate());
        auto freeze = freezeAt(60, 1);
        EXPECT_EQ(panel.getMinValueForTrimSegment(true), r.minimum);
        // 7199000 ms is 7199 seconds, or 01:59:59.
        EXPECT_EQ(panel.getMaxValueForTrimSegment(false), 7199000);

        // Shown lengths read back unchanged: ending an edit that changed nothing writes nothing.
        for (int64_t length : {1, 29, 30, 31, 37, 59, 60, 61, 899, 1799, 1800, 20000}) {
            // The lengths sit just below, on and just above one second and one minute at 30 fps
            // (29, 30, 31, 1799, 1800), plus odd and large values, so each shown form has to
            // convert back to the same count.
            freeze->setFreezeLength(length);
            panel.getAboutFreezeFrameValue();
            engine.log->clear();
            // If nothing is logged for the freeze's length, the shown digits parsed back to the
            // stored count.
            panel.trimSegmentTimeDidEndEditing(duration.view());
            ASSERT_TRUE(engine.log->matching("Freeze.SetLength").empty()) << length;
            ASSERT_EQ(freeze->freezeLength(), length);
        }

        // Typed digits: whole seconds at the rate, then the frames; shown again in normal form.
        typeDigits(duration, {"00", "00", "33", "10"});
        panel.trimSegmentTimeDidEndEditing(duration.view());
        // Whole seconds times the exact rate, rounded, plus the frames: at 24 fps this is 33 × 24
        // + 10 = 802, and at 30000/1001 it is 33 × 29.97 rounded to 989, plus 10, giving 999.
        const int64_t expected = std::llround(33 * rate) + 10;
        EXPECT_EQ(freeze->freezeLength(), expected);
        EXPECT_EQ(digits(duration), "00:00:33:10");
        // A single "0" in the frames field is accepted, and the digits shown afterwards pad it to
        // "00".
        typeDigits(duration, {"00", "01", "00", "0"});
        panel.trimSegmentTimeDidEndEditing(duration.view());
        // One minute typed as minutes equals 60 seconds at the exact rate, for example 1500 frames
        // at 25 fps.
        EXPECT_EQ(freeze->freezeLength(), std::llround(60 * rate));
        EXPECT_EQ(digits(duration), "00:01:00:00");

        // Removing the freeze lets the next rate add a new one at frame 60.
        clip->removeFreezeObject(freeze);
    }
}

TEST_F(SpeedPanelTest, DurationShownInMillisecondsAndTheMillisecondWrite) {
    auto freeze = freezeAt(60, 37);
    DrovikTimeViewController& duration = *panel.startTimeViewController;
    // 37 frames at 25 fps are 37 × 40 = 1480 ms.
    EXPECT_EQ(duration.getTimefromTextField(), 1480);
    freeze->setFreezeLength(1);
    panel.getAboutFreezeFrameValue();
    // One frame shows as 40 ms at 25 fps.
    EXPECT_EQ(duration.getTimefromTextField(), 40);

    // setFreezeLength takes milliseconds; the expected count passes 1500 ms scaled by 10,000 to
    // PTSToFrameNumber at 25 fps.
    panel.setFreezeLength(1500);
    EXPECT_EQ(freeze->freezeLength(), KestCommonFunc::PTSToFrameNumber(15000000, 25.0));

    // The control's own digits carry at the rate: 00:00:00:29 at 30 fps stays 29 frames.
    setRate(30, 1);
    freeze->setFreezeLength(29);
    panel.getAboutFreezeFrameValue();
    // At 30 fps the 29 frames stay in the frames field; at 25 fps the same count would show as one
    // second and 4 frames.
    EXPECT_EQ(digits(duration), "00:00:00:29");
    // The control takes the clip's new rate when the freeze is read again.
    EXPECT_EQ(duration.frameRate(), 30);
}

TEST_F(SpeedPanelTest, AStepOfTheDurationControlWritesItsDigits) {
    auto freeze = freezeAt(60, 37);
    QWidget* view = panel.view();
    view->show();
    view->activateWindow();
    // The step acts on the focused field, which needs an active window, so platforms without one
    // skip the test.
    if (!QTest::qWaitForWindowActive(view))
        GTEST_SKIP() << "no active window on this platform";
    DrovikTimeViewController& duration = *panel.startTimeViewController;
    // With focus on the frames field, a step adds or removes one frame.
    duration.frameTextField()->setFocus();
    engine.log->clear();
    duration.clickAddTimeLenght();
    // 37 + 1 = 38 frames are written through the panel.
    EXPECT_EQ(engine.log->matching("Freeze.SetLength"), Lines{"Freeze.SetLength(38)"});
    // 38 frames at 25 fps are one second and 13 frames.
    EXPECT_EQ(digits(duration), "00:00:01:13");
    // A step below one frame is refused by the control and writes the unchanged length.
    freeze->setFreezeLength(1);
    panel.getAboutFreezeFrameValue();
    duration.frameTextField()->setFocus();
    // From one frame, a step down would reach zero frames.
    duration.clickSubTimeLenght();
    EXPECT_EQ(freeze->freezeLength(), 1);
}
