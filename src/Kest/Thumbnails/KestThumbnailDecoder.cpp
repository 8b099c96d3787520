#include "Kest/Thumbnails/KestThumbnailDecoder.h"

#include <cstring>

#include "Kest/Media/KestFrameDecoder.h"
#include "Kest/Media/KestFrameRotator.h"
#include "Kest/Media/KestFrameScaler.h"
#include "Kest/Media/KestLocalInput.h"
#include "Kest/Runtime/KestRenderLimits.h"

namespace {
// Packets read after a seek before giving up on finding the keyframe.
constexpr int kMaxPacketsToKeyframe = 64;
}  // namespace

KestThumbnailDecoder::~KestThumbnailDecoder() = default;

std::unique_ptr<KestThumbnailDecoder> KestThumbnailDecoder::open(
    std::shared_ptr<const KestMediaProbe> probe, int width, int height) {
    if (!probe || width <= 0 || height <= 0)
        return nullptr;
    std::unique_ptr<KestThumbnailDecoder> d(new KestThumbnailDecoder());
    kest::VideoInput in = kest::openVideoInput(
        probe->path(), probe->videoStream(),
        [](AVCodecContext& dec) {
            // One picture at a time: frame threads would only add delay; slices still spread.
            dec.thread_count = 0;
            dec.thread_type = FF_THREAD_SLICE;
            dec.skip_frame = AVDISCARD_NONKEY;
        },
        "thumbnails: ");
    if (!in.dec)
        return nullptr;
    d->fmt_ = std::move(in.fmt);
    d->dec_ = std::move(in.dec);
    d->pkt_ = kest::makePacket();
    d->frame_ = kest::makeFrame();
    d->width_ = width;
    d->height_ = height;
    d->rotator_ = std::make_unique<KestFrameRotator>(probe->rotation());
    d->probe_ = std::move(probe);
    return d;
}

std::optional<KestThumbnailDecoder::Picture> KestThumbnailDecoder::keyframe(int64_t keyframe) {
    const KestMediaProbe& p = *probe_;
    const int64_t ts = p.ptsOfFrameIndex(keyframe);
    avcodec_flush_buffers(dec_.get());
    if (av_seek_frame(fmt_.get(), p.videoStream(), ts, AVSEEK_FLAG_BACKWARD) < 0)
        return std::nullopt;
    bool sent = false;
    for (int n = 0; n < kMaxPacketsToKeyframe && !sent; ++n) {
        if (av_read_frame(fmt_.get(), pkt_.get()) < 0)
            break;
        if (pkt_->stream_index == p.videoStream() && (pkt_->flags & AV_PKT_FLAG_KEY)) {
            if (p.timesFromDecodeOrder()) {
                pkt_->pts = p.presentationTimeOfDecodeTime(pkt_->dts).value_or(AV_NOPTS_VALUE);
            }
            // The decoder was just flushed, so it takes the packet (no EAGAIN).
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
            const int64_t t =
                frame_->pts != AV_NOPTS_VALUE ? frame_->pts : frame_->best_effort_timestamp;
            const int64_t index = t != AV_NOPTS_VALUE ? p.frameIndexOfPts(t) : keyframe;
            result = scaled(frame_.get(), std::max<int64_t>(0, index));
        }
        av_frame_unref(frame_.get());
    }
    avcodec_flush_buffers(dec_.get());
    return result;
}

std::optional<KestThumbnailDecoder::Picture> KestThumbnailDecoder::exactFrame(int64_t index) {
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
    kest::FramePtr upright;
    if (rotator_->turns()) {
        if (!(upright = rotator_->upright(picture)))
            return std::nullopt;
        picture = upright.get();
    }
    // The upright picture keeps its proportions, centred on black: a thumbnail asked at other
    // proportions (a portrait clip in a landscape tile) is not stretched.
    const KestSize fit =
        kest::fittedPictureSize({picture->width, picture->height}, {width_, height_}, false);
    bool fullRange = false;
    const AVPixelFormat in =
        KestFrameScaler::plainFormat(AVPixelFormat(picture->format), fullRange);
    SwsContext* ctx =
        sws_getCachedContext(sws_.release(), picture->width, picture->height, in, fit.width,
                             fit.height, AV_PIX_FMT_BGRA, SWS_AREA, nullptr, nullptr, nullptr);
    sws_.reset(ctx);
    if (!ctx)
        return std::nullopt;
    const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
    sws_setColorspaceDetails(ctx, coefficients, fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16,
                             1 << 16);
    // The scaler writes rows in vector blocks that can run past a picture's last pixel, so it
    // writes into a buffer of its own with rows padded to whole blocks, never into the tile,
    // where a block would spill into the bar beside the picture or past the last row.
    const size_t fittedRow = size_t(fit.width) * 4;
    const size_t stride = (fittedRow + 63) / 64 * 64;
    if (fitted_.size() != stride * size_t(fit.height))
        fitted_ = PixelBuffer(stride * size_t(fit.height));
    uint8_t* dst[4] = {fitted_.data(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {int(stride), 0, 0, 0};
    if (sws_scale(ctx, picture->data, picture->linesize, 0, picture->height, dst, dstStride) !=
        fit.height) {
        return std::nullopt;
    }
    Picture out;
    out.frame = index;
    const size_t row = size_t(width_) * 4;
    out.pixels.resize(row * size_t(height_));
    const auto black = [](uint8_t* p, size_t bytes) {
        for (size_t i = 0; i < bytes; i += 4) {
            p[i] = p[i + 1] = p[i + 2] = 0;
            p[i + 3] = 255;
        }
    };
    const size_t x0 = size_t(width_ - fit.width) / 2, y0 = size_t(height_ - fit.height) / 2;
    for (size_t y = 0; y < size_t(height_); ++y) {
        // Bottom row first.
        uint8_t* target = out.pixels.data() + (size_t(height_) - 1 - y) * row;
        if (y < y0 || y >= y0 + size_t(fit.height)) {
            black(target, row);
            continue;
        }
        black(target, x0 * 4);
        std::memcpy(target + x0 * 4, fitted_.data() + (y - y0) * stride, fittedRow);
        black(target + x0 * 4 + fittedRow, row - x0 * 4 - fittedRow);
    }
    return out;
}
