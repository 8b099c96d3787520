#pragma once

#include "Kest/Runtime/IKestProperties.h"
#include "Kest/Runtime/KestUnknown.h"

// The engine's factory (KestCommon::GetFactory). Every creation answers its object in *object
// carrying one reference, or null with a failure code. Any thread; the factory itself holds no
// per-caller state.
class IKestFactory : public IUnknown {
  public:
    static constexpr IID kIID = IID_IKestFactory;

    // Opens a media file as a new timeline (the caller queries it for IKestTimelineBase).
    // `path`: zero-terminated wide path. `options`: 0 (the only value callers pass: open the
    // first video and first audio stream). KEST_E_CANNOTOPEN when the file cannot be opened or
    // holds no decodable video; E_POINTER for a null path or out pointer.
    virtual HRESULT CreateTimeline(const wchar_t* path, int32_t options, IUnknown** object) = 0;

    // A new player (the caller queries it for IKestPlayer). E_OUTOFMEMORY / E_FAIL on failure.
    virtual HRESULT CreatePlayer(IUnknown** object) = 0;

    // A new media encoder (the caller queries it for IKestMediaEncoder). `options`: 0 (the only
    // value callers pass). E_FAIL when no encoder can be made.
    virtual HRESULT CreateMediaEncoder(int32_t options, IUnknown** object) = 0;

    // The engine's process-wide settings (KestKey::GlobalSetting keys); the same set on every
    // call. Settings apply to timelines opened afterwards.
    virtual HRESULT GetGlobalSettings(IKestProperties** settings) = 0;
};
