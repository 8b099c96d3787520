#include "Kest/Runtime/KestOutputFiles.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <vector>

namespace kest {

namespace {

// Making and keeping a file happen under one lock, so a removal never misses a file just made.
std::mutex g_mutex;
std::set<std::string> g_files;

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
