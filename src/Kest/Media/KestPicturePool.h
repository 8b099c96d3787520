#pragma once

// RGBA pictures of one size, taken back when their last holder lets go and handed out again,
// so that a frame neither maps nor clears fresh pages. The pictures handed out keep the pool
// alive; their holders may let go on any thread. At most kMaxKept idle pictures are kept; the
// ones in flight are bounded by their users' queues.
//
// Thread contract: any thread.

#include <memory>
#include <mutex>
#include <vector>

#include "Kest/Media/KestPicture.h"

namespace kest {

class KestPicturePool : public std::enable_shared_from_this<KestPicturePool> {
  public:
    static constexpr size_t kMaxKept = 12;

    // Made shared only: the pictures' deleters hold the pool.
    static std::shared_ptr<KestPicturePool> create() {
        return std::shared_ptr<KestPicturePool>(new KestPicturePool());
    }

    // A picture of this size (rows padded as KestPicture::make pads them) whose pixels the caller
    // writes in full before sharing it. Empty pixels for a size that is not positive.
    std::shared_ptr<KestPicture> get(int width, int height) {
        std::unique_ptr<KestPicture> pic;
        {
            std::lock_guard lock(mutex_);
            while (!idle_.empty() && !pic) {
                pic = std::move(idle_.back());
                idle_.pop_back();
                if (pic->width != width || pic->height != height)
                    pic.reset();  // from before a size change
            }
        }
        if (!pic)
            pic = std::make_unique<KestPicture>(KestPicture::make(width, height));
        return std::shared_ptr<KestPicture>(
            pic.release(), [pool = shared_from_this()](KestPicture* p) { pool->put(p); });
    }

  private:
    KestPicturePool() = default;

    void put(KestPicture* p) {
        std::unique_ptr<KestPicture> pic(p);
        std::lock_guard lock(mutex_);
        if (idle_.size() < kMaxKept)
            idle_.push_back(std::move(pic));
    }

    std::mutex mutex_;
    std::vector<std::unique_ptr<KestPicture>> idle_;
};

}  // namespace kest
