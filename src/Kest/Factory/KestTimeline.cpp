/*
 * Implements the timeline object. create probes the file through the probe cache and wraps the
 * result in a shared state; the timeline, its facets and its render sources all hold that state.
 * Facets (mark book, repair, light room, task) are made on first query under one mutex and then
 * kept, so repeated queries return the same object, while each render-source request makes a new
 * object. Property calls answer source and codec keys from the probe and render keys from the
 * state; only markdowns-enabled and render size can be set.
 */
#include "Kest/Factory/KestTimeline.h"

#include "Kest/Edit/KestRenderSource.h"
#include "Kest/Factory/KestTimelineFacets.h"
#include "Kest/Media/KestProbeCache.h"

#include <optional>

namespace kest {

namespace {

// Makes the facet on its first query and keeps it in `slot`; the lock stops two threads from both
// making one. The slot's reference belongs to the timeline and is dropped in the destructor, while
// QueryInterface adds the caller's. A maker that answers null gives E_NOINTERFACE and is tried
// again on the next query.
HRESULT giveFacet(std::mutex& mutex, IUnknown*& slot,
                  IUnknown* (*make)(std::shared_ptr<KestTimelineState>),
                  const std::shared_ptr<KestTimelineState>& state, REFIID iid, void** object) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!slot)
        slot = make(state);
    if (!slot)
        return E_NOINTERFACE;
    return slot->QueryInterface(iid, object);
}

// Narrows a probed value to int32_t. An empty optional means the probe did not find the value, and
// it is answered as KEST_E_NOPROPERTY rather than as 0.
template <class T>
HRESULT answer(const std::optional<T>& value, int32_t* out) {
    if (!out)
        return E_POINTER;
    if (!value)
        return KEST_E_NOPROPERTY;
    *out = static_cast<int32_t>(*value);
    return S_OK;
}

}  // namespace

HRESULT KestTimeline::create(const std::string& path, IUnknown** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    auto probe = KestProbeCache::probe(path);
    // A file the probe refuses leaves *object null.
    if (!probe)
        return KEST_E_CANNOTOPEN;
    auto* timeline = new KestTimeline(std::make_shared<KestTimelineState>(std::move(probe)));
    *object = static_cast<IKestTimelineBase*>(timeline);
    return S_OK;
}

KestTimeline::KestTimeline(std::shared_ptr<KestTimelineState> state) : state_(std::move(state)) {}

KestTimeline::~KestTimeline() {
    // Releases the references giveFacet kept. A facet a caller still holds keeps its own copy of
    // the state alive.
    for (IUnknown* facet : {markBook_, repair_, lightRoom_, task_}) {
        if (facet)
            facet->Release();
    }
}

HRESULT KestTimeline::queryOther(REFIID iid, void** object) {
    if (iid == IID_IKestMarkBook)
        return giveFacet(facetMutex_, markBook_, makeMarkBookFacet, state_, iid, object);
    if (iid == IID_IKestRepair)
        return giveFacet(facetMutex_, repair_, makeRepairFacet, state_, iid, object);
    // Both ids map to one lightRoom_ object, so a query for either returns the same facet.
    if (iid == IID_IKestLightRoomProcessor || iid == IID_IKestCubeLUT)
        return giveFacet(facetMutex_, lightRoom_, makeLightRoomFacet, state_, iid, object);
    if (iid == IID_IKestTask)
        return giveFacet(facetMutex_, task_, makeTaskFacet, state_, iid, object);
    // This request is not cached: each query returns a new render source over the same state.
    if (iid == IID_IKestRenderSourceInternal) {
        *object = static_cast<IKestRenderSourceInternal*>(new KestRenderSource(state_));
        return S_OK;
    }
    return E_NOINTERFACE;
}

HRESULT KestTimeline::GetRenderSources(IUnknown** playerSource, IUnknown** viewSource) {
    // Either pointer may be null; the call fails only when both are. Each non-null pointer gets
    // its own new source.
    if (!playerSource && !viewSource)
        return E_POINTER;
    for (IUnknown** out : {playerSource, viewSource}) {
        if (out)
            *out = static_cast<IKestRenderSourceInternal*>(new KestRenderSource(state_));
    }
    return S_OK;
}

HRESULT KestTimeline::GetInt(KestPropertyKey key, int32_t* value) {
    if (!value)
        return E_POINTER;
    const KestMediaProbe& p = state_->probe();
    switch (key) {
        case KestKey::MarkBook::Render::kRender_MarkdownsEnable:
            *value = state_->markdownsEnabled() ? 1 : 0;
            return S_OK;
        case KestKey::Render::kRender_Channels:
            return answer(p.channels(), value);
        case KestKey::Render::kRender_SampleRate:
            return answer(p.sampleRate(), value);
        case KestKey::Render::kRender_BitsPerSample:
            return answer(p.bitsPerSample(), value);
        case KestKey::Codec::Video::kFourCC:
            return answer(p.videoFourCC(), value);
        case KestKey::Codec::Video::kBitrate:
            return answer(p.videoBitRate(), value);
        case KestKey::Codec::Audio::kFourCC:
            return answer(p.audioFourCC(), value);
        case KestKey::Codec::Audio::kBitrate:
            return answer(p.audioBitRate(), value);
        default:
            return KEST_E_NOPROPERTY;
    }
}

HRESULT KestTimeline::SetInt(KestPropertyKey key, int32_t value) {
    if (key != KestKey::MarkBook::Render::kRender_MarkdownsEnable)
        return KEST_E_NOPROPERTY;
    // Only 0 and 1 are accepted; for example, 2 returns E_INVALIDARG and leaves the state as it
    // was.
    if (value != 0 && value != 1)
        return E_INVALIDARG;
    state_->setMarkdownsEnabled(value == 1);
    return S_OK;
}

HRESULT KestTimeline::GetSize(KestPropertyKey key, KestSize* value) {
    if (!value)
        return E_POINTER;
    if (key == KestKey::Source::kSource_Size) {
        *value = {state_->probe().width(), state_->probe().height()};
        return S_OK;
    }
    if (key == KestKey::Render::kRender_Size) {
        *value = state_->renderSize();
        return S_OK;
    }
    return KEST_E_NOPROPERTY;
}

HRESULT KestTimeline::SetSize(KestPropertyKey key, KestSize value) {
    if (key != KestKey::Render::kRender_Size)
        return KEST_E_NOPROPERTY;
    // The state decides which sizes it accepts; a refused size becomes E_INVALIDARG.
    return state_->setRenderSize(value) ? S_OK : E_INVALIDARG;
}

HRESULT KestTimeline::GetRational(KestPropertyKey key, KestRational* value) {
    if (!value)
        return E_POINTER;
    if (key == KestKey::Source::kSource_Framerate) {
        *value = state_->probe().frameRate();
        return S_OK;
    }
    if (key == KestKey::Render::kRender_Framerate) {
        *value = state_->renderFrameRate();
        return S_OK;
    }
    return KEST_E_NOPROPERTY;
}

// The render rate follows the source; the other rationals are read-only.
HRESULT KestTimeline::SetRational(KestPropertyKey, KestRational) {
    return KEST_E_NOPROPERTY;
}
HRESULT KestTimeline::GetFloat(KestPropertyKey, float* value) {
    // There are no float keys. A null pointer is reported before the missing key.
    return value ? KEST_E_NOPROPERTY : E_POINTER;
}
HRESULT KestTimeline::SetFloat(KestPropertyKey, float) {
    return KEST_E_NOPROPERTY;
}

// Reaches the state from a timeline or a render source through IKestRenderSourceInternal. A null
// argument, or an object without that interface, gives null. The reference QueryInterface adds is
// released once the shared pointer has been copied.
std::shared_ptr<KestTimelineState> timelineStateOf(IUnknown* sourceOrTimeline) {
    if (!sourceOrTimeline)
        return nullptr;
    IKestRenderSourceInternal* source = nullptr;
    if (FAILED(sourceOrTimeline->QueryInterface(IID_IKestRenderSourceInternal,
                                                reinterpret_cast<void**>(&source))) ||
        !source)
        return nullptr;
    auto state = source->timelineState();
    source->Release();
    return state;
}

}  // namespace kest
