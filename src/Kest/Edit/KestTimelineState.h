#pragma once

// What one opened timeline is: its probed file, its mark book arithmetic, its effect values and
// its render settings. Shared (std::shared_ptr) by the timeline object, its facets (mark book,
// repair, light room, LUT stage, task) and the renderers of the player, the encoder and the
// pre-render, so that any of them stays valid on its own.
//
// Threads: every public method locks; changes come from the main thread (but the motion
// analysis, stored by the pre-render's and the export's threads), snapshots are taken by engine
// threads. Each change that alters the rendered picture or timing bumps generation(), so a
// renderer can tell that its snapshot is stale; a paused player learns of it only when told to
// draw again, which the analysis callback below makes possible.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Kest/Edit/KestCubeLUTParser.h"
#include "Kest/Edit/KestEffects.h"
#include "Kest/Edit/KestMotionAnalysis.h"
#include "Kest/Edit/KestPreviewCopy.h"
#include "Kest/Edit/KestTimeMap.h"
#include "Kest/Media/KestMediaProbe.h"
#include "Kest/Runtime/KestCallbackSlot.h"
#include "Kest/Runtime/KestUnknown.h"

namespace kest {

// The effect values a renderer applies (a copy, taken at one instant).
struct KestEffectSettings {
    KestRepairValues repair;
    KestLightRoomValues lightRoom;
    std::string lutPath;                   // empty: no table
    std::shared_ptr<const KestLut3D> lut;  // lutPath parsed once by the LUT stage; null: none
    int renderMode = 0;
    std::shared_ptr<const KestMotionAnalysis> motion;
};

class KestTimelineState {
  public:
    explicit KestTimelineState(std::shared_ptr<const KestMediaProbe> probe);

    const KestMediaProbe& probe() const { return *probe_; }
    std::shared_ptr<const KestMediaProbe> sharedProbe() const { return probe_; }

    // Render settings. The render size defaults to the source size; the render rate is the
    // source's.
    KestSize renderSize() const;
    // False (nothing changes) for a size outside the render bound (KestRenderLimits.h). It starts
    // as the source's size, fitted into that bound.
    bool setRenderSize(KestSize size);
    // The picture inside the render size: the source's displayed proportions fitted into it
    // (fittedPictureSize), so a clip of other proportions (a turned one) is not stretched; the
    // view shows it between black bars. What the player renders and the pre-render copies.
    KestSize renderPictureSize() const;
    KestRational renderFrameRate() const;
    bool markdownsEnabled() const;
    void setMarkdownsEnabled(bool on);

    // The mark book arithmetic: read or change it under the lock.
    template <class F>
    auto readTimeMap(F&& f) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return f(timeMap_);
    }
    template <class F>
    auto editTimeMap(F&& f) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++generation_;
        return f(timeMap_);
    }
    KestTimeMap timeMapSnapshot() const;

    // Effect values.
    KestEffectSettings effects() const;
    // An edit that stores another motion analysis calls the analysis callback once the lock is
    // let go, on the editing thread.
    template <class F>
    auto editEffects(F&& f) {
        AnalysisWatch watch(*this);  // outlives the lock, so the callback runs without it
        std::lock_guard<std::mutex> lock(mutex_);
        ++generation_;
        ++effectsGeneration_;
        watch.before = effects_.motion;
        return f(effects_);
    }

    // Called with its context, on the thread that stored it, each time another motion analysis
    // is stored: the pictures drawn from then on are steadied by it. One callback per timeline;
    // null clears it. Any thread; returns once no call is in progress on another thread.
    using AnalysisCallback = void (*)(void* context);
    void setAnalysisCallback(AnalysisCallback callback, void* context);

    // Bumped by every change of the time map, the effects or the render size.
    uint64_t generation() const;
    // Bumped by every change of the effects only.
    uint64_t effectsGeneration() const;

    // The pre-render's preview copy, or null. Set by the pre-render task when a copy for the
    // current render size is finished; a renderer uses it only while its size is the renderer's.
    std::shared_ptr<const KestPreviewCopy> previewCopy() const;
    void setPreviewCopy(std::shared_ptr<const KestPreviewCopy> copy);

  private:
    // Compares the analysis before an edit with the one after it, when the edit has let go of
    // the lock.
    struct AnalysisWatch {
        explicit AnalysisWatch(KestTimelineState& state) : state(state) {}
        ~AnalysisWatch();
        KestTimelineState& state;
        std::shared_ptr<const KestMotionAnalysis> before;
    };

    std::shared_ptr<const KestMediaProbe> probe_;
    mutable std::mutex mutex_;
    KestSize renderSize_;
    bool markdownsEnabled_ = false;
    KestTimeMap timeMap_;
    KestEffectSettings effects_;
    uint64_t generation_ = 1;
    uint64_t effectsGeneration_ = 1;
    std::shared_ptr<const KestPreviewCopy> previewCopy_;
    KestCallbackSlot<AnalysisCallback> analysisCallback_;
};

}  // namespace kest
