#pragma once

// A media file's information as IDecMgr answers it, made from the engine's probe: the clip's
// duration (its frame count over its frame rate) and one program listing the streams the engine
// uses: the chosen video stream (with its picture size) and, when there is one, the chosen
// audio stream. Data, timecode and cover-art streams are left out, so a caller that takes the
// last picture size it finds gets the video's. Immutable; any thread.

#include <memory>
#include <vector>

#include "Kest/Media/KestMediaProbe.h"
#include "Kest/Runtime/IMediaInfo.h"
#include "Kest/Runtime/KestObject.h"

namespace kest {

class KestMediaInfo final : public KestObject<IMediaInfo> {
  public:
    // `detail`: the kKestMediaInfoDetail_ bits asked for; what is not asked for reads as
    // unknown (duration 0, no programs, no picture sizes).
    // The information holds the probe, so that it stays shared (KestProbeCache) while the
    // information is in use.
    KestMediaInfo(std::shared_ptr<const KestMediaProbe> probe, int32_t detail);

    HRESULT GetDuration(double* seconds) override;
    int32_t GetProgramCount() override;
    int32_t GetStreamCount(int32_t program) override;
    const KestSize* GetStreamPictureSize(int32_t program, int32_t stream) override;

  private:
    struct Stream {
        bool hasPicture = false;
        KestSize size;
    };
    std::shared_ptr<const KestMediaProbe> probe_;
    double duration_ = 0;
    bool listsStreams_ = false;
    std::vector<Stream> streams_;
};

}  // namespace kest
