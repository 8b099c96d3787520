#include "Modal/OrvaneStartupEngine.h"

#include <mutex>

namespace {

// Stands in until the engine's start-up calls exist: it does nothing.
class NoStartupEngine final : public OrvaneStartupEngine {
  public:
    void SetAppPath(const QString&) override {}
    void SetAppResourcePath(const QString&, int) override {}
    void QLLogInit(int, int, int, int) override {}
    void FCInitPlugins() override {}
    void SetCOMProfile(const QByteArray&) override {}
    void KestSetDirectory(const QString&, int) override {}
    void setGlobalSetting(GlobalSetting, int) override {}
};

std::mutex g_mutex;
std::shared_ptr<OrvaneStartupEngine> g_current;

}  // namespace

OrvaneStartupEngine& OrvaneStartupEngine::current() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_current)
        g_current = std::make_shared<NoStartupEngine>();
    return *g_current;
}

void OrvaneStartupEngine::setCurrent(std::shared_ptr<OrvaneStartupEngine> engine) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_current = std::move(engine);
}
