#include "Kest/Media/KestFrameDecoder.h"

#include <algorithm>
#include <cstdio>

extern "C" {
#include <libavutil/imgutils.h>
}

#include "Kest/Media/KestLocalInput.h"

namespace {
// Decode failures in a row after which the stream is given up.
constexpr int kMaxErrorsInARow = 64;
// Pictures at the end of the data that may stand in for missing ones: at most a decoder's
// reordering depth.
constexpr int64_t kMaxMissingAtEnd = 16;
}  // namespace

std::unique_ptr<KestFrameDecoder> KestFrameDecoder::open(
    std::shared_ptr<const KestMediaProbe> probe, int threads) {
    if (!probe)
        return nullptr;
    std::unique_ptr<KestFrameDecoder> d(new KestFrameDecoder());
    kest::VideoInput in = kest::openVideoInput(
        probe->path(), probe->videoStream(),
        [threads](AVCodecContext& dec) {
            dec.thread_count = threads;
            dec.thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
            // Without this the H.264 decoder drops, when it drains at the end of the file, the
            // pictures decoded after a seek to an open-GOP keyframe but before that keyframe
            // was shown. The damaged leading pictures it lets through lie before the keyframe
            // and are never given out.
            dec.flags2 |= AV_CODEC_FLAG2_SHOW_ALL;
        },
        "");
    if (!in.dec)
        return nullptr;
    d->fmt_ = std::move(in.fmt);
    d->dec_ = std::move(in.dec);
    d->pkt_ = kest::makePacket();
    d->keyframes_ = probe->keyframes();
    d->probe_ = std::move(probe);
    return d;
}

int64_t KestFrameDecoder::indexOf(int64_t pts) const {
    return probe_->frameIndexOfPts(pts);
}

int64_t KestFrameDecoder::pictureBytes() const {
    const int size = dec_->pix_fmt != AV_PIX_FMT_NONE
                         ? av_image_get_buffer_size(dec_->pix_fmt, dec_->width, dec_->height, 1)
                         : -1;
    return size > 0 ? size : int64_t(dec_->width) * dec_->height * 4;
}

int64_t KestFrameDecoder::keyframeAtOrBefore(int64_t index) const {
    auto it = std::upper_bound(keyframes_.begin(), keyframes_.end(), index);
    return it == keyframes_.begin() ? 0 : *(it - 1);
}

int KestFrameDecoder::readVideoPacket(AVPacket* pkt) {
    for (;;) {
        const int err = av_read_frame(fmt_.get(), pkt);
        if (err < 0)
            return err;
        if (pkt->stream_index == probe_->videoStream()) {
            if (probe_->timesFromDecodeOrder())
                pkt->pts = probe_->presentationTimeOfDecodeTime(pkt->dts).value_or(AV_NOPTS_VALUE);
            return 0;
        }
        av_packet_unref(pkt);
    }
}

void KestFrameDecoder::seekToStart() {
    AVStream* st = fmt_->streams[probe_->videoStream()];
    bool ok = false;
    if (avformat_index_get_entries_count(st) > 0) {
        const AVIndexEntry* e = avformat_index_get_entry(st, 0);
        ok = e && av_seek_frame(fmt_.get(), probe_->videoStream(), e->timestamp,
                                AVSEEK_FLAG_BACKWARD) >= 0;
    }
    if (!ok) {
        ok = avformat_seek_file(fmt_.get(), probe_->videoStream(), INT64_MIN, INT64_MIN, INT64_MAX,
                                0) >= 0;
    }
    if (!ok)
        av_seek_frame(fmt_.get(), -1, 0, AVSEEK_FLAG_BYTE);
}

bool KestFrameDecoder::seekFor(int64_t index) {
    auto it = std::upper_bound(keyframes_.begin(), keyframes_.end(), index);
    ptrdiff_t ki = (it - keyframes_.begin()) - 1;
    av_packet_unref(pkt_.get());
    havePeeked_ = false;
    for (;;) {
        if (ki < 0 || keyframes_[ki] <= 0) {
            seekToStart();
        } else {
            const int64_t ts = probe_->ptsOfFrameIndex(keyframes_[ki]);
            if (av_seek_frame(fmt_.get(), probe_->videoStream(), ts, AVSEEK_FLAG_BACKWARD) < 0) {
                seekToStart();
                ki = -1;
            }
        }
        avcodec_flush_buffers(dec_.get());
        flushed_ = false;
        pending_.reset();
        lastIndex_ = -1;
        if (readVideoPacket(pkt_.get()) < 0) {
            if (ki < 0)
                return false;
            --ki;
            continue;
        }
        havePeeked_ = true;
        if (ki < 0)
            return true;
        const int64_t t = pkt_->pts != AV_NOPTS_VALUE ? pkt_->pts : pkt_->dts;
        if (t == AV_NOPTS_VALUE)
            return true;
        const int64_t kp = indexOf(t);
        // An open GOP's keyframe is shown after its leading pictures: learn where it really is.
        if ((pkt_->flags & AV_PKT_FLAG_KEY) && kp > keyframes_[ki] &&
            (size_t(ki) + 1 == keyframes_.size() || kp < keyframes_[ki + 1])) {
            keyframes_[ki] = kp;
        }
        if (kp <= index)
            return true;
        // The landing keyframe shows after `index`: its leading pictures need the interval
        // before.
        av_packet_unref(pkt_.get());
        havePeeked_ = false;
        --ki;
    }
}

std::optional<KestFrameDecoder::Decoded> KestFrameDecoder::next() {
    if (pending_) {
        std::optional<Decoded> d = std::move(pending_);
        pending_.reset();
        return d;
    }
    kest::FramePtr frame = kest::makeFrame();
    int errorsInARow = 0;
    for (;;) {
        int err = avcodec_receive_frame(dec_.get(), frame.get());
        if (err == 0) {
            // The packet's own presentation time travels with its picture; the decoder's guess
            // from decode times only where the packet had none.
            const int64_t t =
                frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
            const int64_t index = t != AV_NOPTS_VALUE ? indexOf(t) : lastIndex_ + 1;
            if (index < 0) {  // before the first shown picture (edit list pre-roll)
                av_frame_unref(frame.get());
                continue;
            }
            lastIndex_ = index;
            return Decoded{std::move(frame), index};
        }
        if (err == AVERROR_EOF)
            return std::nullopt;
        if (err != AVERROR(EAGAIN)) {
            // A picture that failed to decode (a frame thread reports it here): the decoder
            // still holds the pictures after it, so go on feeding and draining it.
            std::fprintf(stderr, "Kest: video picture lost: %s\n", kest::errorText(err).c_str());
            if (++errorsInARow > kMaxErrorsInARow)
                return std::nullopt;
            if (flushed_)
                continue;
        }
        if (!havePeeked_) {
            if (flushed_)
                return std::nullopt;
            if (readVideoPacket(pkt_.get()) < 0) {
                // The end of the file, or the end of what a cut-short file holds: drain.
                flushed_ = true;
                avcodec_send_packet(dec_.get(), nullptr);
                continue;
            }
        }
        havePeeked_ = false;
        err = avcodec_send_packet(dec_.get(), pkt_.get());
        if (err == AVERROR(EAGAIN)) {
            // Not taken until a picture is received: keep it and send it again.
            havePeeked_ = true;
            continue;
        }
        av_packet_unref(pkt_.get());
        if (err < 0) {
            // A damaged packet costs its picture, not the stream.
            std::fprintf(stderr, "Kest: video packet skipped: %s\n", kest::errorText(err).c_str());
        }
    }
}

std::optional<KestFrameDecoder::Decoded> KestFrameDecoder::decodeTo(int64_t index) {
    if (index < 0 || index >= probe_->frameCount())
        return std::nullopt;
    const int64_t ahead = pending_ ? pending_->index : lastIndex_;
    // Decoding on is never slower than a seek that would land at or before the next picture
    // (so sequential reading runs through keyframes without flushing the decoder).
    const bool forward =
        lastIndex_ >= 0 && index > lastIndex_ && keyframeAtOrBefore(index) <= ahead + 1;
    if (!forward) {
        lastGiven_.reset();
        if (!seekFor(index))
            return std::nullopt;
    }

    std::optional<Decoded> held;
    for (;;) {
        std::optional<Decoded> d = next();
        if (!d) {
            // The file gives no picture from here on (cut short, or its last pictures'
            // references lost): the nearest earlier whole picture stands in.
            if (!held && lastGiven_)
                held = Decoded{kest::FramePtr(av_frame_clone(lastGiven_.get())), lastGivenShows_};
            // Only a few pictures can be missing where the data ends (those shown before
            // pictures decoded earlier); more means the file changed since it was probed.
            if (!held || !held->frame || index - held->index > kMaxMissingAtEnd)
                return std::nullopt;
            probe_->reportMissingPictures();
            const int64_t shows = held->index;
            held->index = index;
            return given(std::move(*held), shows);
        }
        if (d->index < index) {
            held = std::move(d);
            continue;
        }
        if (d->index == index)
            return given(std::move(*d), index);
        // `index` is missing from the stream: stand in its nearest earlier picture (the first
        // one read when there is none), keep the one read.
        Decoded stand;
        stand.index = index;
        const AVFrame* nearest = held         ? held->frame.get()
                                 : lastGiven_ ? lastGiven_.get()
                                              : d->frame.get();
        const int64_t shows = held ? held->index : lastGiven_ ? lastGivenShows_ : d->index;
        stand.frame.reset(av_frame_clone(nearest));
        probe_->reportMissingPictures();
        pending_ = std::move(d);
        lastIndex_ = index;
        if (!stand.frame)
            return std::nullopt;
        return given(std::move(stand), shows);
    }
}

KestFrameDecoder::Decoded KestFrameDecoder::given(Decoded d, int64_t shows) {
    lastGiven_.reset(av_frame_clone(d.frame.get()));
    lastGivenShows_ = shows;
    return d;
}
