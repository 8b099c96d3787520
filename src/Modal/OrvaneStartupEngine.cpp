/*
 * Provides the process-wide start-up engine. A concrete subclass forwards each call to the engine
 * library's global functions, turning QString arguments into wide strings that live only for that
 * call. setGlobalSetting goes through the factory's global property set instead. current creates
 * the forwarding instance lazily under a mutex, and setCurrent swaps in another instance or clears
 * the slot so that current builds a fresh forwarding one.
 */
#include "Modal/OrvaneStartupEngine.h"

#include <mutex>

#include "Kest/Runtime/IKestFactory.h"
#include "Kest/Runtime/IKestProperties.h"
#include "Kest/Runtime/KestComPtr.h"
#include "Kest/Runtime/KestKey.h"
#include "Kest/Runtime/KestRuntime.h"

namespace {

// The engine's start-up calls. Wide strings are the engine's UTF-32 wchar_t strings.
class KestStartupEngine final : public OrvaneStartupEngine {
  public:
    // The temporary wide string lasts until the end of the full expression, so the pointer is
    // valid only during the engine call.
    void SetAppPath(const QString& path) override { ::SetAppPath(path.toStdWString().c_str()); }
    void SetAppResourcePath(const QString& path, int length) override {
        ::SetAppResourcePath(path.toStdWString().c_str(), length);
    }
    void QLLogInit(int a, int b, int c, int d) override { ::QLLogInit(a, b, c, d); }
    void FCInitPlugins() override { ::FCInitPlugins(); }
    void SetCOMProfile(const QByteArray& utf8Path) override {
        ::SetCOMProfile(utf8Path.constData());
    }
    void KestSetDirectory(const QString& path, int type) override {
        ::KestSetDirectory(path.toStdWString().c_str(), type);
    }
    // Either failure, an error code or a null interface, returns without setting anything, and the
    // caller is not told.
    void setGlobalSetting(GlobalSetting key, int value) override {
        KestComPtr<IKestFactory> factory;
        if (FAILED(KestCommon::GetFactory(nullptr, factory.put())) || !factory)
            return;
        KestComPtr<IKestProperties> settings;
        if (FAILED(factory->GetGlobalSettings(settings.put())) || !settings)
            return;
        settings->SetInt(key == GlobalSetting::DecoderType
                             ? KestKey::GlobalSetting::kGlobalSetting_DecoderType
                             : KestKey::GlobalSetting::kGlobalSetting_AccType,
                         value);
    }
};

std::mutex g_mutex;
std::shared_ptr<OrvaneStartupEngine> g_current;

}  // namespace

OrvaneStartupEngine& OrvaneStartupEngine::current() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_current)
        g_current = std::make_shared<KestStartupEngine>();
    return *g_current;
}

void OrvaneStartupEngine::setCurrent(std::shared_ptr<OrvaneStartupEngine> engine) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_current = std::move(engine);
}
