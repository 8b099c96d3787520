#include "Kest/Edit/KestPreviewCopy.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>

namespace kest {
namespace {

// Set when the record below has gone at exit. Trivially destructible, so it outlives every
// static: a copy that another static's destructor lets go after the record (a job still queued
// for the main thread may hold one) only removes its file.
std::atomic<bool> liveCopiesGone{false};

// Copies still held when the process ends (the tool keeps its timelines to the end) are removed
// then.
struct LiveCopies {
    std::mutex mutex;
    std::set<std::string> paths;
    ~LiveCopies() {
        for (const std::string& p : paths)
            std::remove(p.c_str());
        liveCopiesGone = true;
    }
};

LiveCopies& liveCopies() {
    static LiveCopies copies;
    return copies;
}

}  // namespace

void registerPreviewCopyPath(const std::string& path) {
    if (liveCopiesGone)
        return;  // the process is ending: its holder removes it
    LiveCopies& live = liveCopies();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.paths.insert(path);
}

KestPreviewCopy::~KestPreviewCopy() {
    if (path.empty())
        return;
    std::remove(path.c_str());
    if (liveCopiesGone)
        return;
    LiveCopies& live = liveCopies();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.paths.erase(path);
}

}  // namespace kest
