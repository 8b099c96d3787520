/*
 * Produces small BGRA thumbnails of a video stream at a fixed size. open builds a demuxer and a
 * keyframe-only decoder for the probe's video stream; keyframe seeks near a frame index and
 * decodes the first keyframe found, while exactFrame hands off to a lazily opened KestFrameDecoder
 * for the precise frame. Both paths end in scaled, which converts to BGRA with a reused swscale
 * context and returns rows bottom-up, tagged with the frame index actually shown. open must
 * succeed before any other call.
 */
#include "Kest/KestThumbnailDecoder.h"

#include <cstdio>
#include <cstring>

#include "Kest/KestFrameDecoder.h"
#include "Kest/KestLocalInput.h"

namespace {
// The full-range "J" formats are deprecated in swscale: name the plain format and its range.
AVPixelFormat plainFormat(AVPixelFormat f, bool& fullRange) {
    // Only the J formats are full range: for example YUVJ420P becomes YUV420P with fullRange true,
    // while NV12 comes back unchanged with fullRange false.
    fullRange = true;
    switch (f) {
        case AV_PIX_FMT_YUVJ420P:
            return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P:
            return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P:
            return AV_PIX_FMT_YUV444P;
        case AV_PIX_FMT_YUVJ440P:
            return AV_PIX_FMT_YUV440P;
        default:
            fullRange = f == AV_PIX_FMT_YUVJ411P;
            return f == AV_PIX_FMT_YUVJ411P ? AV_PIX_FMT_YUV411P : f;
    }
}

// Packets read after a seek before giving up on finding the keyframe.
constexpr int kMaxPacketsToKeyframe = 64;
}  // namespace

KestThumbnailDecoder::~KestThumbnailDecoder() = default;

std::unique_ptr<KestThumbnailDecoder> KestThumbnailDecoder::open(
    std::shared_ptr<const KestMediaProbe> probe, int width, int height) {
    if (!probe || width <= 0 || height <= 0)
        return nullptr;
    std::unique_ptr<KestThumbnailDecoder> d(new KestThumbnailDecoder());
    d->fmt_ = kest::openLocalInput(probe->path());
    if (!d->fmt_)
        return nullptr;
    const int vs = probe->videoStream();
    if (vs < 0 || unsigned(vs) >= d->fmt_->nb_streams)
        return nullptr;
    if (avformat_find_stream_info(d->fmt_.get(), nullptr) < 0)
        return nullptr;
    for (unsigned i = 0; i < d->fmt_->nb_streams; ++i) {
        // Only the video stream's packets are demuxed; the demuxer drops all others.
        d->fmt_->streams[i]->discard = int(i) == vs ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    const AVStream* st = d->fmt_->streams[vs];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec)
        return nullptr;
    d->dec_.reset(avcodec_alloc_context3(codec));
    if (!d->dec_ || avcodec_parameters_to_context(d->dec_.get(), st->codecpar) < 0)
        return nullptr;
    // One picture at a time: frame threads would only add delay; slices still spread.
    d->dec_->thread_count = 0;
    d->dec_->thread_type = FF_THREAD_SLICE;
    d->dec_->pkt_timebase = st->time_base;
    // The decoder drops every non-key picture, which is why keyframe can drain after sending a
    // single packet.
    d->dec_->skip_frame = AVDISCARD_NONKEY;
    if (int err = avcodec_open2(d->dec_.get(), codec, nullptr); err < 0) {
        std::fprintf(stderr, "Kest: thumbnails: cannot open the video decoder: %s\n",
                     kest::errorText(err).c_str());
        return nullptr;
    }
    d->pkt_ = kest::makePacket();
    d->frame_ = kest::makeFrame();
    d->width_ = width;
    d->height_ = height;
    d->probe_ = std::move(probe);
    return d;
}

std::optional<KestThumbnailDecoder::Picture> KestThumbnailDecoder::keyframe(int64_t keyframe) {
    const KestMediaProbe& p = *probe_;
    const AVRational tb{int(p.videoTimeBase().num), int(p.videoTimeBase().den)};
    const AVRational rate{int(p.frameRate().num), int(p.frameRate().den)};
    const int64_t ts = kest::ptsOfFrameIndex(keyframe, p.videoStartPts(), tb, rate);
    // Clears anything left from an earlier call before seeking backward to the keyframe at or
    // before ts.
    avcodec_flush_buffers(dec_.get());
    if (av_seek_frame(fmt_.get(), p.videoStream(), ts, AVSEEK_FLAG_BACKWARD) < 0)
        return std::nullopt;
    bool sent = false;
    for (int n = 0; n < kMaxPacketsToKeyframe && !sent; ++n) {
        if (av_read_frame(fmt_.get(), pkt_.get()) < 0)
            break;
        // Packets from other streams, or that are not keyframes, are skipped; the loop stops at
        // the first keyframe the decoder accepts or after 64 packets.
        if (pkt_->stream_index == p.videoStream() && (pkt_->flags & AV_PKT_FLAG_KEY)) {
            sent = avcodec_send_packet(dec_.get(), pkt_.get()) >= 0;
        }
        av_packet_unref(pkt_.get());
    }
    if (!sent)
        return std::nullopt;
    // Drain: the keyframe is the only picture the decoder holds.
    avcodec_send_packet(dec_.get(), nullptr);
    std::optional<Picture> result;
    for (;;) {
        const int err = avcodec_receive_frame(dec_.get(), frame_.get());
        if (err < 0)
            break;
        if (!result) {
            const int64_t t = frame_->best_effort_timestamp;
            // The index comes from the decoded picture's own timestamp, so it names the keyframe
            // actually reached, which can be earlier than the one asked for; without a timestamp
            // the requested index is used, and negatives clamp to 0.
            const int64_t index = t != AV_NOPTS_VALUE
                                      ? kest::frameIndexOfPts(t, p.videoStartPts(), tb, rate)
                                      : keyframe;
            result = scaled(frame_.get(), std::max<int64_t>(0, index));
        }
        av_frame_unref(frame_.get());
    }
    // Leaves the decoder empty so the next seek starts from a clean state.
    avcodec_flush_buffers(dec_.get());
    return result;
}

std::optional<KestThumbnailDecoder::Picture> KestThumbnailDecoder::exactFrame(int64_t index) {
    // The exact decoder is opened at most once; a failed open is remembered so later calls return
    // nullopt at once instead of retrying.
    if (!exact_ && !exactFailed_) {
        exact_ = KestFrameDecoder::open(probe_, 0);
        exactFailed_ = !exact_;
    }
    if (!exact_)
        return std::nullopt;
    std::optional<KestFrameDecoder::Decoded> d = exact_->decodeTo(index);
    if (!d)
        return std::nullopt;
    return scaled(d->frame.get(), d->index);
}

std::optional<KestThumbnailDecoder::Picture> KestThumbnailDecoder::scaled(const AVFrame* picture,
                                                                          int64_t index) {
    if (!picture || picture->width <= 0 || picture->height <= 0)
        return std::nullopt;
    bool fullRange = false;
    const AVPixelFormat in = plainFormat(AVPixelFormat(picture->format), fullRange);
    // Ownership passes to sws_getCachedContext, which reuses the context when sizes and formats
    // match and otherwise frees it and makes a new one.
    SwsContext* ctx =
        sws_getCachedContext(sws_.release(), picture->width, picture->height, in, width_, height_,
                             AV_PIX_FMT_BGRA, SWS_AREA, nullptr, nullptr, nullptr);
    sws_.reset(ctx);
    if (!ctx)
        return std::nullopt;
    const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
    // Source range follows the J format test; output is full range, with default brightness,
    // contrast and saturation.
    sws_setColorspaceDetails(ctx, coefficients, fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16,
                             1 << 16);
    const size_t row = size_t(width_) * 4;
    topDown_.resize(row * size_t(height_));
    uint8_t* dst[4] = {topDown_.data(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {int(row), 0, 0, 0};
    if (sws_scale(ctx, picture->data, picture->linesize, 0, picture->height, dst, dstStride) !=
        height_) {
        return std::nullopt;
    }
    Picture out;
    out.frame = index;
    out.pixels.resize(topDown_.size());
    // Rows are reversed into bottom-up order: with height 90, source row 0 lands in output row 89.
    // Each row is width times 4 bytes, for example 640 for width 160.
    for (int y = 0; y < height_; ++y) {
        std::memcpy(out.pixels.data() + size_t(height_ - 1 - y) * row,
                    topDown_.data() + size_t(y) * row, row);
    }
    return out;
}
