/*
 * Implements the timeline state's accessors. Most getters copy their field under mutex_, and a
 * changed render size bumps generation_ so that renderers can tell their snapshots are stale. The
 * constructor fits the source size into the render bound and sizes the time map from the probe's
 * frame count. After an effects edit stores another motion analysis, the analysis watch runs the
 * callback outside the lock.
 */
#include "Kest/Edit/KestTimelineState.h"

#include "Kest/Runtime/KestRenderLimits.h"

namespace kest {

// probe_ is declared before renderSize_ and timeMap_, so it is already set when their initialisers
// read it.
KestTimelineState::KestTimelineState(std::shared_ptr<const KestMediaProbe> probe)
    : probe_(std::move(probe)),
      renderSize_(fitRenderSize({probe_->width(), probe_->height()})),
      timeMap_(probe_->frameCount()) {
    // Marks shape the picture only while the player plays; the encoder always applies them.
    timeMap_.setMarkdownsEnabled(false);
}

KestSize KestTimelineState::renderSize() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return renderSize_;
}

KestSize KestTimelineState::renderPictureSize() const {
    // probe_ is never reassigned after construction, so reading it needs no lock; renderSize()
    // takes the lock itself.
    return fittedPictureSize({probe_->width(), probe_->height()}, renderSize());
}

bool KestTimelineState::setRenderSize(KestSize size) {
    // The check runs before locking, so a rejected size leaves both the size and generation_
    // untouched.
    if (!isRenderSizeAllowed(size))
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    // Setting the current size again returns true without bumping generation_, so renderers keep
    // their snapshots.
    if (size.width != renderSize_.width || size.height != renderSize_.height) {
        renderSize_ = size;
        ++generation_;
    }
    return true;
}

KestRational KestTimelineState::renderFrameRate() const {
    // The rate comes straight from the probe, so it never changes with setRenderSize.
    return probe_->frameRate();
}

bool KestTimelineState::markdownsEnabled() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return markdownsEnabled_;
}

void KestTimelineState::setMarkdownsEnabled(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    markdownsEnabled_ = on;
    // Keeps the time map's own flag in step, so later snapshots carry it.
    timeMap_.setMarkdownsEnabled(on);
}

KestTimeMap KestTimelineState::timeMapSnapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return timeMap_;
}

KestEffectSettings KestTimelineState::effects() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return effects_;
}

uint64_t KestTimelineState::generation() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return generation_;
}

uint64_t KestTimelineState::effectsGeneration() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return effectsGeneration_;
}

std::shared_ptr<const KestPreviewCopy> KestTimelineState::previewCopy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return previewCopy_;
}

void KestTimelineState::setPreviewCopy(std::shared_ptr<const KestPreviewCopy> copy) {
    std::lock_guard<std::mutex> lock(mutex_);
    previewCopy_ = std::move(copy);
}

void KestTimelineState::setAnalysisCallback(AnalysisCallback callback, void* context) {
    analysisCallback_.set(callback, context);
}

KestTimelineState::AnalysisWatch::~AnalysisWatch() {
    bool stored = false;
    {
        std::lock_guard<std::mutex> lock(state.mutex_);
        // This compares pointers, not contents. It fires only when the edit left a non-null
        // analysis other than the one captured before it; clearing the analysis or storing the
        // same pointer again stays silent.
        stored = state.effects_.motion && state.effects_.motion != before;
    }
    // The call runs after the lock is released, so a callback that reads this state back does not
    // block on mutex_.
    if (stored)
        state.analysisCallback_.call();
}

}  // namespace kest
