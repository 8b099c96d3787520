/*
 * Drives marks and freezes on a clip through the timeline and the mark and freeze wrappers,
 * against a mark book that logs each engine call as text. Most checks read that log: an edit
 * appears as "will 1", then the book and object calls, then "changed 0", in that order. Adding a
 * mark first clips its range against the clip and the listed marks, then fills in the defaults;
 * adding or removing either kind rebuilds its list with new wrappers. Each wrapper keeps cached
 * edge values and its own reference to the engine object, so it stays usable after the book is
 * gone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Modal/NRFreezeObject.h"
#include "Modal/NRMarkInfoObject.h"
#include "TimelineTestSupport.h"

using Lines = std::vector<std::string>;

namespace {

// Returns the most recent AddMarkdown entry, or an empty string if there is none; the loop below
// keeps writing to one log, so only the last entry belongs to the current case.
std::string addedRange(const FakeKestCallLog& log) {
    const auto adds = log.matching("MarkBook.AddMarkdown");
    return adds.empty() ? "" : adds.back();
}

}  // namespace

// ---- Adding marks -------------------------------------------------------------------------

TEST_F(ClipTest, AddingAMarkClipsItAgainstTheClipAndTheListedMarks) {
    struct Case {
        int32_t first, last;
        const char* passed;
    };
    // Clip of 100 frames with a mark (30, 60).
    const Case cases[] = {
        {10, 50, "MarkBook.AddMarkdown(10, 29)"},   // ends where the mark starts
        {40, 80, "MarkBook.AddMarkdown(61, 80)"},   // starts after the mark
        {10, 120, "MarkBook.AddMarkdown(10, 29)"},  // end clipped by the mark, not the clip
        {70, 150, "MarkBook.AddMarkdown(70, 99)"},  // end clipped to the last frame
        {30, 50, "MarkBook.AddMarkdown(30, 50)"},   // same start: passed as it is
        {40, 50, "MarkBook.AddMarkdown(61, 50)"},   // reversed: the book decides
    };
    // A new timeline for each case, so marks from earlier cases cannot clip this one. Against the
    // mark (30, 60), an end that runs into the mark becomes 29, a start inside the mark moves to
    // 61, and an end past the 100-frame clip becomes 99. A start equal to the mark's start is
    // passed on unchanged, and (40, 50) becomes the reversed (61, 50), which is sent to the book
    // as it is.
    for (const Case& c : cases) {
        auto fresh =
            NRTimelineObject::initWithFileInfo(QVariantMap{{NROrignMediaFilePathKey, kPath}});
        fresh->addMarkInfoWithStartFrameIndex(30, 60);
        fresh->addMarkInfoWithStartFrameIndex(c.first, c.last);
        EXPECT_EQ(addedRange(*engine.log), c.passed) << c.first << ", " << c.last;
    }

    // An empty list only clips to the clip's last frame.
    clip->addMarkInfoWithStartFrameIndex(-5, 400);
    EXPECT_EQ(addedRange(*engine.log), "MarkBook.AddMarkdown(-5, 99)");
}

TEST_F(ClipTest, OnlyTheFirstListedMarkCutsTheEnd) {
    clip->addMarkInfoWithStartFrameIndex(30, 60);
    clip->addMarkInfoWithStartFrameIndex(20, 25);  // listed second: the fake keeps adding order
    clip->addMarkInfoWithStartFrameIndex(10, 40);
    // The new mark's end is cut to 29 by the first listed mark (30, 60), not to 19 by (20, 25).
    EXPECT_EQ(addedRange(*engine.log), "MarkBook.AddMarkdown(10, 29)");
}

TEST_F(ClipTest, ANewMarkGetsTheToolsDefaultsAndTheListIsRebuiltBeforeChanged) {
    int countWhenChanged = -1;
    // The observer records the mark count at the moment the change is posted; a count of 1 shows
    // the list was rebuilt before "changed".
    const auto token = NotificationCenter::defaultCenter().addObserver(
        this, NRTimelineEditParamChangedNotification, nullptr,
        [&](const Notification&) { countWhenChanged = clip->markInfoCount(); });

    clip->addMarkInfoWithStartFrameIndex(10, 40);
    // The observer is removed here so that no later notification runs a lambda holding references
    // to this test's locals.
    NotificationCenter::defaultCenter().removeObserver(token);

    // After the add, the five default setters run between "will" and "changed": speed off at
    // 1000000/1000000 (that is, 1.0), replay off with 2 repeats, and reverse off while keeping
    // reverse audio.
    EXPECT_EQ(engine.log->calls(),
              (Lines{"will 1", "MarkBook.AddMarkdown(10, 40)", "Markdown.SetSpeedEnable(0)",
                     "Markdown.SetSpeed(1000000/1000000)", "Markdown.SetReplayEnable(0)",
                     "Markdown.SetReplayTimes(2)", "Markdown.SetReverse(0, 1)", "changed 0"}));
    EXPECT_EQ(countWhenChanged, 1);

    const auto mark = clip->markInfoAtIndex(0);
    ASSERT_TRUE(mark);
    // The wrapper points at the book's first engine mark.
    EXPECT_EQ(mark->pointerValue(), static_cast<IKestMarkdown*>(book->markdown(0)));
    EXPECT_EQ(mark->speedValue(), 1.0);
    EXPECT_FALSE(mark->enabledSpeed());
    EXPECT_FALSE(mark->enableReplay());
    EXPECT_EQ(mark->replayTimes(), 2);
    EXPECT_FALSE(mark->enabledReverse());
    EXPECT_TRUE(mark->keepReverseAudio());
    EXPECT_FALSE(mark->isFocus());
}

TEST_F(ClipTest, AMarkOrFreezeTheBookRefusesLeavesTheListsAsTheyWere) {
    clip->addMarkInfoWithStartFrameIndex(10, 20);
    clip->addFreezeWithFrameIndex(50, 3, 0);
    const auto mark = clip->markInfoAtIndex(0);
    const auto freeze = clip->freezeAtIndex(0);

    book->refuseMarkdowns = true;
    book->refuseFreezes = true;
    engine.log->clear();
    clip->addMarkInfoWithStartFrameIndex(30, 40);
    clip->addFreezeWithFrameIndex(60, 3, 0);
    // With the book refusing, no mark or freeze setters run, and the existing wrappers are the
    // same objects with the same counts, so neither list was rebuilt.
    EXPECT_EQ(engine.log->matching("Markdown."), Lines{});
    EXPECT_EQ(engine.log->matching("Freeze."), Lines{});
    EXPECT_EQ(clip->markInfoAtIndex(0), mark);  // same wrappers: no rebuild
    EXPECT_EQ(clip->freezeAtIndex(0), freeze);
    EXPECT_EQ(clip->markInfoCount(), 1);
    EXPECT_EQ(clip->freezeCount(), 1);
}

// ---- Mark values --------------------------------------------------------------------------

TEST_F(ClipTest, EdgeSettersKeepTwoFramesApartAndCacheWhatTheEngineKept) {
    clip->addMarkInfoWithStartFrameIndex(10, 50);
    const auto mark = clip->markInfoAtIndex(0);
    FakeKestMarkdown* engineMark = book->markdown(0);

    // With committing on, the start cannot come within two frames of the end: 49 against an end of
    // 50 becomes 48, and an end of 11 against a start of 10 becomes 12. Each commit is written
    // with SetRange.
    mark->setStartFrameIndex(49, true);
    EXPECT_EQ(mark->startFrameIndex(), 48);
    mark->setStartFrameIndex(10, true);
    mark->setEndFrameIndex(11, true);
    EXPECT_EQ(mark->endFrameIndex(), 12);
    EXPECT_EQ(engine.log->matching("Markdown.SetRange"),
              (Lines{"Markdown.SetRange(48, 50)", "Markdown.SetRange(10, 50)",
                     "Markdown.SetRange(10, 12)"}));

    // While dragging only the cached edge moves.
    engine.log->clear();
    // Without committing, only the cached start changes: the engine range stays at 10 and only the
    // change notice is logged.
    mark->setStartFrameIndex(5, false);
    EXPECT_EQ(mark->startFrameIndex(), 5);
    EXPECT_EQ(engineMark->range.first, 10);
    EXPECT_EQ(engine.log->calls(), Lines{"changed 0"});

    // The drop writes the clamped edge; the cache takes what the engine reports.
    engineMark->adjustRange = [](KestRange r) { return KestRange{r.first + 1, r.last}; };
    mark->setStartFrameIndex(7, true);
    EXPECT_EQ(engine.log->matching("Markdown.SetRange"), Lines{"Markdown.SetRange(7, 12)"});
    EXPECT_EQ(mark->startFrameIndex(), 8);
}

TEST_F(ClipTest, SpeedIsStoredInTenthsWithinTheMarksLimits) {
    struct Case {
        int32_t first, last;
        double speed;
        const char* stored;
        double readBack;
    };
    // The speed is stored as whole tenths with the fraction dropped (1.55 becomes 15/10, 2.97
    // becomes 29/10) and read back from that. The upper limit is 20 or the frame span, whichever
    // is smaller: span 5 caps 8.0 at 5. Values below 0.1, NaN, and marks with a zero or negative
    // span all end up at 1/10.
    const Case cases[] = {
        {10, 50, 1.55, "15/10", 1.5},
        {10, 50, 0.1, "1/10", 0.1},
        {10, 50, 0.3, "3/10", 0.3},
        {10, 50, 2.97, "29/10", 2.9},
        {10, 50, 20.0, "200/10", 20.0},
        {10, 50, 25.0, "200/10", 20.0},  // at most 20
        {10, 15, 8.0, "50/10", 5.0},     // at most the span
        // Never below 0.1: a stored 0 would stop the clip's time.
        {10, 50, 0.05, "1/10", 0.1},
        {10, 50, 0.0, "1/10", 0.1},
        {10, 50, -3.0, "1/10", 0.1},
        {10, 50, std::nan(""), "1/10", 0.1},
        {10, 10, 1.0, "1/10", 0.1},  // one-frame mark: span 0
        {20, 10, 1.0, "1/10", 0.1},  // reversed range: negative span
    };
    for (const Case& c : cases) {
        // Each mark is put straight into the book and wrapped without the clip; clearing the log
        // leaves only this case's SetSpeed call.
        const auto mark = std::make_shared<NRMarkInfoObject>(book->putMarkdown({c.first, c.last}));
        engine.log->clear();
        mark->setSpeedValue(c.speed);
        EXPECT_EQ(engine.log->matching("Markdown.SetSpeed("),
                  Lines{std::string("Markdown.SetSpeed(") + c.stored + ")"})
            << c.speed << " on " << c.first << ".." << c.last;
        EXPECT_FLOAT_EQ(mark->speedValue(), c.readBack) << c.speed;
    }
}

TEST_F(ClipTest, SpeedLimitsAndDragSpan) {
    const auto wide = std::make_shared<NRMarkInfoObject>(book->putMarkdown({10, 50}));
    const auto narrow = std::make_shared<NRMarkInfoObject>(book->putMarkdown({10, 15}));
    const auto single = std::make_shared<NRMarkInfoObject>(book->putMarkdown({10, 10}));
    // The 40-frame span is capped at 20, the 5-frame span allows 5, and a one-frame mark allows
    // only the minimum speed.
    EXPECT_EQ(wide->maxSpeedValue(), 20.0);
    EXPECT_EQ(narrow->maxSpeedValue(), 5.0);
    EXPECT_EQ(single->maxSpeedValue(), kMinSpeedValue);

    // In these cases the minimum drag span follows the whole part of the speed and never drops
    // below two frames: 2.9 gives 2, 3.7 gives 3, 20 gives 20.
    const std::pair<double, int32_t> spans[] = {{0.5, 2}, {1.0, 2}, {2.9, 2}, {3.7, 3}, {20, 20}};
    for (const auto& [speed, span] : spans) {
        wide->setSpeedValue(speed);
        EXPECT_EQ(wide->minFrameIndexsDuration(), span) << speed;
    }
}

TEST_F(ClipTest, ReverseSwitchesKeepTheOtherHalfOfThePair) {
    const auto mark = std::make_shared<NRMarkInfoObject>(book->putMarkdown({10, 50}));
    FakeKestMarkdown* engineMark = book->markdown(0);
    engineMark->reverse = false;
    engineMark->keepAudio = true;

    mark->setEnabledReverse(true);
    mark->setKeepReverseAudio(false);
    mark->setEnabledReverse(false);
    // Each reverse setter writes both values, taking the other one from the current state.
    // Enabling reverse keeps audio at 1, turning audio off keeps reverse at 1, and disabling
    // reverse keeps audio at 0.
    EXPECT_EQ(engine.log->matching("Markdown.SetReverse"),
              (Lines{"Markdown.SetReverse(1, 1)", "Markdown.SetReverse(1, 0)",
                     "Markdown.SetReverse(0, 0)"}));

    // The replay and speed switches read back what was set.
    mark->setEnableReplay(true);
    mark->setReplayTimes(4);
    mark->setEnabledSpeed(true);
    EXPECT_TRUE(mark->enableReplay());
    EXPECT_EQ(mark->replayTimes(), 4);
    EXPECT_TRUE(mark->enabledSpeed());
}

// ---- Freezes ------------------------------------------------------------------------------

TEST_F(ClipTest, AddsAFreezeWithLengthThenTypeAndSetsOnlyChangedLengths) {
    clip->addFreezeWithFrameIndex(40, 12, 2);
    // A freeze is added at its position, then its length and its type are set, all between the
    // will and changed notices.
    EXPECT_EQ(engine.log->calls(),
              (Lines{"will 1", "MarkBook.AddFreeze(40)", "Freeze.SetLength(12)",
                     "Freeze.SetType(2)", "changed 0"}));
    const auto freeze = clip->freezeAtIndex(0);
    ASSERT_TRUE(freeze);
    EXPECT_EQ(freeze->freezePosition(), 40);
    EXPECT_EQ(freeze->freezeLength(), 12);
    EXPECT_EQ(freeze->type(), 2);

    engine.log->clear();
    // Setting the length it already has makes no engine call.
    freeze->setFreezeLength(12);
    EXPECT_TRUE(engine.log->calls().empty());

    // A length beyond the engine's 32-bit count is saturated, not wrapped to a short one.
    freeze->setFreezeLength(int64_t{1} << 32 | 5);
    // 2^32 + 5 clamps to INT32_MAX; wrapping it to 32 bits would give a length of 5.
    EXPECT_EQ(engine.log->matching("Freeze.SetLength"), Lines{"Freeze.SetLength(2147483647)"});
}

// ---- Lists, lookups and focus -------------------------------------------------------------

TEST_F(ClipTest, LooksUpMarksAndFreezesByIndexAndFrame) {
    clip->addMarkInfoWithStartFrameIndex(10, 20);
    clip->addMarkInfoWithStartFrameIndex(40, 60);
    clip->addFreezeWithFrameIndex(30, 5, 0);
    clip->addFreezeWithFrameIndex(70, 5, 0);

    // Indexes below zero or at the count return null.
    EXPECT_EQ(clip->markInfoAtIndex(-1), nullptr);
    EXPECT_EQ(clip->markInfoAtIndex(clip->markInfoCount()), nullptr);
    EXPECT_EQ(clip->freezeAtIndex(clip->freezeCount()), nullptr);
    const auto second = clip->markInfoAtIndex(1);
    EXPECT_EQ(clip->markInfoFromFrameIndex(40), second);
    EXPECT_EQ(clip->markInfoFromFrameIndex(60), second);  // the last frame belongs to the mark
    EXPECT_EQ(clip->markInfoFromFrameIndex(61), nullptr);
    // A freeze is found only at its position frame: 71 falls inside its five-frame length but
    // still returns null.
    EXPECT_EQ(clip->freezeFromFrameIndex(70), clip->freezeAtIndex(1));
    EXPECT_EQ(clip->freezeFromFrameIndex(71), nullptr);

    // Focus by frame leaves out a mark's last frame.
    clip->updateFocusObjectByFrameIndex(60);
    EXPECT_EQ(clip->focusMarkInfo(), nullptr);
    clip->updateFocusObjectByFrameIndex(40);
    EXPECT_EQ(clip->focusMarkInfo(), second);
    clip->updateFocusObjectByFrameIndex(30);
    EXPECT_EQ(clip->focusMarkInfo(), nullptr);
    EXPECT_EQ(clip->focusFreeze(), clip->freezeAtIndex(0));

    // Focusing one wrapper unfocuses the rest of its list.
    clip->setFocusMarkInfoObject(clip->markInfoAtIndex(0));
    clip->setFocusMarkInfoObject(second);
    EXPECT_FALSE(clip->markInfoAtIndex(0)->isFocus());
    EXPECT_EQ(clip->focusMarkInfo(), second);
    clip->setFocusFreezeObject(clip->freezeAtIndex(1));
    EXPECT_EQ(clip->focusFreeze(), clip->freezeAtIndex(1));
    EXPECT_FALSE(clip->freezeAtIndex(0)->isFocus());
}

TEST_F(ClipTest, RemovingRebuildsTheListWithNewWrappers) {
    clip->addMarkInfoWithStartFrameIndex(10, 20);
    clip->addMarkInfoWithStartFrameIndex(40, 60);
    clip->addFreezeWithFrameIndex(30, 5, 0);
    const auto first = clip->markInfoAtIndex(0);
    const auto second = clip->markInfoAtIndex(1);
    second->setIsFocus(true);

    // Removing rebuilds the list, so the remaining mark gets a new wrapper on the same engine
    // mark, and the focus set on the old wrapper is not carried over.
    clip->removeMarkInfo(first);
    ASSERT_EQ(clip->markInfoCount(), 1);
    EXPECT_NE(clip->markInfoAtIndex(0), second);  // a new wrapper ...
    EXPECT_EQ(clip->markInfoAtIndex(0)->pointerValue(), second->pointerValue());  // ... same mark
    EXPECT_FALSE(clip->markInfoAtIndex(0)->isFocus());

    clip->removeFreezeObject(clip->freezeAtIndex(0));
    EXPECT_EQ(clip->freezeCount(), 0);
    // Both removals are logged against index 0 of their own list.
    EXPECT_EQ(engine.log->matching("MarkBook.Remove"),
              (Lines{"MarkBook.RemoveMarkdown(#0)", "MarkBook.RemoveFreeze(#0)"}));

    // An index the book answers nothing for is skipped.
    clip->addMarkInfoWithStartFrameIndex(70, 80);
    // The book now holds three marks, but index 0 answers null, so the rebuilt list has 2 entries.
    book->nullMarkdownIndexes = {0};
    clip->addMarkInfoWithStartFrameIndex(85, 90);
    EXPECT_EQ(clip->markInfoCount(), 2);
}

TEST(NRMarkFreezeWrappers, AWrapperKeepsItsEngineObjectAliveAfterTheBookWentAway) {
    // The book owns its marks and freezes and drops them with its timeline, which the clip now
    // gives back when it goes; a wrapper kept elsewhere must still reach a live object.
    auto book = KestComPtr<FakeKestMarkBook>::adopt(new FakeKestMarkBook(nullptr));
    book->putMarkdown({10, 40});
    book->putFreeze(50, 4, 1);
    auto mark = std::make_shared<NRMarkInfoObject>(book->markdown(0));
    auto freeze = std::make_shared<NRFreezeObject>(book->freeze(0));
    const auto markLife = book->markdown(0)->lifetime();
    const auto freezeLife = book->freeze(0)->lifetime();

    book.reset();
    // After the book is released, both engine objects are still alive and the wrappers can still
    // read their values, because each wrapper holds its own reference.
    EXPECT_FALSE(markLife->destroyed);
    EXPECT_FALSE(freezeLife->destroyed);
    EXPECT_EQ(mark->startFrameIndex(), 10);
    EXPECT_EQ(mark->endFrameIndex(), 40);
    EXPECT_EQ(freeze->freezeLength(), 4);
    EXPECT_EQ(mark->markDownPointer().get(), mark->pointerValue());

    // Releasing the wrappers gives back the last references, and both engine objects are
    // destroyed.
    mark.reset();
    freeze.reset();
    EXPECT_TRUE(markLife->destroyed);
    EXPECT_TRUE(freezeLife->destroyed);
}
