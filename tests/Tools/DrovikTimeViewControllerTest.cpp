/*
 * Widget tests for the time-entry controller. A delegate double counts end-of-editing and stepper
 * reports and supplies the allowed range. A fixture shows the view at 00:01:05:03 with the default
 * 25 fps. The tests drive the up button and arrow keys, focus moves between fields, typing, and
 * edits made without key presses (paste, insert, undo). They also exercise the editor switch with
 * its colours and the read-only state. Each test checks the shown text, the delegate counts and
 * the total read back in milliseconds.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <functional>

#include "Tools/DrovikTextField.h"
#include "Tools/DrovikTimeViewController.h"
#include "Tools/ImageButton.h"
#include "Tools/QLBackgroundView.h"
#include "Tools/ToolsTestSupport.h"

namespace {

// Delegate double. It returns `min` and `max` for either argument, counts each report, and
// remembers the view passed. Tests lower `max` partway through to push a step or an edit out of
// range.
class Owner : public TrimTimeAdjustDelegate {
  public:
    int64_t min = 40, max = 3600000;
    int ended = 0, stepped = 0;
    QWidget* lastView = nullptr;
    void trimSegmentTimeDidEndEditing(QWidget* v) override {
        ++ended;
        lastView = v;
    }
    void trimSegmentTimeDidChangedByStepper(QWidget* v) override {
        ++stepped;
        lastView = v;
    }
    int64_t getMinValueForTrimSegment(bool) override { return min; }
    int64_t getMaxValueForTrimSegment(bool) override { return max; }
};

class TimeControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        c.delegate = &owner;
        c.setIsEnableEditor(true);
        // 65000 ms is 1 min 5 s; 3 frames of 40 ms add 120.
        c.setSegmentTime(65000 + 3 * 40);  // 00:01:05:03 at 25 fps
        for (DrovikTextField* f :
             {c.hourTextField(), c.minuteTextField(), c.secondTextField(), c.frameTextField()})
            f->selectAllDelayMs = 0;
        c.view()->show();
        c.view()->activateWindow();
        // Keyboard focus and key events only reach the fields in the active window, so the tests
        // cannot go on without it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.view()));
        // The window gave its first field the focus; start with none focused.
        if (QWidget* w = QApplication::focusWidget())
            w->clearFocus();
        // Counts are reset after setup so each test starts from zero.
        owner.ended = owner.stepped = 0;
    }
    // Gives a field focus and lets the deferred select-all run, so text typed next replaces the
    // whole field.
    void focus(DrovikTextField* f) {
        f->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();  // runs the select-all
    }
    // The time as text in the form "hh:mm:ss.ff".
    QString shown() const { return c.segmentTimeForString(); }

    Owner owner;
    DrovikTimeViewController c;
};

}  // namespace

// The buttons step whichever field has focus. With none focused, a click does nothing and reports
// nothing.
TEST_F(TimeControlTest, ButtonsAndArrowKeysStepTheFocusedField) {
    EXPECT_EQ(shown(), "00:01:05.03");
    QTest::mouseClick(c.upButton(), Qt::LeftButton);
    EXPECT_EQ(owner.stepped, 0) << "no focused field: nothing";
    EXPECT_EQ(shown(), "00:01:05.03");

    focus(c.frameTextField());
    QTest::mouseClick(c.upButton(), Qt::LeftButton);
    EXPECT_EQ(shown(), "00:01:05.04");
    EXPECT_EQ(owner.stepped, 1);
    EXPECT_EQ(owner.lastView, c.view());
    // The Down key steps the focused field just as the buttons do.
    QTest::keyClick(c.frameTextField(), Qt::Key_Down);
    EXPECT_EQ(shown(), "00:01:05.03");

    // Refused by the range: old value back, still reported.
    owner.max = 65000 + 3 * 40;
    QTest::keyClick(c.frameTextField(), Qt::Key_Up);
    EXPECT_EQ(shown(), "00:01:05.03");
    // Three reports: the button, the Down key, and the refused Up. A refused step still reports
    // after putting the old text back.
    EXPECT_EQ(owner.stepped, 3);
    EXPECT_EQ(c.getTimefromTextField(), 65120);
}

// Left and Right move focus only between fields and stop at either end. Tab and Escape neither
// move focus nor change the value.
TEST_F(TimeControlTest, LeftRightMoveFocusTabAndEscapeDoNothing) {
    focus(c.hourTextField());
    QTest::keyClick(c.hourTextField(), Qt::Key_Left);
    EXPECT_TRUE(c.hourTextField()->hasFocus());
    QTest::keyClick(c.hourTextField(), Qt::Key_Right);
    EXPECT_TRUE(c.minuteTextField()->hasFocus());
    focus(c.frameTextField());
    QTest::keyClick(c.frameTextField(), Qt::Key_Right);
    EXPECT_TRUE(c.frameTextField()->hasFocus());
    QTest::keyClick(c.frameTextField(), Qt::Key_Tab);
    QTest::keyClick(c.frameTextField(), Qt::Key_Escape);
    EXPECT_TRUE(c.frameTextField()->hasFocus());
    EXPECT_EQ(shown(), "00:01:05.03");
    // The move helpers return the neighbouring field, or nullptr for a widget that is not a field.
    EXPECT_EQ(c.moveFirstResponderToRight(c.minuteTextField()), c.secondTextField());
    EXPECT_EQ(c.moveFirstResponderToLeft(c.upButton()), nullptr);
}

// Focusing selects the whole text, so "7" replaces "05". Return then pads it to "07" and reports
// the end of editing once.
TEST_F(TimeControlTest, TypingPadsCutsAndRestoresOutOfRange) {
    DrovikTextField* s = c.secondTextField();
    focus(s);
    EXPECT_EQ(s->selectedText(), "05") << "whole text selected after focus";
    QTest::keyClicks(s, "7");
    QTest::keyClick(s, Qt::Key_Return);
    EXPECT_EQ(s->text(), "07");
    EXPECT_EQ(owner.ended, 1);

    focus(s);
    // Seconds take two digits, so the "3" is refused while typing.
    QTest::keyClicks(s, "123");  // third digit cut off as typed
    EXPECT_EQ(s->text(), "12");
    QTest::keyClicks(s, "a");  // letters refused
    EXPECT_EQ(s->text(), "12");
    QTest::keyClick(s, Qt::Key_Return);
    EXPECT_EQ(s->text(), "12");

    focus(s);
    // With the whole text selected, Backspace empties the field; Return then fills it with "00".
    QTest::keyClick(s, Qt::Key_Backspace);  // clears the selection
    EXPECT_EQ(s->text(), "");
    QTest::keyClick(s, Qt::Key_Return);
    EXPECT_EQ(s->text(), "00");

    focus(c.minuteTextField());
    // 9 minutes (540000 ms plus the 5 s) exceeds 120000, so Return puts back the "01" that was
    // shown when focus arrived. This is the fourth end report: "07", "12", "00", and this one.
    owner.max = 120000;
    QTest::keyClicks(c.minuteTextField(), "9");
    QTest::keyClick(c.minuteTextField(), Qt::Key_Return);
    EXPECT_EQ(c.minuteTextField()->text(), "01") << "text from before typing";
    EXPECT_EQ(owner.ended, 4);

    focus(c.frameTextField());
    // Frames take three digits; the fourth is cut.
    QTest::keyClicks(c.frameTextField(), "1234");
    EXPECT_EQ(c.frameTextField()->text(), "123");
}

// The check runs when focus leaves the field. With a maximum of 100000 ms: pasting "7" gives 67000
// and is kept padded as "07". Pasting "59" (119000) and inserting "50" (110000) are over the
// maximum and bring back "05". Undo returns to the single "9", which is padded to "09".
TEST_F(TimeControlTest, EditsWithoutAKeyAreCheckedAndPaddedToo) {
    // Each change comes without a key press; the focus then moves to the next field.
    struct Case {
        const char* name;
        std::function<void(DrovikTextField*)> edit;
        QString shown;  // the seconds field after the focus moved on
    };
    const std::vector<Case> cases = {
        {"paste in range",
         [](DrovikTextField* f) {
             QApplication::clipboard()->setText("7");
             f->selectAll();
             f->paste();
         },
         "07"},
        {"paste out of range",
         [](DrovikTextField* f) {
             QApplication::clipboard()->setText("59");
             f->selectAll();
             f->paste();
         },
         "05"},
        {"drop-like insert out of range",
         [](DrovikTextField* f) {
             f->selectAll();
             f->insert("50");
         },
         "05"},
        {"undo back to one digit",
         [](DrovikTextField* f) {
             f->selectAll();
             f->insert("9");
             f->selectAll();
             f->insert("8");
             f->undo();
         },
         "09"},
    };
    owner.max = 100000;  // 00:01:40
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case starts from 00:01:05:00 so the seconds start text is always "05".
        c.setSegmentTime(65000);  // 00:01:05:00
        DrovikTextField* s = c.secondTextField();
        focus(s);
        const int ended = owner.ended;
        k.edit(s);
        focus(c.frameTextField());
        EXPECT_EQ(s->text(), k.shown);
        // Every kind of edit ends in exactly one end-of-editing report.
        EXPECT_EQ(owner.ended, ended + 1);
        EXPECT_LE(c.getTimefromTextField(), owner.max);
    }
    // A field already over its limit takes no edit, however it comes.
    c.hourTextField()->setText("100");
    focus(c.hourTextField());
    c.hourTextField()->selectAll();
    c.hourTextField()->insert("1");
    EXPECT_EQ(c.hourTextField()->text(), "100");
}

// When enabled, the text is white on a (46, 147, 157) background. Calling the switch with the
// value it already has does not reapply colours, so the new yellow text colour is not picked up
// yet.
TEST_F(TimeControlTest, EditorSwitchRecoloursOnlyOnChange) {
    EXPECT_EQ(c.frameTextField()->palette().color(QPalette::Text), QColor(Qt::white));
    EXPECT_EQ(c.timerBackgroundView()->backgroundColor(), QColor(46, 147, 157));
    c.textColor = Qt::yellow;
    c.setIsEnableEditor(true);  // same value: nothing
    EXPECT_EQ(c.frameTextField()->palette().color(QPalette::Text), QColor(Qt::white));

    // Switching off makes the fields read-only, disables the button, and shows black separators on
    // a white background. Switching back on applies the yellow set earlier.
    c.setIsEnableEditor(false);
    EXPECT_TRUE(c.frameTextField()->isReadOnly());
    EXPECT_FALSE(c.upButton()->isEnabled());
    EXPECT_EQ(c.separator(1)->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(c.timerBackgroundView()->backgroundColor(), QColor(Qt::white));
    c.setIsEnableEditor(true);
    EXPECT_EQ(c.frameTextField()->palette().color(QPalette::Text), QColor(Qt::yellow));

    // The texts stay as they were; only their reading changes: 3 frames at 1000 / 30 = 33 ms read
    // as 65099.
    c.setFrameRate(30);
    EXPECT_EQ(shown(), "00:01:05.03") << "the frame rate does not rewrite the fields";
    EXPECT_EQ(c.getTimefromTextField(), 65000 + 3 * 33);
    // 999 / 33 = 30 frames, kept in the frames field without carrying into seconds.
    c.setSegmentTime(999);
    EXPECT_EQ(shown(), "00:00:00.30");

    // 3723000 ms is 1 h 2 min 3 s, plus 7 frames at 30 fps. The view is saved as the "time-entry"
    // screenshot.
    c.setSegmentTime(3723000 + 7 * 33);
    saveScreenshot(*c.view(), "time-entry", 4);
}

// Switching off while typing drops focus from the view altogether.
TEST_F(TimeControlTest, ReadOnlyFieldsTakeNoKeyboard) {
    // A field being typed into gives the keyboard back to the window, not to its neighbour.
    focus(c.minuteTextField());
    QTest::keyClicks(c.minuteTextField(), "4");
    c.setIsEnableEditor(false);
    EXPECT_EQ(c.view()->focusWidget(), nullptr);
    // Neither a click nor the select-all after it selects anything in a read-only field.
    for (DrovikTextField* f :
         {c.hourTextField(), c.minuteTextField(), c.secondTextField(), c.frameTextField()}) {
        QTest::mouseClick(f, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_FALSE(f->hasFocus());
        EXPECT_FALSE(f->hasSelectedText());
    }
    EXPECT_EQ(owner.ended, 0) << "the dropped typing is not reported as an end of editing";

    // Editable again: a click gives the field the keyboard, and a new typing starts afresh: a
    // value out of the range brings back the minutes shown now, not those of the dropped typing.
    c.setIsEnableEditor(true);
    // 2 min 5 s. Typing 99 minutes (5940000 ms) is over the 3600000 maximum, so "02" comes back,
    // not the "01" seen before the dropped typing.
    c.setSegmentTime(2 * 60000 + 5000);
    QTest::mouseClick(c.minuteTextField(), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(c.minuteTextField()->hasFocus());
    QTest::keyClick(c.minuteTextField(), Qt::Key_Backspace);
    QTest::keyClick(c.minuteTextField(), Qt::Key_Backspace);
    QTest::keyClicks(c.minuteTextField(), "99");
    QTest::keyClick(c.minuteTextField(), Qt::Key_Return);
    // Only this Return is reported; the typing dropped by switching off never was.
    EXPECT_EQ(owner.ended, 1);
    EXPECT_EQ(shown(), "00:02:05.00");
}
