/*
 * Drives the mark book facet over generated MJPEG clips, checking marks (markdowns), freezes and
 * the render timing worked out from both. A Book keeps the timeline state beside the facet made
 * from it, so tests also read the state's snapshots and effects. Marks and freezes come back as
 * plain pointers that remain callable after removal, answering E_UNEXPECTED. The last test goes
 * through a real timeline and checks which facets it answers.
 */
#include "Kest/Edit/KestMarkBook.h"

#include <gtest/gtest.h>

#include "Kest/Edit/KestRenderSource.h"
#include "Kest/Factory/KestTimeline.h"
#include "Kest/Factory/KestTimelineFacets.h"
#include "Kest/Media/KestMediaProbe.h"
#include "Kest/Runtime/IKestCubeLUT.h"
#include "Kest/Runtime/IKestLightRoomProcessor.h"
#include "Kest/Runtime/IKestRepair.h"
#include "support/FrameCodedClip.h"

using namespace kest;

namespace {

// A timeline state over a generated clip of `frames` frames (every frame a keyframe).
std::shared_ptr<KestTimelineState> stateOf(int frames) {
    FrameCodedClip::Options o;
    o.codec = FrameCodedClip::Codec::Mjpeg;
    o.container = FrameCodedClip::Container::Avi;
    o.frames = frames;
    o.width = 64;
    o.height = 48;
    o.gop = 1;
    o.bFrames = 0;
    auto probe = KestMediaProbe::open(FrameCodedClip::make(o));
    EXPECT_TRUE(probe);
    EXPECT_EQ(probe ? probe->frameCount() : 0, frames);
    return probe ? std::make_shared<KestTimelineState>(probe) : nullptr;
}

struct Book {
    std::shared_ptr<KestTimelineState> state;
    KestComPtr<IKestMarkBook> book;
    explicit Book(int32_t frames) : state(stateOf(frames)) {
        if (state)
            book = KestComPtr<IKestMarkBook>::adopt(
                static_cast<IKestMarkBook*>(makeMarkBookFacet(state)));
    }
    // Adds first..last, checks the result against `want` and returns the out-pointer as the call
    // left it.
    IKestMarkdown* add(int32_t first, int32_t last, HRESULT want = S_OK) {
        KestRange r{first, last};
        IKestMarkdown* m = reinterpret_cast<IKestMarkdown*>(1);
        EXPECT_EQ(book->AddMarkdown(r, &m), want) << first << ".." << last;
        return m;
    }
};

KestRange rangeOf(IKestMarkdown* m) {
    KestRange r{-9, -9};
    EXPECT_EQ(m->GetRange(&r), S_OK);
    return r;
}

}  // namespace

TEST(KestMarkBook, AddMarkdownClipsToTheClipAndRefusesOverlaps) {
    Book b(100);
    struct Case {
        KestRange in;
        HRESULT result;
        KestRange written;  // the range written back
    };
    // The cases run in order on one book over frames 0 to 99, so later ones meet ranges added
    // earlier. 120..150 has its end clipped to 99 and is then reversed, so it fails yet writes
    // 120..99 back. 61..50 is refused as given. 30..50 meets 30..60, while 10..29 only touches it
    // and is taken.
    const Case cases[] = {
        {{30, 60}, S_OK, {30, 60}},
        {{90, 150}, S_OK, {90, 99}},            // end clipped
        {{-10, 5}, S_OK, {0, 5}},               // start clipped
        {{120, 150}, E_INVALIDARG, {120, 99}},  // wholly outside: reversed after clipping
        {{61, 50}, E_INVALIDARG, {61, 50}},
        {{30, 50}, E_INVALIDARG, {30, 50}},  // overlaps (30, 60)
        {{10, 29}, S_OK, {10, 29}},
    };
    for (const Case& c : cases) {
        KestRange r = c.in;
        // Starting non-null lets the check below show that a failed add writes nullptr back.
        IKestMarkdown* m = reinterpret_cast<IKestMarkdown*>(1);
        EXPECT_EQ(b.book->AddMarkdown(r, &m), c.result) << c.in.first << ".." << c.in.last;
        EXPECT_EQ(r.first, c.written.first);
        EXPECT_EQ(r.last, c.written.last);
        EXPECT_EQ(m != nullptr, c.result == S_OK);
    }
    KestRange r{0, 1};
    // A null out-pointer is refused without adding anything: the count below still holds only the
    // four ranges accepted above.
    EXPECT_EQ(b.book->AddMarkdown(r, nullptr), E_POINTER);

    // Listed by first frame; out-of-range indexes give nothing.
    ASSERT_EQ(b.book->GetMarkdownCount(), 4);
    std::vector<int32_t> firsts;
    for (int i = 0; i < 4; ++i)
        firsts.push_back(rangeOf(b.book->GetMarkdown(i)).first);
    // Added as 30, 90, 0, 10, they come back ordered 0, 10, 30, 90.
    EXPECT_EQ(firsts, (std::vector<int32_t>{0, 10, 30, 90}));
    EXPECT_EQ(b.book->GetMarkdown(-1), nullptr);
    EXPECT_EQ(b.book->GetMarkdown(4), nullptr);
}

TEST(KestMarkBook, NewMarkDefaultsAndValueChecks) {
    Book b(100);
    IKestMarkdown* m = b.add(10, 50);
    bool on = true, keep = false;
    KestRational speed;
    int32_t times = 0;
    EXPECT_EQ(m->GetSpeedEnable(&on), S_OK);
    EXPECT_FALSE(on);
    EXPECT_EQ(m->GetSpeed(&speed), S_OK);
    EXPECT_EQ(speed, (KestRational{1, 1}));
    EXPECT_EQ(m->GetReplayEnable(&on), S_OK);
    EXPECT_FALSE(on);
    EXPECT_EQ(m->GetReplayTimes(&times), S_OK);
    EXPECT_EQ(times, 2);
    EXPECT_EQ(m->GetReverse(&on, &keep), S_OK);
    EXPECT_FALSE(on);
    EXPECT_TRUE(keep);

    // 1.5 is taken. A zero numerator, a zero denominator or a negative speed is refused and leaves
    // the speed at 15/10.
    EXPECT_EQ(m->SetSpeed({15, 10}), S_OK);
    EXPECT_EQ(m->SetSpeed({0, 10}), E_INVALIDARG);
    EXPECT_EQ(m->SetSpeed({5, 0}), E_INVALIDARG);
    EXPECT_EQ(m->SetSpeed({-5, 10}), E_INVALIDARG);
    m->GetSpeed(&speed);
    EXPECT_EQ(speed, (KestRational{15, 10}));
    EXPECT_EQ(m->SetReplayTimes(0), E_INVALIDARG);
    EXPECT_EQ(m->GetSpeed(nullptr), E_POINTER);
    EXPECT_EQ(m->GetReverse(&on, nullptr), E_POINTER);

    // Speed 1.5 over 41 frames only counts while the speed switch is on.
    EXPECT_EQ(b.book->GetRenderDuration(), 100);
    m->SetSpeedEnable(true);
    // The 59 frames outside 10..50 play as they are; the 41 inside become 28.
    EXPECT_EQ(b.book->GetRenderDuration(), 59 + 28);  // ceil(41 / 1.5)
}

TEST(KestMarkBook, SetRangeClipsBetweenNeighbours) {
    Book b(100);
    b.add(10, 20);
    IKestMarkdown* m = b.add(40, 50);
    b.add(70, 80);
    // Neighbours 10..20 and 70..80 bound the range, so 5..90 shrinks to 21..69. Unlike
    // AddMarkdown, a reversed range is taken, here as frame 60 alone.
    EXPECT_EQ(m->SetRange({5, 90}), S_OK);
    EXPECT_EQ(rangeOf(m).first, 21);
    EXPECT_EQ(rangeOf(m).last, 69);
    EXPECT_EQ(m->SetRange({60, 55}), S_OK);  // reversed: one frame
    EXPECT_EQ(rangeOf(m).first, 60);
    EXPECT_EQ(rangeOf(m).last, 60);
}

TEST(KestMarkBook, RemovedMarkIsDetachedButStaysValid) {
    Book b(100);
    IKestMarkdown* first = b.add(10, 20);
    IKestMarkdown* second = b.add(40, 50);
    second->SetSpeedEnable(true);
    second->SetSpeed({1, 2});
    // 40..50 is 11 frames at half speed, 22 rendered: 100 - 11 + 22 = 111.
    EXPECT_EQ(b.book->GetRenderDuration(), 111);
    EXPECT_EQ(b.book->RemoveMarkdown(second), S_OK);
    // A second removal of the same mark, or a removal of nullptr, is refused.
    EXPECT_EQ(b.book->RemoveMarkdown(second), E_INVALIDARG);
    EXPECT_EQ(b.book->RemoveMarkdown(nullptr), E_INVALIDARG);
    EXPECT_EQ(b.book->GetMarkdownCount(), 1);
    EXPECT_EQ(b.book->GetMarkdown(0), first);
    EXPECT_EQ(b.book->GetRenderDuration(), 100);  // it no longer shapes the timing
    // The borrowed pointer is still a live object (the tool may still hold it).
    KestRange r;
    EXPECT_EQ(second->GetRange(&r), E_UNEXPECTED);
    EXPECT_EQ(second->SetSpeedEnable(true), E_UNEXPECTED);
    EXPECT_EQ(b.book->GetRenderDuration(), 100);
    b.add(40, 50);  // the frames are free again

    IKestFreeze* f = nullptr;
    b.book->AddFreeze(5, &f);
    EXPECT_EQ(b.book->RemoveFreeze(f), S_OK);
    int32_t len = 0;
    EXPECT_EQ(f->GetLength(&len), E_UNEXPECTED);
    EXPECT_EQ(f->SetLength(3), E_UNEXPECTED);
}

TEST(KestMarkBook, FreezesAndTheirValues) {
    Book b(100);
    IKestFreeze* f = nullptr;
    EXPECT_EQ(b.book->AddFreeze(40, &f), S_OK);
    ASSERT_TRUE(f);
    int32_t v = -1;
    f->GetLength(&v);
    // A new freeze is one frame long, type 0, at the frame asked, and adds its length to the
    // duration: 100 + 1.
    EXPECT_EQ(v, 1);
    f->GetType(&v);
    EXPECT_EQ(v, 0);
    f->GetPosition(&v);
    EXPECT_EQ(v, 40);
    EXPECT_EQ(b.book->GetRenderDuration(), 101);

    IKestFreeze* none = reinterpret_cast<IKestFreeze*>(1);
    // A second freeze at 40 is refused and the out-pointer set to nullptr; positions outside 0..99
    // are refused as well.
    EXPECT_EQ(b.book->AddFreeze(40, &none), E_INVALIDARG);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(b.book->AddFreeze(100, &none), E_INVALIDARG);
    EXPECT_EQ(b.book->AddFreeze(-1, &none), E_INVALIDARG);

    EXPECT_EQ(f->SetLength(0), E_INVALIDARG);
    EXPECT_EQ(f->SetType(3), E_INVALIDARG);
    EXPECT_EQ(f->SetLength(30), S_OK);
    EXPECT_EQ(f->SetType(kKestFreezeType_LastPlay), S_OK);
    // Length 30 gives 100 + 30.
    EXPECT_EQ(b.book->GetRenderDuration(), 130);
    IKestFreeze* early = nullptr;
    b.book->AddFreeze(5, &early);
    // This holds even though `early` was added after f.
    EXPECT_EQ(b.book->GetFreeze(0), early);  // listed by position
    EXPECT_EQ(b.book->GetFreeze(1), f);
    EXPECT_EQ(b.book->RemoveFreeze(f), S_OK);
    EXPECT_EQ(b.book->GetFreezeCount(), 1);
    // Only the one-frame freeze at 5 remains: 100 + 1.
    EXPECT_EQ(b.book->GetRenderDuration(), 101);
}

TEST(KestMarkBook, PositionsWardsSnapshotsAndRenderMode) {
    Book b(100);
    IKestMarkdown* m = b.add(10, 19);
    m->SetSpeedEnable(true);
    m->SetSpeed({1, 2});  // 20 rendered frames
    IKestFreeze* f = nullptr;
    b.book->AddFreeze(50, &f);
    f->SetLength(5);

    // Taken while the freeze exists: 100 + 10 + 5 = 115 frames.
    const KestTimeMap before = b.state->timeMapSnapshot();
    // Frame 15 is five frames into the half-speed mark, so 10 frames before it plus 10 rendered
    // give 20. Frame 60 lies past the mark's extra 10 and the freeze's 5, giving 75. Frame 100
    // lies outside the clip.
    EXPECT_EQ(b.book->GetRenderPosition(15), 10 + 10);
    EXPECT_EQ(b.book->GetRenderPosition(60), 60 + 10 + 5);
    EXPECT_EQ(b.book->GetRenderPosition(100), -1);
    EXPECT_EQ(before.renderDuration(), b.book->GetRenderDuration());

    struct Ward {
        int32_t frame;
        bool forward;
        int32_t want;
    };
    // The boundaries are the mark's ends, 10 and 19, and the freeze at 50, each sought strictly
    // beyond the frame in the given direction. Where none is left, as from 50 forward or from 10
    // backward, the frame itself comes back.
    for (Ward w : {Ward{0, true, 10}, Ward{10, true, 19}, Ward{19, true, 50}, Ward{50, true, 50},
                   Ward{99, false, 50}, Ward{15, false, 10}, Ward{10, false, 10}})
        EXPECT_EQ(b.book->GetWardPosition(w.frame, w.forward), w.want)
            << w.frame << (w.forward ? " forward" : " backward");

    b.book->RemoveFreeze(f);
    EXPECT_EQ(before.renderDuration(), 115);  // a snapshot never changes
    EXPECT_EQ(b.state->timeMapSnapshot().renderDuration(), 110);

    // While marks are not rendered (the player paused) the picture shows source frames; the
    // rendered duration does not change.
    b.state->setMarkdownsEnabled(false);
    // Frame 15 lies inside the half-speed mark, yet with marks off it shows source frame 15.
    EXPECT_EQ(b.state->timeMapSnapshot().locateDisplayed(15).sourceFrame, 15);
    EXPECT_EQ(b.book->GetRenderDuration(), 110);

    // Mode 1 is stored in the state's effects; 2 is refused and leaves 1 there.
    EXPECT_EQ(b.book->SetRenderMode(1), S_OK);
    EXPECT_EQ(b.state->effects().renderMode, 1);
    EXPECT_EQ(b.book->SetRenderMode(2), E_INVALIDARG);
    EXPECT_EQ(b.state->effects().renderMode, 1);
}

// Through a real timeline: one book per timeline, sharing the timeline's state with its render
// sources; the light room and its LUT stage answer for each other.
TEST(KestMarkBook, TimelineAnswersItsEditFacets) {
    FrameCodedClip::Options o;
    o.codec = FrameCodedClip::Codec::Mjpeg;
    o.container = FrameCodedClip::Container::Avi;
    o.frames = 30;
    o.width = 64;
    o.height = 48;
    o.gop = 1;
    o.bFrames = 0;
    KestComPtr<IUnknown> timeline;
    ASSERT_EQ(KestTimeline::create(FrameCodedClip::make(o), timeline.put()), S_OK);
    auto book = timeline.queryInterface<IKestMarkBook>();
    ASSERT_TRUE(book);
    // A second query gives the same book object, not a new one.
    EXPECT_EQ(timeline.queryInterface<IKestMarkBook>().get(), book.get());
    KestRange r{5, 9};
    IKestMarkdown* mark = nullptr;
    ASSERT_EQ(book->AddMarkdown(r, &mark), S_OK);
    mark->SetReplayEnable(true);
    // The 5-frame mark 5..9, replayed its default 2 times, adds one more pass: 30 + 5 = 35.
    EXPECT_EQ(timelineStateOf(timeline.get())->timeMapSnapshot().renderDuration(), 35);

    auto lut = timeline.queryInterface<IKestCubeLUT>();
    auto light = timeline.queryInterface<IKestLightRoomProcessor>();
    ASSERT_TRUE(lut);
    ASSERT_TRUE(light);
    // Asking the light room for the LUT facet gives the timeline's own LUT object.
    EXPECT_EQ(light.queryInterface<IKestCubeLUT>().get(), lut.get());
    EXPECT_TRUE(timeline.queryInterface<IKestRepair>());
}
