#pragma once

#include <QPointF>
#include <cstdint>
#include <optional>
#include <vector>

#include "ViewController/FilmStripViewCtrl/FilmStripLayout.h"
#include "ViewController/FilmStripViewCtrl/MarkInfo.h"

// The filmstrip's mouse model, free of widgets: how a press is classified, how a held edge is
// dragged inside its limits and snapped, and what is reported at the release. The view feeds it
// the pointer's x in its own coordinates and hands the outcome to its delegate.
//
// Snapping: a moved edge within 10 whole pixels of one of its own limits takes that limit
// (start: its lower limit first; end: its upper limit first); otherwise an edge within
// (freezeMarkWidth - 1) / 2 of a freeze frame's view x takes the freeze frame's pixel.
namespace FilmStripHit {

inline constexpr int32_t kSnapDistance = 10;

// A handle zone in view x, both bounds included.
struct Zone {
    double low = 0;
    double high = 0;
    bool contains(double x) const { return x >= low && x <= high; }
};

Zone leftHandleZone(const FilmStripLayout& layout, const MarkInfo& mark);
Zone rightHandleZone(const FilmStripLayout& layout, const MarkInfo& mark);
// Whether view x hits the freeze frame of `freeze`.
bool hitsFreeze(const FilmStripLayout& layout, const MarkInfo& freeze, double x);
// Whether view x lies in a handle zone of any speed mark (the resize cursor's test).
bool overAnyHandle(const FilmStripLayout& layout, const std::vector<MarkInfo>& marks, double x);

// The record pixel of view x, truncated toward zero; none outside the signed 32-bit range.
std::optional<int32_t> recordPixel(const FilmStripLayout& layout, double x);

// Clamps of a dragged edge. Start: capped at its upper limit, then raised to its lower one (the
// lower limit wins when they cross). End: raised to its lower limit, then capped at its upper
// one (the upper limit wins).
int32_t clampStart(int32_t pixel, int32_t minStartPos, int32_t maxStartPos);
int32_t clampEnd(int32_t pixel, int32_t minEndPos, int32_t maxEndPos);

// Snaps the moved edge of an edited copy (the other edge -1) against its limits and the freeze
// frames among `marks`; an absent copy stays absent.
std::optional<MarkInfo> sortMarkInfo(const FilmStripLayout& layout,
                                     const std::vector<MarkInfo>& marks,
                                     const std::optional<MarkInfo>& mark);

}  // namespace FilmStripHit

// What one mouse step asks of the view: reports to send, in this order, and whether the press is
// the view's own (tracked until its release) or goes on to the base class.
struct FilmStripMouseOutcome {
    std::optional<int32_t> positionPressed;  // mouseDownAtPosition
    std::vector<MarkPresentObject> freezesPressed;
    std::optional<MarkInfo> markChanged;  // markInfoChanged with `isSyncData`
    bool isSyncData = false;
    bool tracking = false;    // the press holds an edge or freeze frame
    bool passToBase = false;  // the event goes on to the base class
};

class FilmStripInteraction {
  public:
    using MouseType = FilmStripMouseType;

    // A press at `point` (view coordinates). `canTrim` false: the press only reports its
    // position. `marks` are the delegate's records in their order.
    FilmStripMouseOutcome press(const FilmStripLayout& layout, const QPointF& point, bool canTrim,
                                const std::vector<MarkInfo>& marks);
    // One drag of the tracked press to view x.
    FilmStripMouseOutcome drag(const FilmStripLayout& layout, double x,
                               const std::vector<MarkInfo>& marks);
    // The release of the tracked press.
    FilmStripMouseOutcome release(const FilmStripLayout& layout);
    // The press ended without a release (the grab was taken away, the window went inactive): a
    // dragged edge is released with sync, so it never stays only in the drag cache; anything
    // else just ends.
    FilmStripMouseOutcome cancel(const FilmStripLayout& layout);

    MouseType mouseType = MouseType::None;
    std::optional<MarkInfo> actionMarkInfo;  // the held record; kept until the next edge press
    QPointF mouseDownPoint;
    bool isDragged = false;
};
