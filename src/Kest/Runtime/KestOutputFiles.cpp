#include "Kest/Runtime/KestOutputFiles.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <vector>

namespace kest {

namespace {

// Making and keeping a file happen under one lock, so a removal never misses a file just made.
std::mutex g_mutex;
std::set<std::string> g_files;

constexpr mode_t kOwnerOnlyMask = 077;

// The process's file-creation mask, read without setting it: umask(2) answers it only by
// replacing it, which would race with other threads making files. Owner-only when unreadable.
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            char* end = nullptr;
            const unsigned long mask = std::strtoul(line.c_str() + 6, &end, 8);
            return end != line.c_str() + 6 ? mode_t(mask & 0777) : kOwnerOnlyMask;
        }
    }
    return kOwnerOnlyMask;
}

}  // namespace

void ignoreFileSizeSignal() {
    ::signal(SIGXFSZ, SIG_IGN);
}

std::string makeUnfinishedFile(const std::string& pattern) {
    ignoreFileSizeSignal();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    std::lock_guard lock(g_mutex);
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return {};
    // mkstemp makes the file owner-only; the output keeps the mode of this file through its
    // rename, so it gets the one a newly made file would have. A failure leaves it owner-only.
    ::fchmod(fd, 0666 & ~currentUmask());
    ::close(fd);
    g_files.insert(name.data());
    return name.data();
}

void forgetUnfinishedFile(const std::string& path) {
    std::lock_guard lock(g_mutex);
    g_files.erase(path);
}

int removeUnfinishedFiles() {
    std::lock_guard lock(g_mutex);
    int removed = 0;
    for (const std::string& path : g_files) {
        if (::unlink(path.c_str()) == 0)
            ++removed;
    }
    g_files.clear();
    return removed;
}

}  // namespace kest
