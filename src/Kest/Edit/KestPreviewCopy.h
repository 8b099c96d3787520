#pragma once

// The pre-render's preview copy of a clip: every source frame at one render size in an
// all-intra file (Motion JPEG in QuickTime), so that any frame, forwards or backwards, costs
// one picture decode. Owned by shared pointers (the timeline state and the renderers reading
// it); the file is removed when the last holder lets go.
//
// Disk use: about width x height x 0.25 bytes per frame at the quality used (under 60 kB a
// frame at 640 x 360); the pre-render refuses to write a copy estimated above
// kKestPreviewMaxBytes and the player then reads the source.

#include <cstdint>
#include <string>

#include "Kest/Runtime/KestUnknown.h"

namespace kest {

inline constexpr int64_t kKestPreviewMaxBytes = int64_t(4) << 30;  // 4 GiB

struct KestPreviewCopy {
    std::string path;  // the finished file
    KestSize size;     // its picture size: the render picture size it was made for
    int64_t frameCount = 0;

    KestPreviewCopy() = default;
    KestPreviewCopy(const KestPreviewCopy&) = delete;
    KestPreviewCopy& operator=(const KestPreviewCopy&) = delete;
    ~KestPreviewCopy();
};

// Records a preview file so that it is removed when the process ends, if no holder removed it
// before. Any thread.
void registerPreviewCopyPath(const std::string& path);

}  // namespace kest
