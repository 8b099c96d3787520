#include "Kest/KestDecMgr.h"
#include "Kest/KestRuntime.h"
#include "Kest/KestSnapshotStream.h"

namespace kest {

// The engine registers its classes here (the factory under CLSID_CKestFactory, the decoder
// manager and the snapshot stream) with registerClass. The runtime calls this once, before the
// first registration or creation.
void registerEngineClasses() {
    registerClass(CLSID_CDecMgr, [] { return static_cast<IUnknown*>(new KestDecMgr()); });
    registerClass(CLSID_CSnapshotStream,
                  [] { return static_cast<IUnknown*>(new KestSnapshotStream()); });
}

}  // namespace kest
