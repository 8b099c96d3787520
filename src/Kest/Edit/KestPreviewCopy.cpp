#include "Kest/Edit/KestPreviewCopy.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace kest {
namespace {

// Copies still held when the process ends (the tool keeps its timelines to the end) are removed
// then.
struct LiveCopies {
    std::mutex mutex;
    std::set<std::string> paths;
    ~LiveCopies() {
        for (const std::string& p : paths)
            std::remove(p.c_str());
    }
};

LiveCopies& liveCopies() {
    static LiveCopies copies;
    return copies;
}

}  // namespace

void registerPreviewCopyPath(const std::string& path) {
    LiveCopies& live = liveCopies();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.paths.insert(path);
}

KestPreviewCopy::~KestPreviewCopy() {
    if (path.empty())
        return;
    std::remove(path.c_str());
    LiveCopies& live = liveCopies();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.paths.erase(path);
}

}  // namespace kest
