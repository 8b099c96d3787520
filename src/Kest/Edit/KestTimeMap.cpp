/*
 * Keeps marks and freezes in vectors sorted by source position and, after every change, rebuilds a
 * segment table that lays the rendered timeline out in order: plain source runs with the freezes
 * outside marks, then each mark's plays split around their holds. Each segment carries its running
 * renderStart, so every query is a binary search over the table. locate maps rendered frames to
 * source frames, firstRenderFrame maps source frames back through the first-pass segments, and
 * audioPieces turns segment ranges into sample ranges. All rational steps use 128-bit products
 * with floor or ceiling division, so nothing is rounded until the final division.
 */
#include "Kest/Edit/KestTimeMap.h"

#include <algorithm>
#include <numeric>

namespace kest {

namespace {

using i128 = __int128;

constexpr int64_t kMinReplays = 2;
constexpr int64_t kMaxReplays = 10;
constexpr KestRational kSlowestSpeed{1, 10};
constexpr KestRational kFastestSpeed{20, 1};

// C++ division truncates toward zero, so one is taken off when a remainder is left and the signs
// differ: -7/2 truncates to -3, remainder -1, giving -4. b must not be zero, and the quotient is
// narrowed to int64.
int64_t floorDiv(i128 a, i128 b) {
    i128 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return static_cast<int64_t>(q);
}
// ceil(a/b) = -floor(-a/b): for 7/2, floor(-7/2) = -4, giving 4.
int64_t ceilDiv(i128 a, i128 b) {
    return -floorDiv(-a, b);
}

int32_t normalizedFreezeType(int32_t type) {
    return (type >= 0 && type <= 2) ? type : 0;
}

}  // namespace

// A negative length counts as zero. rebuild() then yields an empty table with renderDuration 0,
// since the one source run [0, -1] has no length.
KestTimeMap::KestTimeMap(int64_t sourceFrames) : sourceFrames_(std::max<int64_t>(0, sourceFrames)) {
    rebuild();
}

// ---- marks ----

std::optional<KestTimeMap::Id> KestTimeMap::addMark(int32_t first, int32_t last) {
    if (last < first || first < 0 || last >= sourceFrames_)
        return std::nullopt;
    // pos is the first mark starting at or after `first`. Marks are sorted and disjoint, so only
    // it and its predecessor can overlap: with [10,20] stored, adding [15,30] finds pos at the
    // end, and 20 >= 15 refuses it.
    auto pos = std::lower_bound(marks_.begin(), marks_.end(), first,
                                [](const Mark& m, int32_t f) { return m.v.first < f; });
    if (pos != marks_.end() && pos->v.first <= last)
        return std::nullopt;
    if (pos != marks_.begin() && std::prev(pos)->v.last >= first)
        return std::nullopt;
    // Ids come from a counter that only grows, so a removed entry's id is never handed out again.
    Mark m{nextId_++, {}};
    m.v.first = first;
    m.v.last = last;
    marks_.insert(pos, m);
    rebuild();
    return m.id;
}

template <class List, class Change>
bool KestTimeMap::changeEntry(List& list, Id id, Change change) {
    // Values are stored as given, without checks. They are normalised only when read
    // (effectiveSpeed, playCount, normalizedFreezeType), so raw settings survive and are read back
    // unchanged.
    const int i = indexOfId(list, id);
    if (i < 0)
        return false;
    change(list[i].v);
    rebuild();
    return true;
}

bool KestTimeMap::setMarkRange(Id id, int32_t first, int32_t last) {
    const int i = markIndexOf(id);
    if (i < 0)
        return false;
    // Bounds are computed in 64 bits so the +1 and -1 cannot overflow. With neighbours [0,9] and
    // [30,40], asking for [5,35] gives [10,29], and asking for [35,50] gives [29,29].
    int64_t lo = i > 0 ? int64_t(marks_[i - 1].v.last) + 1 : 0;
    int64_t hi = i + 1 < markCount() ? int64_t(marks_[i + 1].v.first) - 1 : sourceFrames_ - 1;
    int64_t a = std::clamp<int64_t>(first, lo, hi);
    int64_t b = std::clamp<int64_t>(last, lo, hi);
    if (b < a)
        b = a;
    marks_[i].v.first = static_cast<int32_t>(a);
    marks_[i].v.last = static_cast<int32_t>(b);
    rebuild();
    return true;
}

bool KestTimeMap::setMarkSpeedEnabled(Id id, bool on) {
    return changeEntry(marks_, id, [&](KestMarkValues& v) { v.speedEnabled = on; });
}

bool KestTimeMap::setMarkSpeed(Id id, KestRational speed) {
    return changeEntry(marks_, id, [&](KestMarkValues& v) { v.speed = speed; });
}

bool KestTimeMap::setMarkReplay(Id id, bool on) {
    return changeEntry(marks_, id, [&](KestMarkValues& v) { v.replayEnabled = on; });
}

bool KestTimeMap::setMarkReplayCount(Id id, int32_t count) {
    return changeEntry(marks_, id, [&](KestMarkValues& v) { v.replayCount = count; });
}

bool KestTimeMap::setMarkReverse(Id id, bool reverse, bool keepReverseAudio) {
    return changeEntry(marks_, id, [&](KestMarkValues& v) {
        v.reverse = reverse;
        v.keepReverseAudio = keepReverseAudio;
    });
}

// ---- freezes ----

std::optional<KestTimeMap::Id> KestTimeMap::addFreeze(int32_t position) {
    if (position < 0 || position >= sourceFrames_)
        return std::nullopt;
    auto pos = std::lower_bound(freezes_.begin(), freezes_.end(), position,
                                [](const Freeze& f, int32_t p) { return f.v.position < p; });
    // lower_bound lands on an equal position if one exists, which is the one-freeze-per-frame
    // check.
    if (pos != freezes_.end() && pos->v.position == position)
        return std::nullopt;
    Freeze f{nextId_++, {}};
    f.v.position = position;
    freezes_.insert(pos, f);
    rebuild();
    return f.id;
}

bool KestTimeMap::setFreezeLength(Id id, int32_t length) {
    return changeEntry(freezes_, id, [&](KestFreezeValues& v) { v.length = length; });
}

bool KestTimeMap::setFreezeType(Id id, int32_t type) {
    return changeEntry(freezes_, id, [&](KestFreezeValues& v) { v.type = type; });
}

// ---- effective play values ----

KestRational KestTimeMap::effectiveSpeed(const KestMarkValues& m) {
    if (!m.speedEnabled)
        return {1, 1};
    // The sign is moved onto the numerator so that one test catches zero and negative speeds. The
    // fraction is reduced, so 60/30 plays as 2/1 and later products stay small.
    int64_t num = m.speed.num, den = m.speed.den;
    if (den == 0)
        return kSlowestSpeed;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    if (num <= 0)
        return kSlowestSpeed;
    int64_t g = std::gcd(num, den);
    num /= g;
    den /= g;
    // The bounds are compared as cross-products in 128 bits, with no division: 45/2 gives 45 >
    // 20*2, so it becomes 20/1.
    if (i128(num) > i128(kFastestSpeed.num) * den)
        return kFastestSpeed;
    if (i128(num) * kSlowestSpeed.den < i128(kSlowestSpeed.num) * den)
        return kSlowestSpeed;
    return {num, den};
}

int32_t KestTimeMap::playCount(const KestMarkValues& m) {
    if (!m.replayEnabled)
        return 1;
    return static_cast<int32_t>(std::clamp<int64_t>(m.replayCount, kMinReplays, kMaxReplays));
}

int64_t KestTimeMap::playLength(const KestMarkValues& m) {
    KestRational s = effectiveSpeed(m);
    int64_t len = int64_t(m.last) - m.first + 1;
    // P = ceil(L*den/num). With L = 10 at 3/1, P = 4, showing a, a+3, a+6 and a+9; at 1/2, P = 20.
    return ceilDiv(i128(len) * s.den, s.num);
}

// ---- the segment table ----

void KestTimeMap::appendSegment(Segment s, SegmentKind kind, int64_t start, int64_t length) {
    s.kind = kind;
    s.start = start;
    s.length = length;
    // Empty segments are dropped. This keeps every renderStart strictly increasing, which
    // segmentAt's upper_bound relies on; it also drops zero-length holds and empty source gaps.
    if (s.length <= 0)
        return;
    s.renderStart = renderDuration_;
    renderDuration_ += s.length;
    if (s.firstPass)
        firstPassSegments_.push_back(static_cast<int>(segments_.size()));
    segments_.push_back(s);
}

void KestTimeMap::appendPlay(int markIndex, int play) {
    const KestMarkValues& m = marks_[markIndex].v;
    const KestRational s = effectiveSpeed(m);
    const int32_t plays = playCount(m);
    const int64_t P = playLength(m);
    // Only odd plays run backwards, so play 0, the first pass, is always forward.
    const bool backward = m.replayEnabled && m.reverse && (play % 2 == 1);
    const bool firstPass = play == 0;

    struct Hold {
        int64_t insertAt;  // the hold comes before play-local frame insertAt
        int64_t distance;  // of q from the play's start, in its direction
        int32_t q;
        int32_t length;
    };
    std::vector<Hold> holds;
    // Freezes are sorted by position, so the ones inside [first, last] form one contiguous run
    // starting here.
    auto from = std::lower_bound(freezes_.begin(), freezes_.end(), m.first,
                                 [](const Freeze& f, int32_t p) { return f.v.position < p; });
    for (auto it = from; it != freezes_.end() && it->v.position <= m.last; ++it) {
        const KestFreezeValues& f = it->v;
        if (f.length <= 0)
            continue;
        int32_t type = normalizedFreezeType(f.type);
        bool applies = type == 2 || (type == 0 && play == 0) || (type == 1 && play == plays - 1);
        if (!applies)
            continue;
        // d is q's step distance from the play's start, counted from `last` when the play runs
        // backwards.
        int64_t d = backward ? int64_t(m.last) - f.position : int64_t(f.position) - m.first;
        // k0 is the first play-local frame whose step floor(k*s) is at least d. At s = 2 and d =
        // 3, k0 = 2 shows step 4, so q is skipped and the hold goes before frame 2. At s = 1/2 and
        // d = 3, k0 = 6 shows step 3 exactly, so the hold goes after it, at 7.
        int64_t k0 = ceilDiv(i128(d) * s.den, s.num);  // first frame at or past q; <= P
        bool reached = k0 < P && floorDiv(i128(k0) * s.num, s.den) == d;
        holds.push_back({reached ? k0 + 1 : k0, d, f.position, f.length});
    }
    // Ties on insertAt are ordered by distance, so holds that share a point appear in the play's
    // direction.
    std::sort(holds.begin(), holds.end(), [](const Hold& x, const Hold& y) {
        return x.insertAt != y.insertAt ? x.insertAt < y.insertAt : x.distance < y.distance;
    });

    Segment seg;
    seg.markIndex = markIndex;
    seg.play = play;
    seg.backward = backward;
    seg.firstPass = firstPass;
    int64_t k = 0;
    // The play is cut into Play pieces around the holds. A Play segment's start is its play-local
    // k, which shownInSegment needs; a Hold segment's start is q.
    for (const Hold& h : holds) {
        if (h.insertAt > k) {
            appendSegment(seg, SegmentKind::Play, k, h.insertAt - k);
            k = h.insertAt;
        }
        appendSegment(seg, SegmentKind::Hold, h.q, h.length);
    }
    appendSegment(seg, SegmentKind::Play, k, P - k);
}

void KestTimeMap::rebuild() {
    segments_.clear();
    firstPassSegments_.clear();
    // Everything derived is rebuilt from scratch. markPlay0End_ is sized to the marks so that
    // firstRenderFrame can index it.
    markPlay0End_.assign(marks_.size(), 0);
    renderDuration_ = 0;

    // fi is shared by all source runs, which come in rising order, so one pass visits each freeze
    // once. The while loop steps over freezes inside marks, which appendPlay has already handled.
    size_t fi = 0;                                          // next freeze by position
    auto appendSourceRun = [&](int64_t from, int64_t to) {  // inclusive, with outside freezes
        Segment seg;
        seg.firstPass = true;
        while (fi < freezes_.size() && freezes_[fi].v.position < from)
            ++fi;
        for (; fi < freezes_.size() && freezes_[fi].v.position <= to; ++fi) {
            const KestFreezeValues& f = freezes_[fi].v;
            // Each run is cut just after q, so that its hold follows the frame that shows q.
            appendSegment(seg, SegmentKind::Source, from, f.position - from + 1);
            from = f.position + 1;
            appendSegment(seg, SegmentKind::Hold, f.position, f.length);
        }
        appendSegment(seg, SegmentKind::Source, from, to - from + 1);
    };

    int64_t next = 0;
    for (size_t i = 0; i < marks_.size(); ++i) {
        const KestMarkValues& m = marks_[i].v;
        // When two marks are adjacent, or a mark starts at 0, this run is empty and adds nothing.
        appendSourceRun(next, int64_t(m.first) - 1);
        int32_t plays = playCount(m);
        for (int p = 0; p < plays; ++p) {
            appendPlay(static_cast<int>(i), p);
            if (p == 0)
                markPlay0End_[i] = renderDuration_;
        }
        next = int64_t(m.last) + 1;
    }
    appendSourceRun(next, sourceFrames_ - 1);
}

// ---- queries ----

int KestTimeMap::segmentAt(int64_t renderFrame) const {
    // upper_bound finds the first segment starting after r, so one before it is the segment
    // holding r. The result is -1 for a frame before the first segment or when the table is empty.
    auto it = std::upper_bound(segments_.begin(), segments_.end(), renderFrame,
                               [](int64_t r, const Segment& s) { return r < s.renderStart; });
    return static_cast<int>(it - segments_.begin()) - 1;
}

int64_t KestTimeMap::shownInSegment(const Segment& s, int64_t offset) const {
    switch (s.kind) {
        case SegmentKind::Source:
            return s.start + offset;
        case SegmentKind::Hold:
            return s.start;
        case SegmentKind::Play: {
            const KestMarkValues& m = marks_[s.markIndex].v;
            KestRational sp = effectiveSpeed(m);
            // The play-local frame is start + offset, so a piece after a hold continues the same
            // step sequence.
            int64_t step = floorDiv(i128(s.start + offset) * sp.num, sp.den);
            return s.backward ? m.last - step : m.first + step;
        }
    }
    return -1;
}

KestRenderPosition KestTimeMap::locate(int64_t renderFrame) const {
    KestRenderPosition pos;
    // Frames outside the rendered length give the default position, with sourceFrame -1.
    if (renderFrame < 0 || renderFrame >= renderDuration_)
        return pos;
    const Segment& s = segments_[segmentAt(renderFrame)];
    pos.sourceFrame = shownInSegment(s, renderFrame - s.renderStart);
    pos.markIndex = s.markIndex;
    pos.play = s.play;
    pos.backward = s.backward;
    pos.isFreeze = s.kind == SegmentKind::Hold;
    return pos;
}

KestRenderPosition KestTimeMap::locateDisplayed(int64_t renderFrame) const {
    if (markdownsEnabled_)
        return locate(renderFrame);
    KestRenderPosition pos;
    if (renderFrame >= 0 && renderFrame < sourceFrames_)
        pos.sourceFrame = renderFrame;
    return pos;
}

int64_t KestTimeMap::displayedDuration() const {
    return markdownsEnabled_ ? renderDuration_ : sourceFrames_;
}

int64_t KestTimeMap::firstRenderFrame(int64_t f) const {
    if (f < 0 || f >= sourceFrames_)
        return -1;
    // The first-pass segments show non-decreasing source frames in render order; find the first
    // whose last shown frame is at or past f.
    auto lastShown = [&](int idx) {
        const Segment& s = segments_[idx];
        return shownInSegment(s, s.length - 1);
    };
    // partition_point needs the predicate to turn from true to false only once; that holds because
    // first-pass segments show source frames in non-decreasing order.
    auto it = std::partition_point(firstPassSegments_.begin(), firstPassSegments_.end(),
                                   [&](int idx) { return lastShown(idx) < f; });
    // The mark holding f, if any: when its first play never gets as far as f, the answer is the
    // end of that play.
    auto mk = std::upper_bound(marks_.begin(), marks_.end(), f,
                               [](int64_t x, const Mark& m) { return x < m.v.first; });
    int markIdx = -1;
    if (mk != marks_.begin() && std::prev(mk)->v.last >= f)
        markIdx = static_cast<int>(std::prev(mk) - marks_.begin());
    if (it == firstPassSegments_.end())
        return markIdx >= 0 ? markPlay0End_[markIdx] : -1;
    const Segment& s = segments_[*it];
    // The search passed f's mark without reaching f, landing on a later segment, so the first play
    // stopped short of f.
    if (markIdx >= 0 && s.markIndex != markIdx)
        return markPlay0End_[markIdx];
    switch (s.kind) {
        case SegmentKind::Source:
            return s.renderStart + std::max<int64_t>(0, f - s.start);
        case SegmentKind::Hold:
            // A hold here shows a q at or past f that its play skipped, standing in q's place, so
            // the hold's first frame is the answer.
            return s.renderStart;
        case SegmentKind::Play: {
            const KestMarkValues& m = marks_[s.markIndex].v;
            KestRational sp = effectiveSpeed(m);
            // The first play is forward, so k = ceil((f - first)/s) is the first play-local frame
            // showing f or later.
            int64_t k = ceilDiv(i128(f - m.first) * sp.den, sp.num);
            return s.renderStart + std::max<int64_t>(0, k - s.start);
        }
    }
    return -1;
}

// ---- audio ----

int64_t KestTimeMap::renderSampleCount(int sampleRate, KestRational frameRate) const {
    if (sampleRate <= 0 || frameRate.num <= 0 || frameRate.den <= 0)
        return 0;
    // For example, 30 rendered frames at 48000 Hz and 30/1 fps give 48000 samples.
    return floorDiv(i128(renderDuration_) * sampleRate * frameRate.den, frameRate.num);
}

std::vector<KestAudioPiece> KestTimeMap::audioPieces(int64_t start, int64_t count, int sampleRate,
                                                     KestRational frameRate) const {
    std::vector<KestAudioPiece> out;
    if (sampleRate <= 0 || frameRate.num <= 0 || frameRate.den <= 0)
        return out;
    const i128 perFrameNum = i128(sampleRate) * frameRate.den;  // samples per frame = this / fn
    // The frame position is the rational framesNum/framesDen. This lets play spans, measured in
    // 1/den source frames, map to samples with a single floor.
    auto sampleAtFrame = [&](i128 framesNum, i128 framesDen) {
        return floorDiv(framesNum * perFrameNum, framesDen * frameRate.num);
    };
    const int64_t total = renderSampleCount(sampleRate, frameRate);
    int64_t lo = std::max<int64_t>(0, start);
    int64_t hi = std::min<int64_t>(total, start + std::max<int64_t>(0, count));
    if (lo >= hi)
        return out;

    // Rendered frame holding sample lo: the largest r with sampleAtFrame(r) <= lo.
    int64_t r = ceilDiv(i128(lo + 1) * frameRate.num, perFrameNum) - 1;
    for (int si = std::max(0, segmentAt(r)); si < static_cast<int>(segments_.size()); ++si) {
        const Segment& s = segments_[si];
        int64_t sS = sampleAtFrame(s.renderStart, 1);
        int64_t sE = sampleAtFrame(s.renderStart + s.length, 1);
        // Segments are in render order, so once one starts at or past hi, none after it can
        // overlap.
        if (sS >= hi)
            break;
        int64_t a = std::max(lo, sS), b = std::min(hi, sE);
        // Segments too short to span a sample, and the part before lo, are skipped here. This also
        // keeps n nonzero below.
        if (a >= b)
            continue;

        KestAudioPiece piece;
        piece.renderStart = a;
        piece.renderCount = b - a;
        int64_t srcS = 0, srcE = 0;
        switch (s.kind) {
            case SegmentKind::Hold:
                piece.mode = KestAudioMode::Silence;
                break;
            case SegmentKind::Source:
                piece.mode = KestAudioMode::Forward;
                srcS = sampleAtFrame(s.start, 1);
                srcE = sampleAtFrame(s.start + s.length, 1);
                break;
            case SegmentKind::Play: {
                const KestMarkValues& m = marks_[s.markIndex].v;
                KestRational sp = effectiveSpeed(m);
                const i128 den = sp.den;
                // Play spans are measured in 1/den source frames. Because P is a ceiling, the last
                // frame may reach past last+1: L = 10 at s = 3 gives k2 = 12 against 10. The span
                // is therefore capped at end forwards and at first backwards.
                const i128 k1 = i128(s.start) * sp.num, k2 = i128(s.start + s.length) * sp.num;
                const i128 first = i128(m.first) * den, end = (i128(m.last) + 1) * den;
                if (!s.backward) {
                    piece.mode = KestAudioMode::Forward;
                    srcS = sampleAtFrame(first + k1, den);
                    srcE = sampleAtFrame(std::min(first + k2, end), den);
                } else {
                    piece.mode =
                        m.keepReverseAudio ? KestAudioMode::Backward : KestAudioMode::Silence;
                    srcS = sampleAtFrame(std::max(end - k2, first), den);
                    srcE = sampleAtFrame(end - k1, den);
                }
                break;
            }
        }
        if (piece.mode != KestAudioMode::Silence) {
            // The rendered sub-range [a, b) is scaled onto the segment's source span by
            // proportion. A backward piece counts from the source end, so rendered a pairs with
            // the highest source samples.
            const i128 n = sE - sS, len = srcE - srcS;
            const int64_t o1 = floorDiv(i128(a - sS) * len, n);
            const int64_t o2 = floorDiv(i128(b - sS) * len, n);
            if (piece.mode == KestAudioMode::Forward) {
                piece.sourceStart = srcS + o1;
            } else {
                piece.sourceStart = srcE - o2;
            }
            piece.sourceCount = o2 - o1;
        }
        out.push_back(piece);
    }
    return out;
}

}  // namespace kest
