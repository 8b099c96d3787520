/*
 * Checks KestTimeMap, which maps rendered frames to source frames under marks (speed, replays,
 * reverse) and freezes, mostly against bruteForce, an independent model. bruteForce rebuilds the
 * whole rendered sequence frame by frame and records where each source frame first appears.
 * expectMatchesModel then compares every rendered position and first-render frame of a configured
 * map with that sequence. The other tests check rendered lengths with worked numbers, refused or
 * clipped marks and freezes, the markdowns switch, and audio pieces that follow the video map.
 */
#include "Kest/Edit/KestTimeMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace kest;

namespace {

// An independent model: walks every source frame and every play frame by frame, inserting holds
// when a play first shows or skips past their frame.
struct Model {
    // One entry per rendered frame, so the index is the rendered frame number and the size is the
    // render duration.
    std::vector<KestRenderPosition> frames;
    std::map<int64_t, int64_t> firstRender;  // source frame -> first rendered frame (rules)
};

// Outside marks each source frame renders once, followed by its holds; a frame that starts a mark
// hands the whole mark's range to the play loop, which then jumps past it.
Model bruteForce(int64_t D, const std::vector<KestMarkValues>& marks,
                 const std::vector<KestFreezeValues>& freezes) {
    Model out;
    auto& v = out.frames;
    // Only used outside marks, where a freeze holds once whatever its type, as
    // FreezeRefusalsAndRemoval expects for type 7.
    auto freezeAt = [&](int64_t q) -> const KestFreezeValues* {
        for (const auto& f : freezes)
            if (f.position == q)
                return &f;
        return nullptr;
    };
    auto push = [&](int64_t src, int mark, int play, bool back, bool hold) {
        KestRenderPosition p;
        p.sourceFrame = src;
        p.markIndex = mark;
        p.play = play;
        p.backward = back;
        p.isFreeze = hold;
        v.push_back(p);
    };
    for (int64_t f = 0; f < D;) {
        // If several marks started at f, the last would win; the map refuses a second mark with
        // the same start, so at most one matches.
        int mi = -1;
        for (size_t i = 0; i < marks.size(); ++i)
            if (marks[i].first == f)
                mi = static_cast<int>(i);
        // The plain frame is pushed before its holds, so firstRender points at the picture itself;
        // a length of zero or less pushes no hold.
        if (mi < 0) {
            out.firstRender[f] = static_cast<int64_t>(v.size());
            push(f, -1, 0, false, false);
            if (auto* fr = freezeAt(f)) {
                for (int i = 0; i < fr->length; ++i)
                    push(f, -1, 0, false, true);
            }
            ++f;
            continue;
        }
        const KestMarkValues& m = marks[mi];
        // The speed comes from the map's own effectiveSpeed, so speed clamping is not modelled
        // here; RenderDurationOfOneMark checks it with fixed numbers.
        KestRational s = KestTimeMap::effectiveSpeed(m);
        const int64_t L = m.last - m.first + 1;
        const int plays = m.replayEnabled ? std::clamp(m.replayCount, 2, 10) : 1;
        // Bounds of the first play's rendered frames, holds included; only they decide firstRender
        // for frames inside the mark.
        size_t play0Start = v.size(), play0End = 0;
        for (int j = 0; j < plays; ++j) {
            // Only odd plays run backward, and only when both replay and reverse are on, so
            // reverse without replay changes nothing.
            const bool back = m.replayEnabled && m.reverse && j % 2 == 1;
            // Steps from the play's starting frame in its own direction, so sorting and the skip
            // test below work the same for backward plays.
            auto dist = [&](int64_t q) { return back ? m.last - q : q - m.first; };
            std::vector<const KestFreezeValues*> pending;
            for (const auto& fr : freezes) {
                // A type outside 0..2 counts as type 0 (first play only); with a single play,
                // types 0 and 1 both apply to it.
                int t = (fr.type >= 0 && fr.type <= 2) ? fr.type : 0;
                bool applies = t == 2 || (t == 0 && j == 0) || (t == 1 && j == plays - 1);
                if (fr.position >= m.first && fr.position <= m.last && fr.length > 0 && applies)
                    pending.push_back(&fr);
            }
            // Freezes are taken in the order the play reaches them, which reverses on a backward
            // play.
            std::sort(pending.begin(), pending.end(),
                      [&](auto* a, auto* b) { return dist(a->position) < dist(b->position); });
            auto hold = [&](const KestFreezeValues* fr) {
                for (int i = 0; i < fr->length; ++i)
                    push(fr->position, mi, j, back, true);
            };
            // k counts rendered frames; the play lasts ceil(L * den / num) frames. For 20 frames
            // at 29/10, k * 29 < 200 gives k = 0..6, seven frames at steps 0, 2, 5, 8, 11, 14, 17.
            for (int64_t k = 0; k * s.num < L * s.den; ++k) {
                int64_t step = k * s.num / s.den;
                int64_t cur = back ? m.last - step : m.first + step;
                // A freeze on a frame the speed skips holds before the next shown frame, with its
                // own source frame; at 29/10 a freeze on first + 1 holds just before first + 2.
                while (!pending.empty() && dist(pending.front()->position) < dist(cur)) {
                    hold(pending.front());
                    pending.erase(pending.begin());
                }
                push(cur, mi, j, back, false);
                // A freeze on a shown frame holds right after its first showing; at half speed
                // that is between the frame and its repeat, and erasing it keeps the repeat from
                // holding again.
                if (!pending.empty() && pending.front()->position == cur) {
                    hold(pending.front());
                    pending.erase(pending.begin());
                }
            }
            // Freezes past the last frame shown, e.g. anywhere after the first frame of a 20-frame
            // mark at speed 20, hold at the end of the play.
            for (auto* fr : pending)
                hold(fr);
            if (j == 0)
                play0End = v.size();
        }
        // Each frame of the mark maps to the first rendered frame of play 0 showing it or a later
        // frame, so skipped frames map to the next shown one; play 0 is never backward, so source
        // frames do not go down through it. A frame past everything shown maps to the end of play
        // 0.
        for (int64_t g = m.first; g <= m.last; ++g) {
            int64_t r = static_cast<int64_t>(play0End);
            for (size_t i = play0Start; i < play0End; ++i)
                if (v[i].sourceFrame >= g) {
                    r = static_cast<int64_t>(i);
                    break;
                }
            out.firstRender[g] = r;
        }
        f = m.last + 1;
    }
    return out;
}

// ASSERT_EQ inside this void helper returns only from the helper, so one failing configuration
// stops its own comparison and the caller's loop goes on with the rest.
void expectMatchesModel(const KestTimeMap& map, const std::vector<KestMarkValues>& marks,
                        const std::vector<KestFreezeValues>& freezes, const std::string& what) {
    Model model = bruteForce(map.sourceDuration(), marks, freezes);
    ASSERT_EQ(map.renderDuration(), static_cast<int64_t>(model.frames.size())) << what;
    for (int64_t r = 0; r < map.renderDuration(); ++r)
        ASSERT_EQ(map.locate(r), model.frames[r]) << what << " rendered frame " << r;
    for (auto [f, r] : model.firstRender)
        ASSERT_EQ(map.firstRenderFrame(f), r) << what << " source frame " << f;
    // One frame before the start and one past the end must both be invalid.
    EXPECT_FALSE(map.locate(-1).valid());
    EXPECT_FALSE(map.locate(map.renderDuration()).valid());
}

// EXPECT rather than ASSERT: a refused mark is recorded as a failure and the test goes on with id
// 0.
KestTimeMap::Id addMark(KestTimeMap& map, int32_t a, int32_t b) {
    auto id = map.addMark(a, b);
    EXPECT_TRUE(id.has_value()) << a << ".." << b;
    return id.value_or(0);
}

}  // namespace

TEST(KestTimeMap, NoMarksIsIdentity) {
    KestTimeMap map(25);
    EXPECT_EQ(map.renderDuration(), 25);
    for (int64_t r = 0; r < 25; ++r) {
        EXPECT_EQ(map.locate(r).sourceFrame, r);
        EXPECT_EQ(map.firstRenderFrame(r), r);
    }
    // Source frames outside the clip have no rendered frame and answer -1.
    EXPECT_EQ(map.firstRenderFrame(25), -1);
    EXPECT_EQ(map.firstRenderFrame(-1), -1);
    KestTimeMap empty(0);
    EXPECT_EQ(empty.renderDuration(), 0);
    EXPECT_FALSE(empty.locate(0).valid());
}

// Every speed, replay count, reverse switch and freeze type against the model, with freezes on
// the first and last frame of a mark, inside it, and outside marks (including the clip's last
// frame).
TEST(KestTimeMap, MatchesBruteForceModel) {
    // Mark b takes the speed two places later in the list, so the two marks never share a speed (a
    // at 1/10 runs with b at 1/1).
    const std::vector<KestRational> speeds = {{1, 10}, {1, 2}, {1, 1}, {29, 10}, {20, 1}};
    for (size_t si = 0; si < speeds.size(); ++si)
        for (int replays = 1; replays <= 10; ++replays)
            for (bool reverse : {false, true})
                for (int type : {0, 1, 2}) {
                    KestTimeMap map(60);
                    auto a = addMark(map, 10, 29);
                    auto b = addMark(map, 40, 44);
                    for (auto [id, speed] :
                         {std::pair{a, speeds[si]}, {b, speeds[(si + 2) % speeds.size()]}}) {
                        map.setMarkSpeedEnabled(id, true);
                        map.setMarkSpeed(id, speed);
                        // For replays = 1 replay is off and the count stays at a valid 2, so the
                        // stored count can never be the cause of a single play.
                        map.setMarkReplay(id, replays > 1);
                        map.setMarkReplayCount(id, std::max(replays, 2));
                        map.setMarkReverse(id, reverse, true);
                    }
                    for (auto [q, len] : std::vector<std::pair<int, int>>{{5, 3},
                                                                          {10, 2},
                                                                          {17, 4},
                                                                          {18, 1},
                                                                          {29, 2},
                                                                          {35, 2},
                                                                          {42, 3},
                                                                          {59, 1}}) {
                        auto id = map.addFreeze(q);
                        ASSERT_TRUE(id);
                        map.setFreezeLength(*id, len);
                        map.setFreezeType(*id, type);
                    }
                    // The model reads the marks and freezes back from the map, so it sees the
                    // values as the map stored them.
                    std::vector<KestMarkValues> marks = {*map.mark(a), *map.mark(b)};
                    std::vector<KestFreezeValues> freezes;
                    for (int i = 0; i < map.freezeCount(); ++i)
                        freezes.push_back(*map.freeze(*map.freezeIdAt(i)));
                    expectMatchesModel(map, marks, freezes,
                                       "speed " + std::to_string(speeds[si].num) + "/" +
                                           std::to_string(speeds[si].den) + " replays " +
                                           std::to_string(replays) + " reverse " +
                                           std::to_string(reverse) + " type " +
                                           std::to_string(type));
                }
}

// Each expected value is the 80 frames outside the mark plus the mark's frames times its plays;
// 29/10 with 10 plays gives 80 + 7 * 10.
TEST(KestTimeMap, RenderDurationOfOneMark) {
    struct Case {
        KestRational speed;
        bool replay;
        int count;
        int64_t expected;  // clip of 100 frames, mark [10, 29] (20 frames)
    };
    const Case cases[] = {
        {{1, 1}, false, 2, 100},       {{1, 2}, false, 2, 120},  // 40 rendered frames for 20
        {{1, 10}, false, 2, 80 + 200},                           // slowest
        {{0, 1}, false, 2, 80 + 200},                            // 0 counts as 0.1
        {{-3, 1}, false, 2, 80 + 200},                           // negative counts as 0.1
        {{5, 0}, false, 2, 80 + 200},                            // zero denominator counts as 0.1
        {{29, 10}, false, 2, 80 + 7},                            // ceil(20 / 2.9)
        {{20, 1}, false, 2, 80 + 1},                             // ceil(20 / 20)
        {{25, 1}, false, 2, 80 + 1},                             // above 20 counts as 20
        {{1, 1}, true, 3, 80 + 60},                              //
        {{1, 1}, true, 1, 80 + 40},                              // replay count limited to 2
        {{1, 1}, true, 99, 80 + 200},                            // and to 10
        {{29, 10}, true, 10, 80 + 70},                           //
    };
    for (const Case& c : cases) {
        KestTimeMap map(100);
        auto id = addMark(map, 10, 29);
        map.setMarkSpeedEnabled(id, true);
        map.setMarkSpeed(id, c.speed);
        map.setMarkReplay(id, c.replay);
        map.setMarkReplayCount(id, c.count);
        EXPECT_EQ(map.renderDuration(), c.expected)
            << c.speed.num << "/" << c.speed.den << " x" << c.count;
    }
    // Speed switch off: the stored speed does not count.
    KestTimeMap map(100);
    auto id = addMark(map, 10, 29);
    // The speed is stored but its switch stays off.
    map.setMarkSpeed(id, {1, 10});
    EXPECT_EQ(map.renderDuration(), 100);
    // Reverse without replay changes nothing.
    map.setMarkReverse(id, true, true);
    // Rendered frame 10 is the mark's first frame, since the ten frames before it render one to
    // one.
    EXPECT_FALSE(map.locate(10).backward);
    EXPECT_EQ(map.locate(10).sourceFrame, 10);
}

// A new mark must lie inside the clip and share no frame with another mark; marks that only touch
// are accepted.
TEST(KestTimeMap, AddMarkRefusals) {
    KestTimeMap map(100);
    addMark(map, 30, 60);
    struct Case {
        int32_t first, last;
        bool made;
    };
    const Case cases[] = {
        {61, 50, false},   // inverted
        {5, 4, false},     // empty
        {-1, 5, false},    // before the clip
        {90, 100, false},  // past the last frame
        {30, 50, false},   // same start as an existing mark
        {10, 30, false},   // ends on an existing mark's first frame
        {60, 70, false},   // starts on its last frame
        {40, 45, false},   // inside it
        {0, 99, false},    // around it
        {10, 29, true},    // touching before
        {61, 61, true},    // one frame, touching after
        {99, 99, true},    // the last frame
    };
    for (const Case& c : cases)
        EXPECT_EQ(map.addMark(c.first, c.last).has_value(), c.made) << c.first << ".." << c.last;
    // The first mark plus the three accepted cases.
    ASSERT_EQ(map.markCount(), 4);
    std::vector<int32_t> firsts;
    // markIdAt indexes by first frame, not by the order of adding: 10..29 comes first although it
    // was added after 30..60.
    for (int i = 0; i < map.markCount(); ++i)
        firsts.push_back(map.mark(*map.markIdAt(i))->first);
    EXPECT_EQ(firsts, (std::vector<int32_t>{10, 30, 61, 99}));  // kept in order
    EXPECT_FALSE(map.markIdAt(4));
    EXPECT_FALSE(map.markIdAt(-1));
}

// The moved mark is clipped to the gap its neighbours leave, [21, 69], and when last falls below
// first it is raised to it; {-5, 15} gets first 21 and then last 21.
TEST(KestTimeMap, SetMarkRangeClips) {
    struct Case {
        int32_t first, last;
        int32_t wantFirst, wantLast;
    };
    // Clip of 100 frames, marks [10, 20], [40, 50], [70, 80]; the middle one is moved.
    const Case cases[] = {
        {35, 55, 35, 55},  // free space
        {5, 60, 21, 60},   // clear of the previous mark
        {30, 75, 30, 69},  // clear of the next mark
        {0, 99, 21, 69},   // both
        {45, 45, 45, 45},  // one frame
        {50, 40, 50, 50},  // inverted: at least one frame
        {-5, 15, 21, 21},  // entirely inside the previous mark's side
    };
    for (const Case& c : cases) {
        KestTimeMap map(100);
        addMark(map, 10, 20);
        auto id = addMark(map, 40, 50);
        addMark(map, 70, 80);
        ASSERT_TRUE(map.setMarkRange(id, c.first, c.last));
        EXPECT_EQ(map.mark(id)->first, c.wantFirst) << c.first << ".." << c.last;
        EXPECT_EQ(map.mark(id)->last, c.wantLast) << c.first << ".." << c.last;
        EXPECT_EQ(map.markIndexOf(id), 1);
    }
    KestTimeMap map(100);
    auto only = addMark(map, 40, 50);
    // A lone mark is only clipped to the clip's frames.
    map.setMarkRange(only, -20, 200);
    EXPECT_EQ(map.mark(only)->first, 0);
    EXPECT_EQ(map.mark(only)->last, 99);
    // An unknown id changes nothing and answers false.
    EXPECT_FALSE(map.setMarkRange(only + 100, 1, 2));
}

TEST(KestTimeMap, FreezeRefusalsAndRemoval) {
    KestTimeMap map(50);
    auto f = map.addFreeze(10);
    ASSERT_TRUE(f);
    EXPECT_FALSE(map.addFreeze(10));  // one per source frame
    EXPECT_FALSE(map.addFreeze(-1));
    EXPECT_FALSE(map.addFreeze(50));
    map.setFreezeLength(*f, 5);
    // Five holds on the 50 source frames.
    EXPECT_EQ(map.renderDuration(), 55);
    map.setFreezeLength(*f, -3);  // holds nothing
    EXPECT_EQ(map.renderDuration(), 50);
    map.setFreezeLength(*f, 5);
    map.setFreezeType(*f, 7);  // unknown type: outside marks it still holds once
    EXPECT_EQ(map.renderDuration(), 55);
    EXPECT_TRUE(map.removeFreeze(*f));
    EXPECT_FALSE(map.removeFreeze(*f));
    EXPECT_EQ(map.renderDuration(), 50);
    // After removal the source frame takes a freeze again.
    EXPECT_TRUE(map.addFreeze(10));
}

TEST(KestTimeMap, MarkdownsSwitchOffShowsSourceFrames) {
    KestTimeMap map(30);
    auto id = addMark(map, 5, 9);
    map.setMarkSpeedEnabled(id, true);
    map.setMarkSpeed(id, {1, 2});
    // Half speed turns the 5 frames of [5, 9] into 10, so 30 + 5 rendered frames.
    EXPECT_EQ(map.renderDuration(), 35);
    map.setMarkdownsEnabled(false);
    EXPECT_EQ(map.renderDuration(), 35);  // never depends on the switch
    EXPECT_EQ(map.displayedDuration(), 30);
    for (int64_t r = 0; r < 30; ++r)
        EXPECT_EQ(map.locateDisplayed(r).sourceFrame, r);
    EXPECT_FALSE(map.locateDisplayed(30).valid());
    // At half speed rendered frames 5 and 6 both show source frame 5.
    EXPECT_EQ(map.locate(6).sourceFrame, 5);  // the encoder's view keeps the marks
}

// Audio at 48 kHz and 30000/1001 fps.
TEST(KestTimeMap, AudioFollowsTheVideoMap) {
    // One frame lasts 48000 * 1001 / 30000 = 1601.6 samples; frame r starts at floor(r * 48000 *
    // 1001 / 30000), so frame 30 starts at sample 48048.
    const int64_t R = 48000;
    const KestRational fps{30000, 1001};
    KestTimeMap map(300);
    auto a = addMark(map, 30, 89);
    map.setMarkSpeedEnabled(a, true);
    map.setMarkSpeed(a, {1, 2});
    map.setMarkReplay(a, true);
    map.setMarkReplayCount(a, 3);
    map.setMarkReverse(a, true, true);
    // Mark b has replay and reverse but no speed, so its backward play runs at full speed.
    auto b = addMark(map, 150, 179);
    map.setMarkReplay(b, true);
    map.setMarkReverse(b, true, false);  // backward play without its audio
    auto f = map.addFreeze(200);
    map.setFreezeLength(*f, 10);

    const int64_t total = map.renderSampleCount(R, fps);
    EXPECT_EQ(total, map.renderDuration() * R * 1001 / 30000);
    auto pieces = map.audioPieces(0, total, R, fps);
    ASSERT_FALSE(pieces.empty());
    int64_t at = 0;
    for (const auto& p : pieces) {
        EXPECT_EQ(p.renderStart, at);  // the pieces tile the rendered audio
        at += p.renderCount;
    }
    EXPECT_EQ(at, total);

    // Each rendered frame's audio agrees with its picture.
    for (int64_t r = 0; r < map.renderDuration(); ++r) {
        int64_t s0 = r * R * 1001 / 30000, s1 = (r + 1) * R * 1001 / 30000;
        auto here = map.audioPieces(s0, s1 - s0, R, fps);
        ASSERT_FALSE(here.empty());
        KestRenderPosition pos = map.locate(r);
        // Holds are silent, forward plays carry source audio, and backward plays are reversed only
        // on mark a, whose reverse was set with its audio; mark b's backward play is silent.
        KestAudioMode want = pos.isFreeze         ? KestAudioMode::Silence
                             : !pos.backward      ? KestAudioMode::Forward
                             : pos.markIndex == 0 ? KestAudioMode::Backward
                                                  : KestAudioMode::Silence;
        for (const auto& p : here)
            EXPECT_EQ(p.mode, want) << "frame " << r;
    }

    // Outside marks audio is the source's, sample for sample; at half speed a piece plays half
    // as many source samples as it renders; the backward play covers the mark's span reversed.
    auto first = map.audioPieces(0, 1000, R, fps);
    // The first 1000 samples lie inside rendered frame 0, before any mark, so they form one piece.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].sourceStart, 0);
    EXPECT_EQ(first[0].sourceCount, 1000);
    int64_t play0 = map.firstRenderFrame(30) * R * 1001 / 30000;
    auto slow = map.audioPieces(play0, 4800, R, fps);
    ASSERT_EQ(slow.size(), 1u);
    EXPECT_EQ(slow[0].sourceStart, 30 * R * 1001 / 30000);
    // 4800 rendered samples at half speed take 2400 source samples.
    EXPECT_EQ(slow[0].sourceCount, 2400);
    int64_t spanStart = 30 * R * 1001 / 30000, spanEnd = 90 * R * 1001 / 30000;
    int64_t covered = 0;
    for (const auto& p : pieces)
        if (p.mode == KestAudioMode::Backward) {
            EXPECT_GE(p.sourceStart, spanStart);
            EXPECT_LE(p.sourceStart + p.sourceCount, spanEnd);
            covered += p.sourceCount;
        }
    // Of mark a's three plays only the second runs backward, so the backward pieces together cover
    // the 96096 samples of 48048..144144 exactly once.
    EXPECT_EQ(covered, spanEnd - spanStart);

    // Asking in small chunks gives the same source samples as asking at once.
    int64_t forwardWhole = 0, forwardChunks = 0;
    for (const auto& p : pieces)
        if (p.mode == KestAudioMode::Forward)
            forwardWhole += p.sourceCount;
    // 1024-sample chunks end inside frames and pieces, so matching sums show that splitting a
    // request neither drops nor repeats source samples.
    for (int64_t s = 0; s < total; s += 1024)
        for (const auto& p : map.audioPieces(s, 1024, R, fps))
            if (p.mode == KestAudioMode::Forward)
                forwardChunks += p.sourceCount;
    EXPECT_EQ(forwardChunks, forwardWhole);
}
