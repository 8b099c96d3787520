#pragma once

#include "Kest/Runtime/KestUnknown.h"

// Repair stages, switched with IKestRepair::SetStageEnable.
inline constexpr int32_t kKestRepairStage_LensCorrection = 0;
inline constexpr int32_t kKestRepairStage_Stabilization = 1;
inline constexpr int32_t kKestRepairStage_Denoise = 2;
inline constexpr int32_t kKestRepairStage_Defog = 3;

// Called on an engine thread with the context given to SetMotionAnalysisCallback. It must not
// block; it moves any work to the main thread.
using KestMotionAnalysisCallback = void (*)(void* context);

// The timeline's repair facet: lens correction, stabilisation, noise reduction and defog.
// Levels are integers 0 .. 100 (the panels offer smaller ranges). Getters answer S_OK
// (E_POINTER for a null out pointer); setters S_OK, or E_INVALIDARG for an unknown stage or a
// level outside 0 .. 100 (nothing changes then). Main thread (SetMotionAnalysisCallback any
// thread).
class IKestRepair : public IUnknown {
  public:
    static constexpr IID kIID = IID_IKestRepair;

    // A stage on or off. A new timeline has every stage off.
    virtual HRESULT GetStageEnable(int32_t stage, bool* enabled) = 0;
    virtual HRESULT SetStageEnable(int32_t stage, bool enabled) = 0;

    // Lens correction: the camera profile by name and its strength. *profile is the engine's
    // string (valid until the next SetLens; the caller does not free it), the empty string when
    // none is set. Setting an unknown profile name keeps the name and corrects nothing.
    virtual HRESULT GetLens(const wchar_t** profile, int32_t* level) = 0;
    virtual HRESULT SetLens(const wchar_t* profile, int32_t level) = 0;

    virtual HRESULT GetStabilityLevel(int32_t* level) = 0;
    virtual HRESULT SetStabilityLevel(int32_t level) = 0;
    virtual HRESULT GetDenoiseLevel(int32_t* level) = 0;
    virtual HRESULT SetDenoiseLevel(int32_t level) = 0;
    virtual HRESULT GetDefogLevel(int32_t* level) = 0;
    virtual HRESULT SetDefogLevel(int32_t level) = 0;

    // The stabilisation follows the camera's path, which the pre-render task and an export's
    // first pass find and store in the timeline (the pictures are steadied from then on).
    // `callback` is called on their thread each time they have stored one, so that a paused
    // player can be told to draw its picture again. The context is held without a reference; a
    // null callback clears it. Returns once no call is in progress on another thread.
    virtual HRESULT SetMotionAnalysisCallback(KestMotionAnalysisCallback callback,
                                              void* context) = 0;
};
