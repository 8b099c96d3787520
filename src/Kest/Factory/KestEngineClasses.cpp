#include "Kest/Factory/KestFactory.h"
#include "Kest/Media/KestDecMgr.h"
#include "Kest/Runtime/KestRuntime.h"
#include "Kest/Thumbnails/KestSnapshotStream.h"

namespace kest {

// The engine's own classes. The runtime calls this once, before the first registration or
// creation; a class registered later (a test's fake) replaces the one made here.
void registerEngineClasses() {
    registerClass(CLSID_CKestFactory, [] {
        return static_cast<IUnknown*>(static_cast<IKestFactory*>(new KestFactory));
    });
    registerClass(CLSID_CDecMgr, [] { return static_cast<IUnknown*>(new KestDecMgr); });
    registerClass(CLSID_CSnapshotStream,
                  [] { return static_cast<IUnknown*>(new KestSnapshotStream()); });
}

}  // namespace kest
