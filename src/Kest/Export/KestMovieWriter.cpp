/*
 * Writes movie files through FFmpeg. open picks the muxer for the container, opens the video
 * encoder (libx264 or WMV2) and, when settings.audio is set, the audio encoder (AAC or WMA2), each
 * adding its stream; it then opens the file and writes the header. writeVideo sends each 4:2:0
 * frame stamped with its output index. writeAudio splits interleaved floats into per-channel
 * pending buffers and encodes each whole encoder frame as it fills. Every send drains the ready
 * packets into the interleaving muxer, and finish must come last to flush both encoders, write the
 * trailer and close the file; a failure leaves its message for error().
 */
#include "Kest/Export/KestMovieWriter.h"

#include <algorithm>
#include <vector>

#include "Kest/Media/KestFFmpeg.h"
#include "Kest/Runtime/KestRuntime.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
#include <libavutil/opt.h>
}

namespace kest {

namespace {

// Any container not listed here falls through to the MP4 muxer.
const char* muxerName(KestMovieSettings::Container c) {
    switch (c) {
        case KestMovieSettings::Container::Mov:
            return "mov";
        case KestMovieSettings::Container::Asf:
            return "asf";
        case KestMovieSettings::Container::Mp4:
        default:
            return "mp4";
    }
}

// A codec without a rate list (null) accepts any rate; otherwise the list ends at a zero entry.
bool sampleRateSupported(const AVCodec* codec, int rate) {
    if (!codec->supported_samplerates)
        return true;
    for (const int* r = codec->supported_samplerates; *r; ++r) {
        if (*r == rate)
            return true;
    }
    return false;
}

}  // namespace

// Only when the CPU reports AVX-512 does this give "asm=AVX2", capping x264's assembly at AVX2;
// otherwise it is empty and openVideo sets no x264 options.
std::string x264CpuOptions(int cpuFlags) {
    return cpuFlags & AV_CPU_FLAG_AVX512 ? "asm=AVX2" : "";
}

// The writer's FFmpeg state: `format` owns the streams, the two codec contexts are owned
// separately, and `error` holds the last failure's text.
struct KestMovieWriter::Impl {
    KestMovieSettings settings;
    std::string error;
    OutputFormatContextPtr format;
    CodecContextPtr video;
    CodecContextPtr audio;
    AVStream* videoStream = nullptr;  // owned by `format`
    AVStream* audioStream = nullptr;
    // One packet is reused for every receive; av_interleaved_write_frame takes its reference and
    // leaves it blank for the next one.
    PacketPtr packet = makePacket();
    // Audio waiting for a whole encoder frame, planar.
    std::vector<std::vector<float>> pending;
    // Counts samples written so far, in the audio time base of 1/sampleRate: after two 1024-sample
    // frames the next pts is 2048.
    int64_t audioPts = 0;
    bool headerWritten = false;

    // Gives e.g. "encoding: " followed by FFmpeg's error text, or `what` alone when err is 0; it
    // always returns false so callers can return it directly.
    bool fail(const std::string& what, int err = 0) {
        error = err ? what + ": " + errorText(err) : what;
        return false;
    }

    // The output stream of the opened encoder `c`, in `stream`; `kind` names it in the error.
    bool addStream(const AVCodecContext* c, const std::string& kind, AVStream*& stream) {
        stream = avformat_new_stream(format.get(), nullptr);
        if (!stream)
            return fail(kind + " stream");
        // Only a request: the muxer may pick another time base in avformat_write_header, which is
        // why drain rescales every packet.
        stream->time_base = c->time_base;
        if (int err = avcodec_parameters_from_context(stream->codecpar, c); err < 0)
            return fail(kind + " stream parameters", err);
        return true;
    }

    bool openVideo() {
        const bool h264 = settings.videoCodec != KestMovieSettings::VideoCodec::Wmv2;
        const AVCodec* codec =
            h264 ? avcodec_find_encoder_by_name("libx264") : avcodec_find_encoder(AV_CODEC_ID_WMV2);
        if (!codec)
            return fail(h264 ? "no libx264 encoder" : "no WMV2 encoder");
        video.reset(avcodec_alloc_context3(codec));
        if (!video)
            return fail("video encoder context");
        AVCodecContext* c = video.get();
        c->width = settings.width;
        c->height = settings.height;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        // The time base is the inverse of the frame rate so a pts counts frames: at 30000/1001 it
        // is 1001/30000 and frame i gets pts i.
        c->time_base = AVRational{int(settings.frameRate.den), int(settings.frameRate.num)};
        c->framerate = AVRational{int(settings.frameRate.num), int(settings.frameRate.den)};
        c->sample_aspect_ratio = AVRational{1, 1};
        c->bit_rate = settings.videoBitrate;
        c->thread_count = 0;  // the encoder's own choice (one per core and more for x264)
        c->color_range = AVCOL_RANGE_MPEG;
        c->colorspace = AVCOL_SPC_SMPTE170M;
        c->color_primaries = AVCOL_PRI_SMPTE170M;
        c->color_trc = AVCOL_TRC_SMPTE170M;
        // Containers that keep codec setup in their header (MP4, MOV) need the encoder to emit it
        // as extradata instead of inside the stream.
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (h264) {
            // No level is forced: x264 declares the lowest that holds the picture's size, its
            // macroblock rate and the bit rate (taking twice the average as the peak), so a
            // decoder that sizes itself by the level can play every frame.
            av_opt_set(c->priv_data, "preset", kKestX264Preset, 0);
            av_opt_set(c->priv_data, "profile", "high", 0);
            // The files must not depend on memory x264 never wrote (KestMovieWriter.h). Through
            // "x264opts", whose options x264 rejects fail avcodec_open2 (FFmpeg 5.1 only warns
            // about those it rejects in "x264-params").
            if (const std::string options = x264CpuOptions(av_get_cpu_flags()); !options.empty()) {
                if (int err = av_opt_set(c->priv_data, "x264opts", options.c_str(), 0); err < 0)
                    return fail("setting x264's options " + options, err);
            }
        }
        if (int err = avcodec_open2(c, codec, nullptr); err < 0)
            return fail("opening the video encoder", err);
        if (!addStream(c, "video", videoStream))
            return false;
        videoStream->avg_frame_rate = c->framerate;
        return true;
    }

    bool openAudio() {
        const bool aac = settings.audioCodec == KestMovieSettings::AudioCodec::Aac;
        const AVCodec* codec = avcodec_find_encoder(aac ? AV_CODEC_ID_AAC : AV_CODEC_ID_WMAV2);
        if (!codec)
            return fail("no audio encoder");
        audio.reset(avcodec_alloc_context3(codec));
        if (!audio)
            return fail("audio encoder context");
        AVCodecContext* c = audio.get();
        c->sample_fmt = AV_SAMPLE_FMT_FLTP;
        // The rate is checked before avcodec_open2 so an unsupported rate fails with its own
        // message.
        c->sample_rate = settings.sampleRate;
        if (!sampleRateSupported(codec, c->sample_rate))
            return fail("audio sample rate not supported");
        // The standard layout for the count: 1 gives mono, 2 stereo.
        av_channel_layout_default(&c->ch_layout, settings.channels);
        c->bit_rate = settings.audioBitrate;
        c->time_base = AVRational{1, settings.sampleRate};
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (int err = avcodec_open2(c, codec, nullptr); err < 0)
            return fail("opening the audio encoder", err);
        if (!addStream(c, "audio", audioStream))
            return false;
        // One pending plane per channel; since all planes grow and shrink together, writeAudio and
        // finish read pending[0] as the count for all of them.
        pending.assign(size_t(settings.channels), {});
        return true;
    }

    // Moves every packet the encoder has ready into the file.
    bool drain(AVCodecContext* c, AVStream* stream) {
        for (;;) {
            int err = avcodec_receive_packet(c, packet.get());
            // EAGAIN means the encoder wants more input and EOF that a flush is complete; neither
            // is an error.
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
                return true;
            if (err < 0)
                return fail("encoding", err);
            // Packets come out in the codec's time base and must be converted to the stream's,
            // which the muxer may have changed.
            av_packet_rescale_ts(packet.get(), c->time_base, stream->time_base);
            packet->stream_index = stream->index;
            err = av_interleaved_write_frame(format.get(), packet.get());
            // The muxer answers for itself; a failed write into the file (disk full, file-size
            // limit) only shows in the I/O context, and the export must end there, not at the
            // trailer after encoding everything.
            if (err >= 0 && format->pb && format->pb->error < 0)
                err = format->pb->error;
            if (err < 0)
                return fail("writing the file", err);
        }
    }

    // Takes the first `samples` of every plane, so each plane must hold at least that many;
    // erasing them shifts the remainder to the front for the next frame.
    bool encodeAudioFrame(int samples) {
        FramePtr frame = makeFrame();
        if (!frame)
            return fail("audio frame");
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = settings.sampleRate;
        frame->nb_samples = samples;
        av_channel_layout_copy(&frame->ch_layout, &audio->ch_layout);
        if (int err = av_frame_get_buffer(frame.get(), 0); err < 0)
            return fail("audio frame", err);
        for (int ch = 0; ch < settings.channels; ++ch) {
            auto& plane = pending[size_t(ch)];
            std::copy_n(plane.begin(), samples, reinterpret_cast<float*>(frame->data[ch]));
            plane.erase(plane.begin(), plane.begin() + samples);
        }
        frame->pts = audioPts;
        audioPts += samples;
        if (int err = avcodec_send_frame(audio.get(), frame.get()); err < 0)
            return fail("encoding audio", err);
        return drain(audio.get(), audioStream);
    }
};

KestMovieWriter::KestMovieWriter() : d(std::make_unique<Impl>()) {}
KestMovieWriter::~KestMovieWriter() = default;

std::unique_ptr<KestMovieWriter> KestMovieWriter::open(const std::string& path,
                                                       const KestMovieSettings& settings,
                                                       std::string* error) {
    applyLogLevel();
    std::unique_ptr<KestMovieWriter> w(new KestMovieWriter());
    Impl& d = *w->d;
    d.settings = settings;
    // Copies the failure text to the caller when asked; returning drops `w`, and its Impl releases
    // whatever was already opened.
    auto failed = [&]() -> std::unique_ptr<KestMovieWriter> {
        if (error)
            *error = d.error;
        return nullptr;
    };
    AVFormatContext* raw = nullptr;
    if (int err = avformat_alloc_output_context2(&raw, nullptr, muxerName(settings.container),
                                                 path.c_str());
        err < 0 || !raw) {
        d.fail("output format", err);
        return failed();
    }
    // From here `format` owns the context, so every later failure path frees it.
    d.format.reset(raw);
    if (!d.openVideo() || (settings.audio && !d.openAudio()))
        return failed();
    if (int err = avio_open(&d.format->pb, path.c_str(), AVIO_FLAG_WRITE); err < 0) {
        d.fail("opening the output file", err);
        return failed();
    }
    // Every stream must be added before the header; none can be added afterwards.
    if (int err = avformat_write_header(d.format.get(), nullptr); err < 0) {
        d.fail("writing the header", err);
        return failed();
    }
    d.headerWritten = true;
    return w;
}

bool KestMovieWriter::writeVideo(const AVFrame* picture, int64_t index) {
    // The clone shares the picture's buffers rather than copying them, so setting pts and picture
    // type leaves the caller's frame unchanged.
    FramePtr frame(av_frame_clone(picture));
    if (!frame)
        return d->fail("video frame");
    frame->pts = index;
    // Clears any frame type the picture carries so the encoder chooses its own keyframes.
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    if (int err = avcodec_send_frame(d->video.get(), frame.get()); err < 0)
        return d->fail("encoding video", err);
    return d->drain(d->video.get(), d->videoStream);
}

// Without an audio track, or with no samples, the input is dropped and the call succeeds;
// `interleaved` must hold samples x channels floats.
bool KestMovieWriter::writeAudio(const float* interleaved, int64_t samples) {
    if (!d->audio || samples <= 0)
        return true;
    const int ch = d->settings.channels;
    for (int c = 0; c < ch; ++c) {
        auto& plane = d->pending[size_t(c)];
        plane.reserve(plane.size() + size_t(samples));
        for (int64_t i = 0; i < samples; ++i)
            plane.push_back(interleaved[i * ch + c]);
    }
    // A frame_size of 0 means the codec takes any size; 1024 is used then. With AAC's 1024,
    // feeding 1500 samples encodes one frame and leaves 476 pending.
    const int frameSize = d->audio->frame_size > 0 ? d->audio->frame_size : 1024;
    while (int64_t(d->pending[0].size()) >= frameSize) {
        if (!d->encodeAudioFrame(frameSize))
            return false;
    }
    return true;
}

// The order matters: the remaining audio, the audio flush, the video flush, then the trailer,
// which needs every packet already muxed.
bool KestMovieWriter::finish() {
    if (d->audio) {
        // The last, shorter frame: padded with silence when the codec needs whole frames.
        const int left = int(d->pending[0].size());
        if (left > 0) {
            // With 476 samples left and a codec that needs whole frames, each plane is zero-padded
            // to frame_size (1024 for AAC) and one full frame is encoded.
            const bool small = d->audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
            int samples = left;
            if (!small) {
                samples = d->audio->frame_size;
                for (auto& plane : d->pending)
                    plane.resize(size_t(samples), 0.f);
            }
            if (!d->encodeAudioFrame(samples))
                return false;
        }
        // A null frame enters draining mode; drain then returns every buffered packet until EOF.
        if (int err = avcodec_send_frame(d->audio.get(), nullptr); err < 0)
            return d->fail("flushing audio", err);
        if (!d->drain(d->audio.get(), d->audioStream))
            return false;
    }
    if (int err = avcodec_send_frame(d->video.get(), nullptr); err < 0)
        return d->fail("flushing video", err);
    if (!d->drain(d->video.get(), d->videoStream))
        return false;
    if (int err = av_write_trailer(d->format.get()); err < 0)
        return d->fail("writing the trailer", err);
    // Closing flushes the I/O buffer, so a final write failure shows here.
    if (int err = avio_closep(&d->format->pb); err < 0)
        return d->fail("closing the file", err);
    return true;
}

const std::string& KestMovieWriter::error() const {
    return d->error;
}

}  // namespace kest
