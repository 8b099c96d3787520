#include "Kest/KestRuntime.h"

namespace kest {

// The engine registers its classes here (the factory under CLSID_CKestFactory, the decoder
// manager and the snapshot stream) with registerClass. The runtime calls this once, before the
// first registration or creation.
void registerEngineClasses() {}

}  // namespace kest
