/*
 * Turns filmstrip mouse events into outcomes without touching a widget. A press is tested against
 * the trim marks' handle zones first, then the freeze frames, and otherwise goes to the base
 * class. The FilmStripHit functions supply the geometry, clamping and snapping that press and drag
 * share. State lives in the FilmStripInteraction fields: press sets it, drag updates it, and
 * release or cancel clears it. Calls therefore go press, any number of drags, then release or
 * cancel.
 */
#include "ViewController/FilmStripViewCtrl/FilmStripInteraction.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace FilmStripHit {

namespace {

// Record pixel to view x; recordPixel inverts this up to truncation.
double viewX(const FilmStripLayout& layout, int32_t pixel) {
    return double(pixel) + layout.startPosOfZeroTime;
}

double freezeHalfWidth(const FilmStripLayout& layout) {
    // Half the freeze hit width less one pixel, in doubles: width 13 gives 6, so a freeze at view
    // x 100 is hit from 94 to 106 inclusive.
    return (layout.freezeMarkWidth - 1) / 2;
}

}  // namespace

// Zone of the start edge by draw type. With W 10 and start at view x 100: outside 90..100, inside
// 100..110, middle 95.5..104.5. A draw type not listed falls through to the outside zone.
Zone leftHandleZone(const FilmStripLayout& layout, const MarkInfo& mark) {
    const double W = layout.trimMarkDrawSideWidth;
    const double s = viewX(layout, mark.startPos);
    switch (layout.trimMarkDrawType) {
        case TrimMarkDrawType::InSideDraw:
            return {s, s + W};
        case TrimMarkDrawType::MidSideDraw:
            return {s - (W - 1) / 2, s + (W - 1) / 2};
        case TrimMarkDrawType::OutSideDraw:
            break;
    }
    return {s - W, s};
}

// Mirror of leftHandleZone on the end edge: outside draw puts the zone after the edge, inside draw
// before it.
Zone rightHandleZone(const FilmStripLayout& layout, const MarkInfo& mark) {
    const double W = layout.trimMarkDrawSideWidth;
    const double e = viewX(layout, mark.endPos);
    switch (layout.trimMarkDrawType) {
        case TrimMarkDrawType::InSideDraw:
            return {e - W, e};
        case TrimMarkDrawType::MidSideDraw:
            return {e - (W - 1) / 2, e + (W - 1) / 2};
        case TrimMarkDrawType::OutSideDraw:
            break;
    }
    return {e, e + W};
}

bool hitsFreeze(const FilmStripLayout& layout, const MarkInfo& freeze, double x) {
    const double f = viewX(layout, freeze.startPos);
    const double h = freezeHalfWidth(layout);
    return x >= f - h && x <= f + h;
}

// Marks are tested in order and the first hit ends the search; freeze marks are ignored.
bool overAnyHandle(const FilmStripLayout& layout, const std::vector<MarkInfo>& marks, double x) {
    for (const MarkInfo& m : marks) {
        if (m.markType != MarkType::Trim)
            continue;
        if (leftHandleZone(layout, m).contains(x) || rightHandleZone(layout, m).contains(x))
            return true;
    }
    return false;
}

std::optional<int32_t> recordPixel(const FilmStripLayout& layout, double x) {
    // Truncation goes toward zero, so with zero time at 5, view x 12.7 gives 7 and view x 4.5
    // gives 0, not -1. NaN, infinities and out-of-range values give none.
    const double p = std::trunc(x - layout.startPosOfZeroTime);
    if (!std::isfinite(p) || p < double(std::numeric_limits<int32_t>::min()) ||
        p > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return int32_t(p);
}

// With limits 20..40, pixel 50 gives 40 and pixel 5 gives 20.
int32_t clampStart(int32_t pixel, int32_t minStartPos, int32_t maxStartPos) {
    return std::max(std::min(pixel, maxStartPos), minStartPos);
}

int32_t clampEnd(int32_t pixel, int32_t minEndPos, int32_t maxEndPos) {
    return std::min(std::max(pixel, minEndPos), maxEndPos);
}

std::optional<MarkInfo> sortMarkInfo(const FilmStripLayout& layout,
                                     const std::vector<MarkInfo>& marks,
                                     const std::optional<MarkInfo>& mark) {
    if (!mark)
        return mark;
    MarkInfo m = *mark;
    // Strictly less than kSnapDistance: 9 pixels apart snaps, 10 does not. The difference is taken
    // in 64 bits so extreme int32 values cannot overflow.
    auto near = [](int32_t a, int32_t b) {
        return std::llabs(int64_t(a) - int64_t(b)) < kSnapDistance;
    };
    // A negative edge is the -1 placeholder for the unmoved side and is skipped. The first rule
    // that matches returns, so limit snapping beats freeze snapping.
    if (m.startPos >= 0) {
        if (near(m.startPos, m.minStartPos)) {
            m.startPos = m.minStartPos;
            return m;
        }
        if (near(m.startPos, m.maxStartPos)) {
            m.startPos = m.maxStartPos;
            return m;
        }
    }
    if (m.endPos >= 0) {
        if (near(m.endPos, m.maxEndPos)) {
            m.endPos = m.maxEndPos;
            return m;
        }
        if (near(m.endPos, m.minEndPos)) {
            m.endPos = m.minEndPos;
            return m;
        }
    }
    // Freeze frames are tried in list order and the first within half the freeze width wins; the
    // edge takes that freeze's own startPos.
    for (const MarkInfo& freeze : marks) {
        if (freeze.markType != MarkType::Freeze)
            continue;
        if (m.startPos >= 0 && hitsFreeze(layout, freeze, viewX(layout, m.startPos))) {
            m.startPos = freeze.startPos;
            return m;
        }
        if (m.endPos >= 0 && hitsFreeze(layout, freeze, viewX(layout, m.endPos))) {
            m.endPos = freeze.startPos;
            return m;
        }
    }
    return m;
}

}  // namespace FilmStripHit

using namespace FilmStripHit;

FilmStripMouseOutcome FilmStripInteraction::press(const FilmStripLayout& layout,
                                                  const QPointF& point, bool canTrim,
                                                  const std::vector<MarkInfo>& marks) {
    FilmStripMouseOutcome out;
    // Each press starts from a clean state, but actionMarkInfo keeps its old value unless an edge
    // is hit.
    isDragged = false;
    mouseType = MouseType::None;
    mouseDownPoint = point;
    const double x = point.x();
    const std::optional<int32_t> pixel = recordPixel(layout, x);
    // A point whose record pixel is out of range yields an empty outcome: neither tracked nor
    // passed on.
    if (!pixel)
        return out;
    if (!canTrim) {
        out.positionPressed = *pixel;
        out.passToBase = true;
        return out;
    }
    // The first trim mark whose zone contains x is held. Its left zone is tested before its right,
    // so where the two overlap the start edge wins.
    for (const MarkInfo& m : marks) {
        if (m.markType != MarkType::Trim)
            continue;
        if (leftHandleZone(layout, m).contains(x)) {
            mouseType = MouseType::TrimLeft;
        } else if (rightHandleZone(layout, m).contains(x)) {
            mouseType = MouseType::TrimRight;
        } else {
            continue;
        }
        actionMarkInfo = m;
        out.tracking = true;
        return out;
    }
    // Every freeze frame under x is reported, not only the first.
    for (const MarkInfo& m : marks) {
        if (m.markType == MarkType::Freeze && hitsFreeze(layout, m, x)) {
            mouseType = MouseType::Freeze;
            out.freezesPressed.push_back(m.presentObj);
        }
    }
    // Nothing was hit, so the press belongs to the base class, with its pixel reported.
    if (mouseType == MouseType::None) {
        out.positionPressed = *pixel;
        out.passToBase = true;
        return out;
    }
    out.tracking = true;
    return out;
}

FilmStripMouseOutcome FilmStripInteraction::drag(const FilmStripLayout& layout, double x,
                                                 const std::vector<MarkInfo>& marks) {
    FilmStripMouseOutcome out;
    const std::optional<int32_t> pixel = recordPixel(layout, x);
    // An out-of-range x changes nothing, not even isDragged.
    if (!pixel)
        return out;
    isDragged = true;
    // An undecided edge is chosen by direction from the press point: left of it picks the start
    // edge, right of it the end. No movement passes the event on and keeps waiting.
    if (mouseType == MouseType::TrimLeftOrRight) {
        if (x < mouseDownPoint.x()) {
            mouseType = MouseType::TrimLeft;
        } else if (x > mouseDownPoint.x()) {
            mouseType = MouseType::TrimRight;
        } else {
            out.passToBase = true;
            return out;
        }
    }
    if ((mouseType != MouseType::TrimLeft && mouseType != MouseType::TrimRight) ||
        !actionMarkInfo) {
        out.passToBase = true;
        return out;
    }
    // The held record is edited in place, so later drags and the release see the clamped, snapped
    // edge. The copy sent out has its other edge at -1, which tells sortMarkInfo and the delegate
    // which edge moved.
    MarkInfo& held = *actionMarkInfo;
    MarkInfo copy = held;
    if (mouseType == MouseType::TrimLeft) {
        held.startPos = clampStart(*pixel, held.minStartPos, held.maxStartPos);
        copy = held;
        copy.endPos = -1;
        // The copy is present, so sortMarkInfo returns a value here.
        copy = *sortMarkInfo(layout, marks, copy);
        held.startPos = copy.startPos;
    } else {
        held.endPos = clampEnd(*pixel, held.minEndPos, held.maxEndPos);
        copy = held;
        copy.startPos = -1;
        copy = *sortMarkInfo(layout, marks, copy);
        held.endPos = copy.endPos;
    }
    out.markChanged = copy;
    // Drag reports are not synced; the release of a dragged edge is.
    out.isSyncData = false;
    return out;
}

FilmStripMouseOutcome FilmStripInteraction::release(const FilmStripLayout& layout) {
    FilmStripMouseOutcome out;
    // An edge whose side was never chosen is released as the start edge.
    if (mouseType == MouseType::TrimLeftOrRight)
        mouseType = MouseType::TrimLeft;
    switch (mouseType) {
        case MouseType::TrimLeft:
        case MouseType::TrimRight:
            if (actionMarkInfo) {
                MarkInfo copy = *actionMarkInfo;
                if (mouseType == MouseType::TrimLeft)
                    copy.endPos = -1;
                else
                    copy.startPos = -1;
                out.markChanged = copy;
                // Synced only when the edge was dragged; a press and release in place reports
                // without sync.
                out.isSyncData = isDragged;
            }
            break;
        case MouseType::Freeze:
            out.passToBase = true;
            break;
        case MouseType::None:
        case MouseType::TrimLeftOrRight:
            // The press point's own pixel is reported, and may be none.
            out.positionPressed = recordPixel(layout, mouseDownPoint.x());
            out.passToBase = true;
            break;
    }
    // actionMarkInfo survives the release.
    isDragged = false;
    mouseType = MouseType::None;
    return out;
}

FilmStripMouseOutcome FilmStripInteraction::cancel(const FilmStripLayout& layout) {
    const bool edgeHeld = mouseType == MouseType::TrimLeft || mouseType == MouseType::TrimRight ||
                          mouseType == MouseType::TrimLeftOrRight;
    // Only a dragged edge goes through release, so its final position is synced; every other case
    // reports nothing.
    if (edgeHeld && isDragged)
        return release(layout);
    isDragged = false;
    mouseType = MouseType::None;
    return {};
}
