#include "Kest/KestFactory.h"
#include "Kest/KestRuntime.h"

namespace kest {

// The engine's own classes. The runtime calls this once, before the first registration or
// creation; a class registered later (a test's fake) replaces the one made here.
void registerEngineClasses() {
    registerClass(CLSID_CKestFactory, [] {
        return static_cast<IUnknown*>(static_cast<IKestFactory*>(new KestFactory));
    });
}

}  // namespace kest
