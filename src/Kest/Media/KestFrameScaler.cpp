#include "Kest/Media/KestFrameScaler.h"

#include <cstdio>
#include <new>
#include <utility>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace {

AVPixelFormat avFormat(KestPixelFormat f) {
    return f == KestPixelFormat::Rgba ? AV_PIX_FMT_RGBA : AV_PIX_FMT_YUV420P;
}

// Slices converted in parallel: a 1080p RGBA conversion is as costly as decoding the picture.
constexpr int kScaleThreads = 4;
// Row alignment of output planes: the scaler's vector code writes rows in whole blocks, past
// the last pixel of a row whose width is not a multiple of the block.
constexpr int kRowAlign = 64;

// A 4:2:0 output buffer whose end meets an inaccessible page (guarded pixels, in tests), so a
// write past it faults inside the scaler. Null when out of memory.
AVBufferRef* guardedBuffer(size_t size) {
    uint8_t* data = nullptr;
    try {
        data = static_cast<uint8_t*>(kest::pixelmemory::allocateGuarded(size));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The size travels as the buffer's opaque value: the block is unmapped by it.
    AVBufferRef* buf = av_buffer_create(
        data, size,
        [](void* opaque, uint8_t* p) {
            kest::pixelmemory::freeGuarded(p, reinterpret_cast<size_t>(opaque));
        },
        reinterpret_cast<void*>(size), 0);
    if (!buf)
        kest::pixelmemory::freeGuarded(data, size);
    return buf;
}
}  // namespace

KestVideoFramePtr KestFrameScaler::wrap(kest::FramePtr frame, int64_t index,
                                        KestPixelFormat format) {
    if (!frame)
        return nullptr;
    const uint8_t* planes[3] = {frame->data[0], frame->data[1], frame->data[2]};
    const int strides[3] = {frame->linesize[0], frame->linesize[1], frame->linesize[2]};
    const int w = frame->width;
    const int h = frame->height;
    std::shared_ptr<const void> owner(frame.release(), [](const void* p) {
        AVFrame* f = static_cast<AVFrame*>(const_cast<void*>(p));
        av_frame_free(&f);
    });
    return std::make_shared<const KestVideoFrame>(index, w, h, format, planes, strides,
                                                  std::move(owner));
}

AVPixelFormat KestFrameScaler::plainFormat(AVPixelFormat f, bool& fullRange) {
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
        case AV_PIX_FMT_YUVJ411P:
            return AV_PIX_FMT_YUV411P;
        default:
            fullRange = false;
            return f;
    }
}

SwsContext* KestFrameScaler::context(int srcW, int srcH, AVPixelFormat srcFormat, bool fullRange,
                                     int dstW, int dstH, AVPixelFormat dstFormat) {
    const Setup setup{srcW, srcH, srcFormat, fullRange, dstW, dstH, dstFormat};
    if (sws_ && setup == setup_)
        return sws_.get();
    sws_.reset(sws_alloc_context());
    SwsContext* ctx = sws_.get();
    if (!ctx)
        return nullptr;
    // Source range as the picture says; out: full range for RGBA, limited for YUV.
    const std::pair<const char*, int64_t> options[] = {
        {"srcw", srcW},
        {"srch", srcH},
        {"src_format", srcFormat},
        {"dstw", dstW},
        {"dsth", dstH},
        {"dst_format", dstFormat},
        {"sws_flags", SWS_BILINEAR},
        {"src_range", fullRange ? 1 : 0},
        {"dst_range", dstFormat == AV_PIX_FMT_RGBA ? 1 : 0},
        {"threads", kScaleThreads},
    };
    for (const auto& [name, value] : options) {
        if (const int err = av_opt_set_int(ctx, name, value, 0); err < 0) {
            std::fprintf(stderr, "Kest: scaler option %s: %s\n", name,
                         kest::errorText(err).c_str());
            sws_.reset();
            return nullptr;
        }
    }
    if (const int err = sws_init_context(ctx, nullptr, nullptr); err < 0) {
        std::fprintf(stderr, "Kest: cannot set up the scaler: %s\n", kest::errorText(err).c_str());
        sws_.reset();
        return nullptr;
    }
    setup_ = setup;
    pool_.reset();
    const int size = av_image_get_buffer_size(dstFormat, dstW, dstH, kRowAlign);
    if (size > 0) {
        const bool guarded = kest::KestPixelAllocator<uint8_t>::guardPages();
        pool_.reset(av_buffer_pool_init(size_t(size) + kBufferPadding,
                                        guarded ? guardedBuffer : av_buffer_alloc));
    }
    if (!pool_) {  // no output buffers: nothing can be converted
        sws_.reset();
        return nullptr;
    }
    return ctx;
}

AVBufferRef* KestFrameScaler::outputBuffer() {
    return pool_ ? av_buffer_pool_get(pool_.get()) : nullptr;
}

KestVideoFramePtr KestFrameScaler::convert(const AVFrame* picture, int64_t index, int width,
                                           int height, KestPixelFormat format) {
    if (!picture || picture->width <= 0 || picture->height <= 0)
        return nullptr;
    const int w = width > 0 ? width : picture->width;
    const int h = height > 0 ? height : picture->height;
    const AVPixelFormat out = avFormat(format);
    // A decoded 4:2:0 picture already in limited range and at the size is the frame itself.
    if (picture->format == out && w == picture->width && h == picture->height &&
        (out == AV_PIX_FMT_RGBA || picture->color_range != AVCOL_RANGE_JPEG)) {
        kest::FramePtr ref(av_frame_clone(picture));
        if (!ref)
            return nullptr;
        return wrap(std::move(ref), index, format);
    }
    bool jpegRange = false;
    const AVPixelFormat in = plainFormat(AVPixelFormat(picture->format), jpegRange);
    const bool fullRange = jpegRange || picture->color_range == AVCOL_RANGE_JPEG;
    SwsContext* ctx = context(picture->width, picture->height, in, fullRange, w, h, out);
    if (!ctx)
        return nullptr;
    if (out == AV_PIX_FMT_RGBA)
        return convertToPicture(ctx, picture, index, w, h);
    kest::FramePtr dst = kest::makeFrame();
    if (!dst)
        return nullptr;
    dst->width = w;
    dst->height = h;
    dst->format = out;
    dst->buf[0] = outputBuffer();
    if (!dst->buf[0] ||
        av_image_fill_arrays(dst->data, dst->linesize, dst->buf[0]->data, out, w, h, kRowAlign) < 0)
        return nullptr;
    // The scaler reads the planes only; its frame API takes a non-const picture.
    if (const int err = sws_scale_frame(ctx, dst.get(), const_cast<AVFrame*>(picture)); err < 0) {
        std::fprintf(stderr, "Kest: cannot scale a picture: %s\n", kest::errorText(err).c_str());
        return nullptr;
    }
    return wrap(std::move(dst), index, format);
}

KestVideoFramePtr KestFrameScaler::convertToPicture(SwsContext* ctx, const AVFrame* picture,
                                                    int64_t index, int width, int height) {
    std::shared_ptr<kest::KestPicture> pic = pictures_->get(width, height);
    if (pic->isEmpty())
        return nullptr;
    kest::FramePtr dst = kest::makeFrame();
    if (!dst)
        return nullptr;
    dst->width = width;
    dst->height = height;
    dst->format = AV_PIX_FMT_RGBA;
    // The frame's buffer holds a reference to the picture until the scaler lets go of it.
    auto* holder = new std::shared_ptr<kest::KestPicture>(pic);
    dst->buf[0] = av_buffer_create(
        pic->pixels.data(), pic->pixels.size(),
        [](void* opaque, uint8_t*) {
            delete static_cast<std::shared_ptr<kest::KestPicture>*>(opaque);
        },
        holder, 0);
    if (!dst->buf[0]) {
        delete holder;
        return nullptr;
    }
    dst->data[0] = pic->pixels.data();
    dst->linesize[0] = pic->stride;
    if (const int err = sws_scale_frame(ctx, dst.get(), const_cast<AVFrame*>(picture)); err < 0) {
        std::fprintf(stderr, "Kest: cannot scale a picture: %s\n", kest::errorText(err).c_str());
        return nullptr;
    }
    dst.reset();
    const uint8_t* planes[3] = {pic->pixels.data(), nullptr, nullptr};
    const int strides[3] = {pic->stride, 0, 0};
    return std::make_shared<const KestVideoFrame>(index, width, height, KestPixelFormat::Rgba,
                                                  planes, strides, pic, pic);
}
