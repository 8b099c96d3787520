/*
 * Table tests for a four-field time value (hours, minutes, seconds, frames) read with a frame
 * rate. They cover reading the texts as milliseconds, writing milliseconds back as two-digit
 * texts, and stepping one field with carry and borrow. They also cover range checks on steps and
 * on finished typing, and the per-field limits on what can be typed. Every test builds the value
 * directly by setting `frameRate` and `texts`, then checks the resulting texts or total.
 */
#include <gtest/gtest.h>

#include "Tools/DrovikTimeFields.h"

using F = DrovikTimeFields;

namespace {

// Builds a value whose texts are set as given, with no padding or normalising.
F fields(int64_t fps, QString h, QString m, QString s, QString f) {
    F t;
    t.frameRate = fps;
    t.texts = {h, m, s, f};
    return t;
}

std::array<QString, 4> texts(QString h, QString m, QString s, QString f) {
    return {h, m, s, f};
}

}  // namespace

// A frame counts as 1000 / fps ms in integer division. So 30 fps gives 33 ms and 29 frames read as
// 957; 60 fps gives 16 ms, 59 * 16 = 944; 24 fps gives 41. At 2000 fps a frame is 0 ms. Fields
// over their usual maximum are read as typed, so 75 s and 100 frames (4000 ms) still add up.
TEST(DrovikTimeFields, ReadingTable) {
    struct Case {
        int64_t fps;
        std::array<QString, 4> t;
        int64_t ms;
    } cases[] = {
        {25, texts("00", "00", "01", "00"), 1000},
        {25, texts("00", "00", "00", "24"), 960},
        {30, texts("00", "00", "00", "29"), 957},
        {60, texts("00", "00", "00", "59"), 944},
        {24, texts("00", "00", "00", "01"), 41},
        {25, texts("01", "02", "75", "100"), 3600000 + 120000 + 75000 + 4000},  // as typed
        {25, texts("00", "00", " 5", "x"), 0},  // not a whole number: 0
        {25, texts("+1", "-1", "00", "00"), 3600000 - 60000},
        {0, texts("00", "00", "01", "07"), 1000},  // no frame duration: frames count 0
        {2000, texts("00", "00", "00", "07"), 0},
    };
    for (const Case& c : cases) {
        F t;
        t.frameRate = c.fps;
        t.texts = c.t;
        EXPECT_EQ(t.total(), c.ms) << c.fps << " " << t.joined().toStdString();
    }
}

// Writing splits the total into hours, minutes, seconds and whole frames, dropping any remainder
// below one frame. At 30 fps, 999 ms gives 999 / 33 = 30 frames, which stay in the frames field
// instead of carrying. At 60 fps, 1016 ms is 1 s plus 16 ms, one frame. Hours are not capped at
// two digits: 100 hours are written as "100".
TEST(DrovikTimeFields, WritingTable) {
    struct Case {
        int64_t fps;
        int64_t ms;
        std::array<QString, 4> t;
    } cases[] = {
        {25, 3600000 + 120000 + 3000 + 40, texts("01", "02", "03", "01")},
        {30, 999, texts("00", "00", "00", "30")},  // no carry
        {60, 1016, texts("00", "00", "01", "01")},
        {25, 100LL * 3600000, texts("100", "00", "00", "00")},
        {25, 39, texts("00", "00", "00", "00")},  // below one frame: dropped
        {0, 1500, texts("00", "00", "01", "00")},
    };
    for (const Case& c : cases) {
        F t;
        t.frameRate = c.fps;
        t.setTimeValue(c.ms);
        EXPECT_EQ(t.texts, c.t) << c.fps << " " << c.ms << " -> " << t.joined().toStdString();
    }
}

// Stepping frames past fps - 1 carries into seconds, and the carry runs on up: at 60 fps,
// 00:59:59:59 plus one frame becomes 01:00:00:00. Stepping below 0 borrows one from the next field
// and sets the stepped field to its maximum, e.g. frames 24 at 25 fps. When that next field is
// itself 0, the step is dropped and the texts stay as they were.
TEST(DrovikTimeFields, SteppingCarriesUpAndBorrowsOneField) {
    struct Case {
        int64_t fps;
        std::array<QString, 4> before;
        F::Field field;
        int step;
        std::array<QString, 4> after;
    } cases[] = {
        {25, texts("00", "00", "05", "24"), F::Frames, +1, texts("00", "00", "06", "00")},
        {30, texts("00", "00", "05", "29"), F::Frames, +1, texts("00", "00", "06", "00")},
        {60, texts("00", "59", "59", "59"), F::Frames, +1, texts("01", "00", "00", "00")},
        {25, texts("00", "00", "59", "03"), F::Seconds, +1, texts("00", "01", "00", "03")},
        {25, texts("00", "59", "10", "03"), F::Minutes, +1, texts("01", "00", "10", "03")},
        {25, texts("00", "00", "03", "00"), F::Frames, -1, texts("00", "00", "02", "24")},
        {30, texts("00", "00", "03", "00"), F::Frames, -1, texts("00", "00", "02", "29")},
        {25, texts("02", "00", "10", "00"), F::Minutes, -1, texts("01", "59", "10", "00")},
        // A borrow reaches only the next field up.
        {25, texts("00", "01", "00", "00"), F::Frames, -1, texts("00", "01", "00", "00")},
        {25, texts("01", "00", "00", "00"), F::Seconds, -1, texts("01", "00", "00", "00")},
        {25, texts("00", "00", "00", "00"), F::Hours, -1, texts("00", "00", "00", "00")},
    };
    for (const Case& c : cases) {
        F t;
        t.frameRate = c.fps;
        t.texts = c.before;
        // No range is given, so only the field arithmetic is tested.
        t.step(c.field, c.step, std::nullopt);
        EXPECT_EQ(t.texts, c.after) << c.fps << " field " << c.field << " by " << c.step << " -> "
                                    << t.joined().toStdString();
    }
}

// With the range 40..10000 ms: frames 1 -> 0 totals 0, below 40, so the old frame text comes back
// padded as "01". Seconds +1 totals 1040 and is kept. Hours +1 totals 3601040, above 10000, so
// nothing changes.
TEST(DrovikTimeFields, StepOutsideTheRangeRestoresTheOldValueInTwoDigits) {
    F t = fields(25, "00", "00", "00", "1");
    t.step(F::Frames, -1, F::Range{40, 10000});  // total 0 < one frame
    EXPECT_EQ(t.texts, texts("00", "00", "00", "01"));
    t.step(F::Seconds, +1, F::Range{40, 10000});
    EXPECT_EQ(t.texts, texts("00", "00", "01", "01"));
    t.step(F::Hours, +1, F::Range{40, 10000});
    EXPECT_EQ(t.texts, texts("00", "00", "01", "01"));
    // The range is checked before normalising: 24 -> 25 frames reads 1000 ms, inside.
    t = fields(25, "00", "00", "00", "24");
    // 25 frames * 40 ms = 1000 ms equals the maximum, so the step is allowed; only then does 25
    // frames become 1 s and 0 frames.
    t.step(F::Frames, +1, F::Range{0, 1000});
    EXPECT_EQ(t.texts, texts("00", "00", "01", "00"));
}

// With frame rate 0 a frame has no duration. Normalising must not turn frames into seconds, and
// repeating it changes nothing.
TEST(DrovikTimeFields, FrameRateBelowOneAddsNoSecondPerStep) {
    F t = fields(0, "00", "00", "05", "00");
    t.normalise();
    t.normalise();
    EXPECT_EQ(t.texts, texts("00", "00", "05", "00"));
    // The borrow still takes one second, but the frames field stays 0 because there is no last
    // frame to set it to.
    t.step(F::Frames, -1, std::nullopt);
    EXPECT_EQ(t.texts, texts("00", "00", "04", "00")) << "borrow leaves frames at 0";
}

// Hours and the other two-digit fields refuse to begin editing on a text that is already three
// characters long; frames allow three. `cutToLimit` trims typed text to 2 characters, or to 3 for
// frames.
TEST(DrovikTimeFields, TypingRules) {
    EXPECT_TRUE(F::canBeginEditing(F::Hours, "99"));
    EXPECT_FALSE(F::canBeginEditing(F::Hours, "100"));
    EXPECT_TRUE(F::canBeginEditing(F::Frames, "100"));
    EXPECT_TRUE(F::canBeginEditing(F::Minutes, ""));
    EXPECT_EQ(F::cutToLimit(F::Seconds, "123"), "12");
    EXPECT_EQ(F::cutToLimit(F::Frames, "1234"), "123");

    const F::Range range{0, 60000};
    F t = fields(25, "00", "00", "5", "00");
    // "5" s gives 65000 ms... no: minutes "00" and seconds "5" give 5000 ms, inside 0..60000, so
    // the text is kept and padded to "05". The start text "10" is not used.
    t.endEditing(F::Seconds, QString("10"), range);
    EXPECT_EQ(t.texts[F::Seconds], "05");
    // An empty field reads as 0 and is padded to "00".
    t.texts[F::Minutes] = "";
    t.endEditing(F::Minutes, QString("00"), range);
    EXPECT_EQ(t.texts[F::Minutes], "00");
    t.texts[F::Minutes] = "7";  // 7 minutes: outside the range
    t.endEditing(F::Minutes, QString("00"), range);
    EXPECT_EQ(t.texts[F::Minutes], "00") << "start text restored";
    // 75 s = 75000 ms fits 0..100000, so it is kept as typed rather than carried into minutes.
    t.texts[F::Seconds] = "75";
    t.endEditing(F::Seconds, QString("05"), F::Range{0, 100000});
    EXPECT_EQ(t.texts[F::Seconds], "75") << "typed values are not normalised";
    t.texts[F::Seconds] = "7";
    // Without a start text, an in-range value is kept exactly as typed.
    t.endEditing(F::Seconds, std::nullopt, range);
    EXPECT_EQ(t.texts[F::Seconds], "7") << "no start text: no padding";
}
