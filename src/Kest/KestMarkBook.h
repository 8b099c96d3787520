#pragma once

// The timeline's mark book (IKestMarkBook) over KestTimeMap, which holds the rules.
//
// It owns one KestMarkdown and one KestFreeze object per mark and freeze, in the time map's
// order, and hands them out borrowed. Changes come from the main thread (the interface calls,
// and the marks' and freezes' setters, which edit the book through it); after each change the
// book publishes a new immutable time map that engine threads take with timeMap().
//
// Departures from the interface comments, kept on purpose: a range set on an existing mark is
// clipped to stay inside the clip and clear of its neighbours (KestTimeMap::setMarkRange)
// rather than refused.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Kest/IKestMarkBook.h"
#include "Kest/KestComPtr.h"
#include "Kest/KestFacet.h"
#include "Kest/KestTimeMap.h"

namespace kest {

class KestEffects;
class KestMarkdown;
class KestFreeze;

class KestMarkBook final : public KestFacet<IKestMarkBook> {
  public:
    // `owner`: the timeline (null for a standalone book). `effects` receives the render mode.
    KestMarkBook(IUnknown* owner, int32_t sourceFrames, std::shared_ptr<KestEffects> effects);

    // IKestMarkBook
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

    // The current time map, never changed afterwards (any thread).
    std::shared_ptr<const KestTimeMap> timeMap() const;
    // The markdowns-render switch (the timeline's kRender_MarkdownsEnable property). Any thread.
    void setMarkdownsEnabled(bool on);
    bool markdownsEnabled() const;
    int32_t renderMode() const;

    // For KestMarkdown and KestFreeze: their values, and an edit of the time map that is
    // published when `edit` answers true. Any thread.
    std::optional<KestMarkValues> markValues(KestTimeMap::Id id) const;
    std::optional<KestFreezeValues> freezeValues(KestTimeMap::Id id) const;
    bool edit(const std::function<bool(KestTimeMap&)>& edit);

  private:
    ~KestMarkBook() override;
    void publishLocked();

    mutable std::mutex mutex_;
    KestTimeMap map_;
    std::shared_ptr<const KestTimeMap> published_;
    std::shared_ptr<KestEffects> effects_;
    int32_t renderMode_ = 0;
    std::vector<KestComPtr<KestMarkdown>> marks_;  // in map order
    std::vector<KestComPtr<KestFreeze>> freezes_;  // in map order
};

}  // namespace kest
