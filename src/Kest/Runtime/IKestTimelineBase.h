#pragma once

#include "Kest/Runtime/KestUnknown.h"

// A timeline: one media file opened for editing. It answers QueryInterface for its facets:
//   IKestTimelineBase, IKestProperties (KestKey Source/Render/MarkBook::Render/Codec keys),
//   IKestMarkBook, IKestRepair, IKestLightRoomProcessor (which answers for IKestCubeLUT) and
//   IKestTask (its pre-render task).
// A facet keeps its timeline alive while it is held.
// Facet operations run on the caller's thread and take the timeline's own lock; the engine's
// rendering threads see a change from the next rendered frame on.
class IKestTimelineBase : public IUnknown {
  public:
    static constexpr IID kIID = IID_IKestTimelineBase;

    // The timeline's two render sources, each carrying one reference: `playerSource` for
    // IKestPlayer::SetSource (frames and audio), `viewSource` for IPlayerView::SetSource (the
    // picture the view shows). Either pointer may be null when the caller wants only the other.
    // The sources are engine objects the tool only passes on. E_FAIL when the timeline cannot
    // render (e.g. its file went away).
    virtual HRESULT GetRenderSources(IUnknown** playerSource, IUnknown** viewSource) = 0;
};
