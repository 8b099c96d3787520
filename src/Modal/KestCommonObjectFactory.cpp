#include "Modal/KestCommonObjectFactory.h"

#include <mutex>

#include "Kest/Runtime/KestRuntime.h"

namespace {

std::mutex& slotMutex() {
    static std::mutex m;
    return m;
}

// Never destroyed: the reference is kept to the end of the process, and giving it back during
// static destruction could reach engine objects that are already gone.
KestComPtr<IKestFactory>& slot() {
    static auto* s = new KestComPtr<IKestFactory>();
    return *s;
}

}  // namespace

KestComPtr<IKestFactory> KestCommonObjectFactory::getSiglentonFactory() {
    std::lock_guard lock(slotMutex());
    KestComPtr<IKestFactory>& factory = slot();
    if (!factory) {
        if (FAILED(KestCommon::GetFactory(nullptr, factory.put())))
            factory.reset();
    }
    return factory;
}

void KestCommonObjectFactory::resetForTesting() {
    KestComPtr<IKestFactory> old;
    {
        std::lock_guard lock(slotMutex());
        old = std::move(slot());
    }
}
