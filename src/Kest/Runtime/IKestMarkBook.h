#pragma once

#include "Kest/Runtime/IKestFreeze.h"
#include "Kest/Runtime/IKestMarkdown.h"
#include "Kest/Runtime/KestUnknown.h"

// The timeline's mark book: its marks (speed, reverse, replay over a range of source frames) and
// freezes (a held source frame), and the arithmetic between source and rendered frames.
//
// Ownership: the mark book owns its marks and freezes. The pointers it answers for them are
// borrowed (no reference added): they stay valid while the timeline is alive, also after the
// mark or freeze has been removed. A caller that wants to keep one beyond that takes its own
// reference with AddRef (KestComPtr's pointer constructor). Marks and freezes are listed in the
// order the book keeps them: by first source frame (marks) or position (freezes), ties in adding
// order.
//
// Threads: main thread for changes; counts and positions may be read from any thread.
class IKestMarkBook : public IUnknown {
  public:
    static constexpr IID kIID = IID_IKestMarkBook;

    // Number of source frames of the timeline (the last source frame is this minus 1).
    virtual int32_t GetSourceDuration() = 0;
    // Number of rendered frames after speed changes, reverse replays and freezes.
    virtual int32_t GetRenderDuration() = 0;
    // The rendered frame at which source frame `sourceFrame` first shows; -1 when out of range.
    virtual int32_t GetRenderPosition(int32_t sourceFrame) = 0;
    // The nearest frame from `frame` in the given direction at which a mark or freeze edge lies
    // (forward: the next edge after it; backward: the previous edge before it); `frame` itself
    // when there is none.
    virtual int32_t GetWardPosition(int32_t frame, bool forward) = 0;

    // Render mode: 0 the edited picture, 1 the source and the edited picture side by side
    // (before and after). E_INVALIDARG for other values (nothing changes).
    virtual HRESULT SetRenderMode(int32_t mode) = 0;

    // Adds a mark over `range` (source frames, both ends included), clipped to the clip's frames
    // 0 .. source duration - 1; the range used is written back into `range`. *mark receives the
    // new mark (borrowed) and S_OK, or null and E_INVALIDARG when the clipped range is reversed
    // (last < first) or overlaps a mark of the book; E_POINTER for a null out pointer. A new mark
    // has speed change off, speed 1/1, no replay (count 2), no reverse (keep audio on).
    virtual HRESULT AddMarkdown(KestRange& range, IKestMarkdown** mark) = 0;
    // Removes the mark (identified by pointer). E_INVALIDARG when it is not in this book. The
    // removed mark stays a valid object until the timeline ends (detached: its values no longer
    // shape the picture), so a borrowed pointer that the tool still holds never dangles.
    virtual HRESULT RemoveMarkdown(IKestMarkdown* mark) = 0;
    // Number of marks in the book.
    virtual int32_t GetMarkdownCount() = 0;
    // The mark at `index` (borrowed), or null for an index outside 0 .. count - 1.
    virtual IKestMarkdown* GetMarkdown(int32_t index) = 0;

    // Adds a freeze of source frame `position`, length 1 frame and type 0. *freeze receives it
    // (borrowed) and S_OK, or null and E_INVALIDARG when the position lies outside the clip or
    // a freeze already holds that frame.
    virtual HRESULT AddFreeze(int32_t position, IKestFreeze** freeze) = 0;
    // Removes the freeze; E_INVALIDARG when it is not in this book. As for marks, the removed
    // freeze stays a valid (detached) object until the timeline ends.
    virtual HRESULT RemoveFreeze(IKestFreeze* freeze) = 0;
    // Number of freezes in the book.
    virtual int32_t GetFreezeCount() = 0;
    // The freeze at `index` (borrowed), or null outside 0 .. count - 1.
    virtual IKestFreeze* GetFreeze(int32_t index) = 0;
};
