#pragma once

#include "Kest/Runtime/KestUnknown.h"

// One mark of a mark book (IKestMarkBook): a range of source frames played at its own speed,
// possibly reversed and replayed. Getters answer S_OK and fill their out values (E_POINTER for a
// null out pointer). Setters answer S_OK, or E_INVALIDARG for a value the mark does not accept
// (nothing changes then). Main thread; reads also from engine threads.
class IKestMarkdown : public IUnknown {
  public:
    static constexpr IID kIID = IID_IKestMarkdown;

    // Source frames covered, both ends included.
    virtual HRESULT GetRange(KestRange* range) = 0;
    // The range is clipped to stay inside the clip, at least one frame long and clear of the
    // neighbouring marks, so the mark keeps its place; E_UNEXPECTED once the mark was removed.
    virtual HRESULT SetRange(const KestRange& range) = 0;

    // Whether the speed applies.
    virtual HRESULT GetSpeedEnable(bool* enabled) = 0;
    virtual HRESULT SetSpeedEnable(bool enabled) = 0;
    // Speed factor as a rational (1/1 normal, 15/10 one and a half times). E_INVALIDARG for a
    // denominator of 0 or a factor of 0 or less.
    virtual HRESULT GetSpeed(KestRational* speed) = 0;
    virtual HRESULT SetSpeed(KestRational speed) = 0;

    // Reverse playback of the range, and whether its audio plays reversed with it (keepAudio)
    // rather than being muted.
    virtual HRESULT GetReverse(bool* reverse, bool* keepAudio) = 0;
    virtual HRESULT SetReverse(bool reverse, bool keepAudio) = 0;

    // Replay: the range plays `times` times in all when replay is enabled.
    virtual HRESULT GetReplayEnable(bool* enabled) = 0;
    virtual HRESULT SetReplayEnable(bool enabled) = 0;
    // E_INVALIDARG for a count below 1.
    virtual HRESULT GetReplayTimes(int32_t* times) = 0;
    virtual HRESULT SetReplayTimes(int32_t times) = 0;
};
