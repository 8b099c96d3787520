/*
 * Builds the IDecMgr view once, in the constructor, from a probe it keeps alive; the getters only
 * read what the constructor set. Each detail bit decides whether its field gets filled; unset ones
 * keep their defaults.
 */
#include "Kest/Media/KestMediaInfo.h"

#include "Kest/Runtime/IDecMgr.h"

namespace kest {

KestMediaInfo::KestMediaInfo(std::shared_ptr<const KestMediaProbe> probe, int32_t detail)
    : probe_(std::move(probe)) {
    const KestMediaProbe& p = *probe_;
    if (detail & kKestMediaInfoDetail_Duration) {
        const KestRational rate = p.frameRate();
        // Frames over rate: 300 frames at 30000/1001 give 300 * 1001 / 30000 = 10.01 seconds.
        if (rate.isValid())
            duration_ = double(p.frameCount()) * rate.den / rate.num;
    }
    listsStreams_ = (detail & kKestMediaInfoDetail_Streams) != 0;
    if (listsStreams_) {
        Stream video;
        if (detail & kKestMediaInfoDetail_PictureSize) {
            video.hasPicture = true;
            video.size = KestSize{p.width(), p.height()};
        }
        // The video entry comes first and is listed even without the picture-size bit, then
        // without a size.
        streams_.push_back(video);
        if (p.hasAudio())
            streams_.push_back(Stream{});
    }
}

HRESULT KestMediaInfo::GetDuration(double* seconds) {
    if (!seconds)
        return E_POINTER;
    *seconds = duration_;
    return S_OK;
}

int32_t KestMediaInfo::GetProgramCount() {
    return listsStreams_ ? 1 : 0;
}

int32_t KestMediaInfo::GetStreamCount(int32_t program) {
    // Only program 0 exists, and only when streams were asked for.
    return listsStreams_ && program == 0 ? int32_t(streams_.size()) : 0;
}

const KestSize* KestMediaInfo::GetStreamPictureSize(int32_t program, int32_t stream) {
    if (!listsStreams_ || program != 0 || stream < 0 || size_t(stream) >= streams_.size()) {
        return nullptr;
    }
    const Stream& s = streams_[size_t(stream)];
    return s.hasPicture ? &s.size : nullptr;
}

}  // namespace kest
