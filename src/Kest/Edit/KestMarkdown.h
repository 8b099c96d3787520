/*
 * Declares the mark entry. It builds on KestBookEntry, bound to KestMarkValues and
 * KestTimeMap::mark, and adds the mark's range, speed, reverse and replay properties as getter and
 * setter pairs.
 */
#pragma once

// One mark of a KestMarkBook (IKestMarkdown); values, detaching and threads as KestBookEntry.

#include "Kest/Edit/KestBookEntry.h"
#include "Kest/Runtime/IKestMarkdown.h"

namespace kest {

// The constructors come from KestBookEntry, so KestMarkBook makes each mark from the timeline
// state and the mark's id.
class KestMarkdown final : public KestBookEntry<IKestMarkdown, KestMarkValues, &KestTimeMap::mark> {
  public:
    using KestBookEntry::KestBookEntry;

    HRESULT GetRange(KestRange* range) override;
    // Clipped, not refused (KestTimeMap::setMarkRange).
    HRESULT SetRange(const KestRange& range) override;
    HRESULT GetSpeedEnable(bool* enabled) override;
    HRESULT SetSpeedEnable(bool enabled) override;
    HRESULT GetSpeed(KestRational* speed) override;
    HRESULT SetSpeed(KestRational speed) override;
    HRESULT GetReverse(bool* reverse, bool* keepAudio) override;
    HRESULT SetReverse(bool reverse, bool keepAudio) override;
    HRESULT GetReplayEnable(bool* enabled) override;
    HRESULT SetReplayEnable(bool enabled) override;
    HRESULT GetReplayTimes(int32_t* times) override;
    HRESULT SetReplayTimes(int32_t times) override;
};

}  // namespace kest
