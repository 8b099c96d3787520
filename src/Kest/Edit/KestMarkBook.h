#pragma once

// The timeline's mark book (IKestMarkBook) over the timeline's shared state, whose KestTimeMap
// holds the rules (KestTimeMap.h).
//
// It owns one KestMarkdown and one KestFreeze object per mark and freeze, in the time map's
// order, and hands them out borrowed. A removed mark or freeze is detached (it answers
// E_UNEXPECTED and no longer shapes the picture) and kept until the book ends, so a borrowed
// pointer never dangles. Renderers read the time map from the state (timeMapSnapshot).
//
// Departure from the interface comment, on purpose: a range set on an existing mark is clipped
// to stay inside the clip, at least one frame, and clear of its neighbours rather than refused.
//
// Threads: changes from the main thread; counts and positions from any thread.

#include <memory>
#include <mutex>
#include <vector>

#include "Kest/Edit/KestTimelineState.h"
#include "Kest/Runtime/IKestMarkBook.h"
#include "Kest/Runtime/KestComPtr.h"
#include "Kest/Runtime/KestObject.h"

namespace kest {

class KestMarkdown;
class KestFreeze;

class KestMarkBook final : public KestObject<IKestMarkBook> {
  public:
    explicit KestMarkBook(std::shared_ptr<KestTimelineState> state);

    int32_t GetSourceDuration() override;
    int32_t GetRenderDuration() override;
    int32_t GetRenderPosition(int32_t sourceFrame) override;
    int32_t GetWardPosition(int32_t frame, bool forward) override;
    HRESULT SetRenderMode(int32_t mode) override;
    HRESULT AddMarkdown(KestRange& range, IKestMarkdown** mark) override;
    HRESULT RemoveMarkdown(IKestMarkdown* mark) override;
    int32_t GetMarkdownCount() override;
    IKestMarkdown* GetMarkdown(int32_t index) override;
    HRESULT AddFreeze(int32_t position, IKestFreeze** freeze) override;
    HRESULT RemoveFreeze(IKestFreeze* freeze) override;
    int32_t GetFreezeCount() override;
    IKestFreeze* GetFreeze(int32_t index) override;

  private:
    ~KestMarkBook() override;

    // Marks and freezes join and leave the book and are handed out alike; each takes mutex_.
    // `add` makes the entry in the time map and answers its id, nothing when refused.
    template <class Interface, class Entry, class Add>
    HRESULT addEntry(std::vector<KestComPtr<Entry>>& list, Interface** entry,
                     int (KestTimeMap::*indexOf)(KestTimeMap::Id) const, Add add);
    template <class Interface, class Entry>
    HRESULT removeEntry(std::vector<KestComPtr<Entry>>& list, Interface* entry,
                        bool (KestTimeMap::*remove)(KestTimeMap::Id));
    template <class Entry>
    Entry* entryAt(const std::vector<KestComPtr<Entry>>& list, int32_t index);

    std::shared_ptr<KestTimelineState> state_;
    std::mutex mutex_;  // the lists below; taken before the state's lock, never inside it
    std::vector<KestComPtr<KestMarkdown>> marks_;  // in the time map's order
    std::vector<KestComPtr<KestFreeze>> freezes_;  // in the time map's order
    std::vector<KestComPtr<IUnknown>> retired_;    // removed, detached, kept until the end
};

}  // namespace kest
