#pragma once

// The engine's timeline: one media file opened for editing (IKestFactory::CreateTimeline).
// It answers IKestTimelineBase, IKestProperties (the Source, Render, MarkBook::Render and Codec
// keys of KestKey.h) and, through its facets, IKestMarkBook, IKestRepair,
// IKestLightRoomProcessor (with IKestCubeLUT) and IKestTask. Facets and render sources share the
// timeline's state, so each stays usable while it is held, also after the timeline itself is
// released. Any thread (each call takes the state's lock).

#include <memory>
#include <mutex>
#include <string>

#include "Kest/Edit/KestTimelineState.h"
#include "Kest/Runtime/IKestProperties.h"
#include "Kest/Runtime/IKestTimelineBase.h"
#include "Kest/Runtime/KestObject.h"

namespace kest {

class KestTimeline final : public KestObject<IKestTimelineBase, IKestProperties> {
  public:
    // Opens `path` (UTF-8). KEST_E_CANNOTOPEN when the file is refused or has no video.
    static HRESULT create(const std::string& path, IUnknown** object);

    explicit KestTimeline(std::shared_ptr<KestTimelineState> state);

    std::shared_ptr<KestTimelineState> state() const { return state_; }

    // IKestTimelineBase
    HRESULT GetRenderSources(IUnknown** playerSource, IUnknown** viewSource) override;

    // IKestProperties
    HRESULT GetInt(KestPropertyKey key, int32_t* value) override;
    HRESULT SetInt(KestPropertyKey key, int32_t value) override;
    HRESULT GetSize(KestPropertyKey key, KestSize* value) override;
    HRESULT SetSize(KestPropertyKey key, KestSize value) override;
    HRESULT GetRational(KestPropertyKey key, KestRational* value) override;
    HRESULT SetRational(KestPropertyKey key, KestRational value) override;
    HRESULT GetFloat(KestPropertyKey key, float* value) override;
    HRESULT SetFloat(KestPropertyKey key, float value) override;

  protected:
    HRESULT queryOther(REFIID iid, void** object) override;

  private:
    std::shared_ptr<KestTimelineState> state_;
    std::mutex facetMutex_;
    // Facets made on first query and kept, so every query answers the same object.
    IUnknown* markBook_ = nullptr;
    IUnknown* repair_ = nullptr;
    IUnknown* lightRoom_ = nullptr;
    IUnknown* task_ = nullptr;

  protected:
    ~KestTimeline() override;
};

}  // namespace kest
