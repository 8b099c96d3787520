/*
 * Makes new timelines, players and media encoders for the factory's callers, and hands out one
 * process-wide property store that holds the decoder type and the acceleration type, both starting
 * at 0. The store is built on first use and never deleted, so every reference GetGlobalSettings
 * gives out stays valid. globalDecoderType and globalAccelerationType read that same store.
 */
#include "Kest/Factory/KestFactory.h"

#include "Kest/Export/KestMediaEncoder.h"
#include "Kest/Factory/KestTimeline.h"
#include "Kest/Playback/KestPlayer.h"
#include "Kest/Runtime/KestComPtr.h"
#include "Kest/Runtime/KestPropertyStore.h"
#include "Kest/Runtime/KestStrings.h"

namespace kest {

namespace {

// The process-wide settings object; lives for the process.
KestPropertyStore& globalSettings() {
    // The local static is initialised once, even when the first calls race (C++11), and is never
    // destroyed, so no destructor runs at exit while callers may still hold references.
    static KestPropertyStore* store = new KestPropertyStore({
        {KestKey::GlobalSetting::kGlobalSetting_DecoderType, int32_t{0}},
        {KestKey::GlobalSetting::kGlobalSetting_AccType, int32_t{0}},
    });
    return *store;
}

// GetInt's result is ignored, so v starts at 0 for the case where it writes nothing.
int32_t readGlobal(KestPropertyKey key) {
    int32_t v = 0;
    globalSettings().GetInt(key, &v);
    return v;
}

}  // namespace

// The int32_t options argument is not used.
HRESULT KestFactory::CreateTimeline(const wchar_t* path, int32_t, IUnknown** object) {
    if (!path || !object)
        return E_POINTER;
    return KestTimeline::create(toUtf8(path), object);
}

HRESULT KestFactory::CreatePlayer(IUnknown** object) {
    if (!object)
        return E_POINTER;
    *object = static_cast<IKestPlayer*>(new KestPlayer(factoryPlayerOptions()));
    return S_OK;
}

HRESULT KestFactory::CreateMediaEncoder(int32_t, IUnknown** object) {
    if (!object)
        return E_POINTER;
    *object = static_cast<IKestMediaEncoder*>(new KestMediaEncoder());
    return S_OK;
}

HRESULT KestFactory::GetGlobalSettings(IKestProperties** settings) {
    if (!settings)
        return E_POINTER;
    // The caller receives its own reference and releases it later; the AddRef keeps the count
    // above the store's own.
    globalSettings().AddRef();
    *settings = &globalSettings();
    return S_OK;
}

int32_t globalDecoderType() {
    return readGlobal(KestKey::GlobalSetting::kGlobalSetting_DecoderType);
}
int32_t globalAccelerationType() {
    return readGlobal(KestKey::GlobalSetting::kGlobalSetting_AccType);
}

}  // namespace kest
