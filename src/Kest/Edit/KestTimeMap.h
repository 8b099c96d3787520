#pragma once

// The mark book's arithmetic: marks, freezes and the one time map that turns rendered frames
// into source frames (and back) for video and audio.
//
// Rules (all frame numbers are 0-based source frames unless named "rendered"):
//
// Clip and marks
// - The clip has D source frames (sourceDuration()).
// - A mark is an inclusive source range [a, b] with 0 <= a <= b <= D-1. Marks are kept ordered by
//   a and never overlap. addMark refuses (returns nothing) a range that is inverted (b < a, which
//   includes every empty range), reaches outside [0, D-1] or overlaps an existing mark.
// - setMarkRange clips a new range on an existing mark instead of refusing it: both ends are
//   limited to [lo, hi], where lo is the frame after the previous mark (or 0) and hi the frame
//   before the next mark (or D-1); when the clipped end lies before the clipped start, the end
//   becomes the start (at least one frame). The mark therefore keeps its place in the order.
//
// Plays of a mark
// - Speed s = num/den applies only while the mark's speed switch is on; otherwise s = 1. A value
//   at or below 0 (or a zero denominator) counts as 1/10, a value above 20 as 20.
// - With replay on the mark plays N times, N = replay count limited to 2..10; otherwise once.
// - With replay and reverse both on, plays alternate direction starting forward: plays 1, 3, 5...
//   (0-based) run backwards. Reverse without replay has no effect.
// - One play of L = b-a+1 frames lasts P = ceil(L/s) rendered frames. Rendered frame k of a play
//   (0 <= k < P) shows a + floor(k*s) forwards and b - floor(k*s) backwards. All of this is
//   exact integer arithmetic on the reduced fraction num/den.
//
// Freezes
// - At most one freeze per source frame q, 0 <= q <= D-1. It holds q for `length` rendered
//   frames (a length at or below 0 holds nothing). Types: 0 first play, 1 last play, 2 every
//   play; any other type counts as 0.
// - Outside marks a freeze holds once, right after q is shown.
// - Inside a mark it holds in the plays its type selects, at the point where that play reaches
//   or passes q (in the play's direction): when some rendered frame k shows q exactly, the hold
//   follows the first such frame; when the play skips q (speed above 1), the hold stands in q's
//   place, before the first frame past q; when no frame of the play gets that far (very fast
//   plays of short marks), the hold ends the play. Holds at the same point are ordered in the
//   play's direction.
//
// The time map
// - RenderDuration is the rendered length with marks and freezes applied.
// - locate(r) gives (source frame, mark, play, direction, freeze) of rendered frame r.
// - firstRenderFrame(f): outside marks, the rendered frame that shows f; inside a mark, the
//   first rendered frame of the mark's first play (its holds included) that shows f or a later
//   frame, i.e. where that play reaches or passes f, or the frame just after that play when it
//   never gets that far.
// - Both are binary searches over a segment table rebuilt on every change
//   (O(log(marks + freezes x plays))).
// - With the markdowns-render switch off, locateDisplayed() is the identity over D frames; the
//   encoder uses locate(), which always applies marks. RenderDuration never depends on the
//   switch.
//
// Audio
// - Audio follows the video map at a sample rate R and the render frame rate fn/fd: rendered
//   frame r starts at rendered sample floor(r*R*fd/fn), so rendered audio lasts exactly as long
//   as rendered video. Outside marks audio plays at speed 1; a forward play plays its source span
//   at speed s (the consumer stretches it keeping pitch, KestAudioStretch); a backward play plays
//   its span reversed with the mark's keep-reverse-audio switch on, silence with it off; holds
//   are silent.
//
// Threads: a plain value class, not locked. The timeline state (KestTimelineState) keeps it
// under its lock; renderers work on copies (timeMapSnapshot).

#include <cstdint>
#include <optional>
#include <vector>

#include "Kest/Runtime/KestRational.h"

namespace kest {

struct KestMarkValues {
    int32_t first = 0;
    int32_t last = 0;
    bool speedEnabled = false;
    KestRational speed{1, 1};
    bool replayEnabled = false;
    int32_t replayCount = 2;
    bool reverse = false;
    bool keepReverseAudio = true;
};

struct KestFreezeValues {
    int32_t position = 0;
    int32_t length = 1;
    int32_t type = 0;
};

struct KestRenderPosition {
    int64_t sourceFrame = -1;  // -1 when the rendered frame is outside the rendered duration
    int32_t markIndex = -1;    // the mark whose play shows the frame, -1 outside marks
    int32_t play = 0;          // 0-based play of that mark
    bool backward = false;
    bool isFreeze = false;
    bool valid() const { return sourceFrame >= 0; }
    bool operator==(const KestRenderPosition&) const = default;
};

enum class KestAudioMode { Forward, Backward, Silence };

// One stretch of rendered audio: rendered samples [renderStart, renderStart + renderCount) play
// source samples [sourceStart, sourceStart + sourceCount) forwards or backwards (the playback
// speed is sourceCount / renderCount), or silence (source fields 0).
struct KestAudioPiece {
    int64_t renderStart = 0;
    int64_t renderCount = 0;
    KestAudioMode mode = KestAudioMode::Silence;
    int64_t sourceStart = 0;
    int64_t sourceCount = 0;
};

class KestTimeMap {
  public:
    using Id = uint64_t;  // stable identity of a mark or freeze while it is in the book

    explicit KestTimeMap(int64_t sourceFrames = 0);

    int64_t sourceDuration() const { return sourceFrames_; }

    // Marks, in order of their first frame.
    std::optional<Id> addMark(int32_t first, int32_t last);
    bool removeMark(Id id) { return removeEntry(marks_, id); }
    int markCount() const { return static_cast<int>(marks_.size()); }
    std::optional<Id> markIdAt(int index) const { return idAt(marks_, index); }
    int markIndexOf(Id id) const { return indexOfId(marks_, id); }  // -1 when unknown
    const KestMarkValues* mark(Id id) const { return valuesOf(marks_, id); }
    // Sets a clipped range (rules above); false for an unknown mark.
    bool setMarkRange(Id id, int32_t first, int32_t last);
    bool setMarkSpeedEnabled(Id id, bool on);
    bool setMarkSpeed(Id id, KestRational speed);
    bool setMarkReplay(Id id, bool on);
    bool setMarkReplayCount(Id id, int32_t count);
    bool setMarkReverse(Id id, bool reverse, bool keepReverseAudio);

    // Freezes, in order of their position.
    std::optional<Id> addFreeze(int32_t position);  // refused outside the clip or on a taken frame
    bool removeFreeze(Id id) { return removeEntry(freezes_, id); }
    int freezeCount() const { return static_cast<int>(freezes_.size()); }
    std::optional<Id> freezeIdAt(int index) const { return idAt(freezes_, index); }
    int freezeIndexOf(Id id) const { return indexOfId(freezes_, id); }
    const KestFreezeValues* freeze(Id id) const { return valuesOf(freezes_, id); }
    bool setFreezeLength(Id id, int32_t length);
    bool setFreezeType(Id id, int32_t type);

    // The markdowns-render switch (on by default).
    void setMarkdownsEnabled(bool on) { markdownsEnabled_ = on; }
    bool markdownsEnabled() const { return markdownsEnabled_; }

    int64_t renderDuration() const { return renderDuration_; }
    KestRenderPosition locate(int64_t renderFrame) const;
    // locate() when marks are rendered, else the identity over the source frames.
    KestRenderPosition locateDisplayed(int64_t renderFrame) const;
    int64_t displayedDuration() const;
    // -1 for a frame outside the clip.
    int64_t firstRenderFrame(int64_t sourceFrame) const;

    // Effective play values of a mark (rules above).
    static KestRational effectiveSpeed(const KestMarkValues& m);
    static int32_t playCount(const KestMarkValues& m);
    static int64_t playLength(const KestMarkValues& m);

    // Audio at `sampleRate` with the render frame rate frameRate (num/den frames per second).
    int64_t renderSampleCount(int sampleRate, KestRational frameRate) const;
    std::vector<KestAudioPiece> audioPieces(int64_t renderSampleStart, int64_t renderSampleCount,
                                            int sampleRate, KestRational frameRate) const;

  private:
    enum class SegmentKind { Source, Play, Hold };
    struct Segment {
        int64_t renderStart = 0;
        int64_t length = 0;
        SegmentKind kind = SegmentKind::Source;
        int32_t markIndex = -1;
        int32_t play = 0;
        bool backward = false;
        bool firstPass = false;  // part of the first showing of its source frames
        int64_t start = 0;       // Source: first source frame; Play: first play-local k; Hold: q
    };
    struct Mark {
        Id id;
        KestMarkValues v;
    };
    struct Freeze {
        Id id;
        KestFreezeValues v;
    };

    void rebuild();
    // Appends `s` as a segment of `kind` from `start`, `length` rendered frames long.
    void appendSegment(Segment s, SegmentKind kind, int64_t start, int64_t length);
    void appendPlay(int markIndex, int play);
    int64_t shownInSegment(const Segment& s, int64_t offset) const;
    int segmentAt(int64_t renderFrame) const;
    // Marks and freezes are kept alike: {id, v} entries in book order. Index -1, no id and no
    // values for an unknown id or index.
    template <class List>
    static int indexOfId(const List& list, Id id) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].id == id)
                return static_cast<int>(i);
        return -1;
    }
    template <class List>
    static std::optional<Id> idAt(const List& list, int index) {
        if (index < 0 || index >= static_cast<int>(list.size()))
            return std::nullopt;
        return list[index].id;
    }
    template <class List>
    static auto valuesOf(const List& list, Id id) -> decltype(&list[0].v) {
        const int i = indexOfId(list, id);
        return i < 0 ? nullptr : &list[i].v;
    }
    // False for an unknown id; else the removal or change, then rebuild().
    template <class List>
    bool removeEntry(List& list, Id id) {
        const int i = indexOfId(list, id);
        if (i < 0)
            return false;
        list.erase(list.begin() + i);
        rebuild();
        return true;
    }
    template <class List, class Change>
    bool changeEntry(List& list, Id id, Change change);

    int64_t sourceFrames_ = 0;
    bool markdownsEnabled_ = true;
    Id nextId_ = 1;
    std::vector<Mark> marks_;
    std::vector<Freeze> freezes_;

    std::vector<Segment> segments_;
    std::vector<int> firstPassSegments_;  // indexes into segments_, in render (= source) order
    std::vector<int64_t> markPlay0End_;   // per mark: rendered frame just after its first play
    int64_t renderDuration_ = 0;
};

}  // namespace kest
