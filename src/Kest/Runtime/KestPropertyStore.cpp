/*
 * Builds the property store from its accepted keys and defaults, and copies out every value under
 * its lock.
 */
#include "Kest/Runtime/KestPropertyStore.h"

namespace kest {

KestPropertyStore::KestPropertyStore(std::map<KestPropertyKey, KestPropertyValue> accepted)
    : values_(std::move(accepted)) {}

std::map<KestPropertyKey, KestPropertyValue> KestPropertyStore::values() const {
    // Holding the lock keeps a concurrent setter from changing the map while it is being copied.
    std::lock_guard<std::mutex> lock(mutex_);
    return values_;
}

}  // namespace kest
