#pragma once

// Writes a preview copy (KestPreviewCopy.h): pictures of one size in Motion JPEG (every frame a
// keyframe) in a QuickTime file, one picture per source frame at the source's rate.
//
// Thread contract: one owner, one thread at a time.

#include <cstdint>
#include <memory>
#include <string>

#include "Kest/Media/KestVideoFrame.h"
#include "Kest/Runtime/KestUnknown.h"

namespace kest {

class KestPreviewWriter {
  public:
    // Null when the file or the encoder cannot be opened (the reason goes to the log).
    static std::unique_ptr<KestPreviewWriter> open(const std::string& path, KestSize size,
                                                   KestRational frameRate);
    ~KestPreviewWriter();
    KestPreviewWriter(const KestPreviewWriter&) = delete;
    KestPreviewWriter& operator=(const KestPreviewWriter&) = delete;

    // The next frame (Yuv420p at the writer's size, limited range). False on failure.
    bool write(const KestVideoFrame& frame);
    // Flushes and closes the file. False on failure.
    bool finish();
    int64_t bytesWritten() const;

  private:
    struct Impl;
    KestPreviewWriter();
    std::unique_ptr<Impl> d;
};

}  // namespace kest
