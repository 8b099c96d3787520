#include "Kest/Media/KestProbeCache.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <optional>

namespace {

// What identifies one version of a file at a path.
struct Signature {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const Signature&) const = default;
};

std::optional<Signature> signatureOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return Signature{st.st_dev, st.st_ino, st.st_size,
                     int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

struct Record {
    std::weak_ptr<const KestMediaProbe> probe;
    Signature signature;
    std::shared_ptr<std::mutex> probing;  // held while this path is probed
};

std::mutex gMutex;
std::map<std::string, Record>& records() {  // guarded by gMutex
    static std::map<std::string, Record> map;
    return map;
}

std::shared_ptr<const KestMediaProbe> findLocked(const std::string& path,
                                                 const Signature& signature) {
    auto it = records().find(path);
    if (it == records().end() || !(it->second.signature == signature))
        return nullptr;
    return it->second.probe.lock();
}

// Records of probes that are gone and not being made again.
void sweepLocked() {
    std::erase_if(records(), [](const auto& entry) {
        const Record& r = entry.second;
        return r.probe.expired() && r.probing.use_count() <= 1;
    });
}

}  // namespace

std::shared_ptr<const KestMediaProbe> KestProbeCache::probe(const std::string& path) {
    const std::optional<Signature> signature = signatureOf(path);
    if (!signature)
        return KestMediaProbe::open(path);  // nothing there to share; open() says why
    std::shared_ptr<std::mutex> probing;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (auto found = findLocked(path, *signature))
            return found;
        Record& r = records()[path];
        if (!r.probing)
            r.probing = std::make_shared<std::mutex>();
        probing = r.probing;
    }
    std::shared_ptr<const KestMediaProbe> made;
    {
        std::lock_guard<std::mutex> probingLock(*probing);
        {
            std::lock_guard<std::mutex> lock(gMutex);
            if (auto found = findLocked(path, *signature))
                return found;  // made by the ask this one waited for
        }
        made = KestMediaProbe::open(path);
        std::lock_guard<std::mutex> lock(gMutex);
        if (made) {
            Record& r = records()[path];
            r.probe = made;
            r.signature = *signature;
        }
    }
    // Unlocked and let go first: the sweep may drop the record and its mutex.
    probing.reset();
    std::lock_guard<std::mutex> lock(gMutex);
    sweepLocked();
    return made;
}
