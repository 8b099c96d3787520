/*
 * Encodes Yuv420p frames as Motion JPEG into a QuickTime ("mov") file through FFmpeg. open builds
 * the pipeline in a fixed order (output context, encoder, stream, file, header, then converter,
 * frame and packet) and returns null at the first step that fails. write converts each frame to
 * the full-range picture, numbers it and hands every packet the encoder has ready to the muxer.
 * finish flushes the encoder and writes the trailer once. Impl holds all FFmpeg state behind the
 * public type.
 */
#include "Kest/Playback/KestPreviewWriter.h"

#include <QDebug>

#include "Kest/Media/KestFFmpeg.h"
#include "Kest/Runtime/KestRenderLimits.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace kest {
namespace {

// JPEG quantiser scale: visually clean at preview sizes, about a quarter byte per pixel.
constexpr int kPreviewQuality = 4;

}  // namespace

struct KestPreviewWriter::Impl {
    OutputFormatContextPtr format;
    CodecContextPtr codec;
    AVStream* stream = nullptr;  // owned by `format`
    SwsContextPtr sws;
    FramePtr picture;
    PacketPtr packet;
    // Presentation stamp of the next picture, in the encoder's time base of one tick per frame, so
    // frame n gets stamp n.
    int64_t next = 0;
    // Set at the start of finish, so every later write fails and a second finish returns true at
    // once.
    bool finished = false;

    // Takes every packet the encoder has ready. EAGAIN (it wants more input) and EOF (a flush is
    // done) both count as success.
    bool drain() {
        while (true) {
            int err = avcodec_receive_packet(codec.get(), packet.get());
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
                return true;
            if (err < 0)
                return false;
            // Stamps are rescaled because the muxer may change the stream's time base when it
            // writes the header.
            av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format.get(), packet.get()) < 0)
                return false;
        }
    }
};

KestPreviewWriter::KestPreviewWriter() : d(std::make_unique<Impl>()) {}

KestPreviewWriter::~KestPreviewWriter() = default;

std::unique_ptr<KestPreviewWriter> KestPreviewWriter::open(const std::string& path, KestSize size,
                                                           KestRational frameRate) {
    if (!isRenderSizeAllowed(size) || !frameRate.isValid())
        return nullptr;
    std::unique_ptr<KestPreviewWriter> w(new KestPreviewWriter());
    Impl& d = *w->d;
    // The context goes into d.format at once, so any later early return frees it together with the
    // writer.
    AVFormatContext* fc = nullptr;
    if (avformat_alloc_output_context2(&fc, nullptr, "mov", path.c_str()) < 0 || !fc)
        return nullptr;
    d.format.reset(fc);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec)
        return nullptr;
    d.codec.reset(avcodec_alloc_context3(codec));
    d.codec->width = size.width;
    d.codec->height = size.height;
    d.codec->pix_fmt = AV_PIX_FMT_YUVJ420P;
    d.codec->color_range = AVCOL_RANGE_JPEG;
    // The tick is one frame's duration: at 30000/1001 fps it is 1001/30000 s, so stamps count
    // frames.
    d.codec->time_base = AVRational{int(frameRate.den), int(frameRate.num)};
    d.codec->framerate = AVRational{int(frameRate.num), int(frameRate.den)};
    // QSCALE with this global_quality gives a constant quantiser of kPreviewQuality instead of a
    // bitrate target.
    d.codec->flags |= AV_CODEC_FLAG_QSCALE;
    d.codec->global_quality = FF_QP2LAMBDA * kPreviewQuality;
    d.codec->thread_count = 0;
    // Must be set before avcodec_open2 so the encoder puts its headers in extradata, as such
    // containers need.
    if (fc->oformat->flags & AVFMT_GLOBALHEADER)
        d.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int err = avcodec_open2(d.codec.get(), codec, nullptr);
    if (err < 0) {
        qWarning() << "KestPreviewWriter: cannot open the JPEG encoder:" << errorText(err).c_str();
        return nullptr;
    }
    d.stream = avformat_new_stream(fc, nullptr);
    // The parameters are copied after the encoder is opened, so the stream gets what the encoder
    // settled on.
    if (!d.stream || avcodec_parameters_from_context(d.stream->codecpar, d.codec.get()) < 0)
        return nullptr;
    d.stream->time_base = d.codec->time_base;
    d.stream->avg_frame_rate = d.codec->framerate;
    err = avio_open(&fc->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (err < 0) {
        qWarning() << "KestPreviewWriter: cannot create the preview file:"
                   << errorText(err).c_str();
        return nullptr;
    }
    if ((err = avformat_write_header(fc, nullptr)) < 0) {
        qWarning() << "KestPreviewWriter: cannot write the header:" << errorText(err).c_str();
        return nullptr;
    }
    // Source and target sizes are equal, so only limited-range samples become full range; point
    // sampling is enough.
    d.sws.reset(sws_getContext(size.width, size.height, AV_PIX_FMT_YUV420P, size.width, size.height,
                               AV_PIX_FMT_YUVJ420P, SWS_POINT, nullptr, nullptr, nullptr));
    d.picture = makeFrame();
    d.picture->format = AV_PIX_FMT_YUVJ420P;
    d.picture->width = size.width;
    d.picture->height = size.height;
    d.picture->color_range = AVCOL_RANGE_JPEG;
    d.packet = makePacket();
    if (!d.sws || av_frame_get_buffer(d.picture.get(), 0) < 0 || !d.packet)
        return nullptr;
    return w;
}

bool KestPreviewWriter::write(const KestVideoFrame& frame) {
    if (d->finished || frame.format() != KestPixelFormat::Yuv420p ||
        frame.width() != d->codec->width || frame.height() != d->codec->height)
        return false;
    // If the encoder still references the previous picture's buffers, this gives the frame fresh
    // ones instead of overwriting them.
    if (av_frame_make_writable(d->picture.get()) < 0)
        return false;
    const uint8_t* planes[3] = {frame.plane(0), frame.plane(1), frame.plane(2)};
    const int strides[3] = {frame.stride(0), frame.stride(1), frame.stride(2)};
    sws_scale(d->sws.get(), planes, strides, 0, frame.height(), d->picture->data,
              d->picture->linesize);
    d->picture->pts = d->next++;
    if (avcodec_send_frame(d->codec.get(), d->picture.get()) < 0)
        return false;
    return d->drain();
}

bool KestPreviewWriter::finish() {
    if (d->finished)
        return true;
    d->finished = true;
    // A null frame puts the encoder into draining, so drain returns at EOF once the last packets
    // are written.
    if (avcodec_send_frame(d->codec.get(), nullptr) < 0 || !d->drain())
        return false;
    return av_write_trailer(d->format.get()) >= 0;
}

int64_t KestPreviewWriter::bytesWritten() const {
    // The current position in the output file; 0 when no file is open.
    return d->format && d->format->pb ? avio_tell(d->format->pb) : 0;
}

}  // namespace kest
