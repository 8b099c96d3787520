/*
 * Produces KestVideoFrames from decoded AVFrames. When size and format already match, it takes a
 * new reference; otherwise it converts through a swscale context kept across calls in sws_. wrap
 * hands the AVFrame to a shared owner, so the planes live as long as the KestVideoFrame.
 */
#include "Kest/KestFrameScaler.h"

namespace {

// Rgba maps to RGBA, and any other KestPixelFormat is treated as planar YUV 4:2:0.
AVPixelFormat avFormat(KestPixelFormat f) {
    return f == KestPixelFormat::Rgba ? AV_PIX_FMT_RGBA : AV_PIX_FMT_YUV420P;
}

// Shares one AVFrame's buffers with the KestVideoFrame that shows them.
KestVideoFramePtr wrap(kest::FramePtr frame, int64_t index, KestPixelFormat format) {
    // Plane pointers, strides and size are read before release, because the FramePtr no longer
    // holds the frame after it. av_frame_free runs when the last owner goes.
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

// The full-range "J" formats are deprecated in swscale: name the plain format and say the range.
AVPixelFormat plainFormat(AVPixelFormat f, bool& fullRange) {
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

}  // namespace

KestVideoFramePtr KestFrameScaler::convert(const AVFrame* picture, int64_t index, int width,
                                           int height, KestPixelFormat format) {
    if (!picture || picture->width <= 0 || picture->height <= 0)
        return nullptr;
    const int w = width > 0 ? width : picture->width;
    const int h = height > 0 ? height : picture->height;
    const AVPixelFormat out = avFormat(format);
    if (picture->format == out && w == picture->width && h == picture->height) {
        // av_frame_clone adds a reference to the same buffers, so no pixels are copied.
        kest::FramePtr ref(av_frame_clone(picture));
        if (!ref)
            return nullptr;
        return wrap(std::move(ref), index, format);
    }
    // Ownership passes into sws_getCachedContext, which reuses the context when all parameters
    // match and otherwise frees it and builds a new one. The result is owned again at once, and a
    // null result leaves sws_ empty.
    SwsContext* ctx = sws_getCachedContext(sws_.release(), picture->width, picture->height,
                                           AVPixelFormat(picture->format), w, h, out, SWS_BILINEAR,
                                           nullptr, nullptr, nullptr);
    sws_.reset(ctx);
    if (!ctx)
        return nullptr;
    kest::FramePtr dst = kest::makeFrame();
    if (!dst)
        return nullptr;
    dst->width = w;
    dst->height = h;
    dst->format = out;
    if (av_frame_get_buffer(dst.get(), 0) < 0)
        return nullptr;
    // sws_scale answers the height of the slice it wrote, and anything short of the full h counts
    // as failure.
    if (sws_scale(ctx, picture->data, picture->linesize, 0, picture->height, dst->data,
                  dst->linesize) != h) {
        return nullptr;
    }
    return wrap(std::move(dst), index, format);
}
