/*
 * Writes small test clips whose every frame shows its own index as a grid of black and white
 * cells, and reads that index back from decoded pixels. Writer builds one file through FFmpeg: it
 * opens a video stream and, when asked, an AAC track and a cover picture, writes the header, sends
 * the audio up to each frame's time before that frame, then flushes both encoders and writes the
 * trailer. make caches finished files by Options::key in one temporary folder per process, under a
 * mutex, so equal options return the same path. cellBit spreads 16 bits of the number plus 4 check
 * bits over the cells; readFrameNumber samples the middle of each cell and answers -1 for a grey
 * cell or a failed check.
 */
#include "support/FrameCodedClip.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

extern "C" {
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

#include "Kest/Media/KestFFmpeg.h"

namespace {

// Limited-range luma black and white; the reader calls a cell white from a mean of 160 and black
// up to 90, well clear of both.
constexpr int kBlack = 16;
constexpr int kWhite = 235;
// Texture is added to bases moved inward by this depth, so black cells stay within 16..56 and
// white ones within 195..235, never reaching the reader's grey band.
constexpr int kTextureDepth = 20;

// A fixed pattern in [-kTextureDepth, kTextureDepth]: coarse blotches plus grain, from a hash of
// the position so that every frame shows the same scene.
int sceneTexture(int x, int y) {
    auto hash = [](uint32_t a, uint32_t b) {
        uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 12;
        return h;
    };
    // coarse lies in [-14, 14] and changes every 24 pixels, grain in [-6, 6] every 3 pixels, so
    // their sum never leaves [-20, 20].
    const int coarse = int(hash(uint32_t(x / 24), uint32_t(y / 24)) % 29) - 14;
    const int grain = int(hash(uint32_t(x / 3) + 7919u, uint32_t(y / 3)) % 13) - 6;
    return coarse + grain;
}
constexpr int kAudioRate = 48000;

// The complement of the XOR of the number's four 4-bit groups: for 0 the XOR is 0 and the result
// 15, for 1 the result is 14. Because of the complement an all-black picture, whose cells all read
// 0, fails the check.
int checkBits(int number) {
    return (~(number ^ (number >> 4) ^ (number >> 8) ^ (number >> 12))) & 0xF;
}

// Made once per process by mkdtemp, which fills in the X's; a failure is cached as an empty
// string, which make treats as no clip.
std::string cacheFolder() {
    static std::string folder = [] {
        std::string base = std::filesystem::temp_directory_path().string() + "/frame-coded-XXXXXX";
        if (!::mkdtemp(base.data()))
            return std::string();
        return base;
    }();
    return folder;
}

// Holds one clip's muxer, encoders and streams while write runs; o is borrowed, so the Options
// must outlive the Writer.
struct Writer {
    const FrameCodedClip::Options& o;
    kest::OutputFormatContextPtr oc;
    kest::CodecContextPtr venc;
    kest::CodecContextPtr aenc;
    AVStream* vst = nullptr;
    AVStream* ast = nullptr;
    kest::PacketPtr pkt = kest::makePacket();
    int64_t audioSamples = 0;  // written so far
    // Samples in the whole track, matching the video's length.
    int64_t audioTotal = 0;

    // Prints the step and, for a nonzero FFmpeg code, its text; returns false so callers can
    // return its result directly.
    bool fail(const char* what, int err = 0) {
        std::fprintf(stderr, "FrameCodedClip: %s %s\n", what,
                     err ? kest::errorText(err).c_str() : "");
        return false;
    }

    // Needs oc already allocated, since it reads the output format's flags and adds the stream to
    // it.
    bool openVideo() {
        const AVCodec* codec = nullptr;
        switch (o.codec) {
            case FrameCodedClip::Codec::H264:
                codec = avcodec_find_encoder_by_name("libx264");
                break;
            case FrameCodedClip::Codec::Mpeg4:
                codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
                break;
            case FrameCodedClip::Codec::Mjpeg:
                codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
                break;
        }
        if (!codec)
            return fail("no video encoder");
        venc.reset(avcodec_alloc_context3(codec));
        venc->width = storedWidth();
        venc->height = storedHeight();
        // Variable rate: times in fifths of a frame period.
        venc->time_base = AVRational{o.rateDen, o.variableRate ? 5 * o.rateNum : o.rateNum};
        venc->framerate = AVRational{o.rateNum, o.rateDen};
        // MJPEG takes the full-range variant of the format.
        venc->pix_fmt =
            o.codec == FrameCodedClip::Codec::Mjpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
        venc->gop_size = o.gop;
        venc->thread_count = 1;
        if (o.codec != FrameCodedClip::Codec::Mjpeg)
            venc->max_b_frames = o.bFrames;
        if (o.codec == FrameCodedClip::Codec::Mpeg4)
            venc->bit_rate = 400000;
        // Containers such as MP4 and Matroska want codec headers in the stream parameters rather
        // than in the packets.
        if (oc->oformat->flags & AVFMT_GLOBALHEADER)
            venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* opts = nullptr;
        // keyint and min-keyint both set to gop, with scenecut off, make a keyframe exactly every
        // gop frames and nowhere else.
        if (o.codec == FrameCodedClip::Codec::H264) {
            char params[200];
            std::snprintf(params, sizeof(params),
                          "keyint=%d:min-keyint=%d:scenecut=0:bframes=%d:open-gop=%d", o.gop, o.gop,
                          o.bFrames, o.openGop ? 1 : 0);
            av_dict_set(&opts, "preset", "veryfast", 0);
            av_dict_set(&opts, "x264-params", params, 0);
            av_dict_set(&opts, "crf", "23", 0);
        }
        int err = avcodec_open2(venc.get(), codec, &opts);
        av_dict_free(&opts);
        if (err < 0)
            return fail("cannot open video encoder", err);
        // The stream is added after avcodec_open2 so that its parameters copy what the opened
        // encoder settled on, including any global header.
        vst = avformat_new_stream(oc.get(), nullptr);
        avcodec_parameters_from_context(vst->codecpar, venc.get());
        vst->time_base = venc->time_base;
        vst->avg_frame_rate = venc->framerate;
        // Left unset for variable rate, where no single frame rate holds.
        if (!o.variableRate)
            vst->r_frame_rate = venc->framerate;
        if (o.rotation != 0) {
            // On success the stream takes ownership of the matrix; only on failure must it be
            // freed here.
            auto* matrix = static_cast<int32_t*>(av_malloc(9 * sizeof(int32_t)));
            if (!matrix)
                return fail("display matrix");
            av_display_rotation_set(matrix, o.rotation);  // a clockwise turn
            if (av_stream_add_side_data(vst, AV_PKT_DATA_DISPLAYMATRIX,
                                        reinterpret_cast<uint8_t*>(matrix),
                                        9 * sizeof(int32_t)) < 0) {
                av_free(matrix);
                return fail("display matrix");
            }
        }
        return true;
    }

    // For a quarter turn the stored picture is o.height by o.width, so it shows o.width by
    // o.height once turned: 320 by 240 at 90 degrees is stored as 240 by 320.
    bool turned() const { return o.rotation == 90 || o.rotation == 270; }
    int storedWidth() const { return turned() ? o.height : o.width; }
    int storedHeight() const { return turned() ? o.width : o.height; }

    // The displayed position of stored pixel (sx, sy) once turned clockwise by o.rotation.
    void displayed(int sx, int sy, int& x, int& y) const {
        // In that 240 by 320 stored example turned 90 degrees, stored (0, 0) lands at displayed
        // (319, 0), the top-right corner.
        const int w = storedWidth();
        const int h = storedHeight();
        switch (o.rotation) {
            case 90:
                x = h - 1 - sy;
                y = sx;
                break;
            case 180:
                x = w - 1 - sx;
                y = h - 1 - sy;
                break;
            case 270:
                x = sy;
                y = w - 1 - sx;
                break;
            default:
                x = sx;
                y = sy;
        }
    }

    bool openAudio() {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec)
            return fail("no AAC encoder");
        aenc.reset(avcodec_alloc_context3(codec));
        aenc->sample_rate = kAudioRate;
        aenc->sample_fmt = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&aenc->ch_layout, 2);
        aenc->bit_rate = 96000;
        aenc->time_base = AVRational{1, kAudioRate};
        if (oc->oformat->flags & AVFMT_GLOBALHEADER)
            aenc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (int err = avcodec_open2(aenc.get(), codec, nullptr); err < 0) {
            return fail("cannot open AAC encoder", err);
        }
        ast = avformat_new_stream(oc.get(), nullptr);
        avcodec_parameters_from_context(ast->codecpar, aenc.get());
        ast->time_base = aenc->time_base;
        // Example: 30 frames at 30000/1001 give 30 × 48000 × 1001 / 30000 = 48048 samples.
        audioTotal = av_rescale(o.frames, int64_t(kAudioRate) * o.rateDen, o.rateNum);
        return true;
    }

    // Takes every packet the encoder has ready; EAGAIN (wants more input) and EOF (fully flushed)
    // both end the loop without error. Packets are rescaled because the muxer may change the
    // stream's time base when writing the header.
    bool drain(AVCodecContext* enc, AVStream* st) {
        for (;;) {
            int err = avcodec_receive_packet(enc, pkt.get());
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
                return true;
            if (err < 0)
                return fail("encode", err);
            av_packet_rescale_ts(pkt.get(), enc->time_base, st->time_base);
            pkt->stream_index = st->index;
            if ((err = av_interleaved_write_frame(oc.get(), pkt.get())) < 0) {
                return fail("write", err);
            }
        }
    }

    bool writeVideoFrame(int n) {
        kest::FramePtr f = kest::makeFrame();
        f->width = storedWidth();
        f->height = storedHeight();
        f->format = venc->pix_fmt;
        if (av_frame_get_buffer(f.get(), 0) < 0)
            return fail("frame buffer");
        for (int sy = 0; sy < f->height; ++sy) {
            for (int sx = 0; sx < f->width; ++sx) {
                int x = 0;
                int y = 0;
                displayed(sx, sy, x, y);
                // Cells are placed by displayed coordinates, so the grid reads upright only once
                // the player applies the rotation.
                const int row = y * FrameCodedClip::kRows / o.height;
                const int col = x * FrameCodedClip::kColumns / o.width;
                const int bit = FrameCodedClip::cellBit(n, row * FrameCodedClip::kColumns + col);
                const int base = bit ? kWhite - kTextureDepth : kBlack + kTextureDepth;
                f->data[0][sy * f->linesize[0] + sx] =
                    uint8_t(o.texture ? base + sceneTexture(sx, sy)
                            : bit     ? kWhite
                                      : kBlack);
            }
        }
        // Both chroma planes are set to 128, meaning no colour; (width + 1) / 2 rounds up so odd
        // sizes are covered by the 4:2:0 planes.
        for (int p = 1; p < 3; ++p) {
            for (int y = 0; y < (f->height + 1) / 2; ++y) {
                std::fill_n(f->data[p] + y * f->linesize[p], (f->width + 1) / 2, uint8_t(128));
            }
        }
        // With variable rate the time base is a fifth of a period and odd frames are pushed 3
        // fifths later: frames 0 to 3 get 0, 8, 10 and 18, so gaps alternate 8 and 2 fifths while
        // averaging one period.
        f->pts = o.variableRate ? 5 * n + (n % 2) * 3 : n;
        if (int err = avcodec_send_frame(venc.get(), f.get()); err < 0)
            return fail("send", err);
        return drain(venc.get(), vst);
    }

    // Audio up to the time of video frame `n` (exclusive).
    bool writeAudioUntilFrame(int64_t n) {
        // No audio encoder exists when o.audio is off.
        if (!aenc)
            return true;
        // Example: at 30/1, frame 10 maps to 16000 samples; the cap at audioTotal keeps audio from
        // running past the clip's end.
        const int64_t until =
            std::min(audioTotal, av_rescale(n, int64_t(kAudioRate) * o.rateDen, o.rateNum));
        while (audioSamples < until) {
            // Whole encoder frames are written, overshooting until when it is not a multiple of
            // frame_size; only the track's last frame can be shorter.
            const int count = int(std::min<int64_t>(aenc->frame_size, audioTotal - audioSamples));
            kest::FramePtr f = kest::makeFrame();
            f->nb_samples = count;
            f->format = aenc->sample_fmt;
            f->sample_rate = kAudioRate;
            av_channel_layout_copy(&f->ch_layout, &aenc->ch_layout);
            if (av_frame_get_buffer(f.get(), 0) < 0)
                return fail("audio buffer");
            for (int c = 0; c < 2; ++c) {
                float* s = reinterpret_cast<float*>(f->data[c]);
                for (int i = 0; i < count; ++i) {
                    // A 1 kHz sine at half scale, the same on both channels; indexing by
                    // audioSamples + i keeps the phase continuous across frames.
                    s[i] =
                        0.5f *
                        float(std::sin(2 * M_PI * 1000.0 * double(audioSamples + i) / kAudioRate));
                }
            }
            // Counted in samples, matching the 1/48000 time base.
            f->pts = audioSamples;
            audioSamples += count;
            if (int err = avcodec_send_frame(aenc.get(), f.get()); err < 0) {
                return fail("send audio", err);
            }
            if (!drain(aenc.get(), ast))
                return false;
        }
        return true;
    }

    // A larger picture than the clip's, so that a reader picking the largest video stream
    // would take it: a plain grey JPEG in a stream marked as attached picture.
    kest::PacketPtr coverPicture() {
        // Any failure returns nullptr, which makes write give up.
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
        if (!codec)
            return nullptr;
        kest::CodecContextPtr enc(avcodec_alloc_context3(codec));
        enc->width = 640;
        enc->height = 480;
        enc->pix_fmt = AV_PIX_FMT_YUVJ420P;
        enc->time_base = AVRational{1, 25};
        if (avcodec_open2(enc.get(), codec, nullptr) < 0)
            return nullptr;
        kest::FramePtr f = kest::makeFrame();
        f->width = 640;
        f->height = 480;
        f->format = enc->pix_fmt;
        if (av_frame_get_buffer(f.get(), 0) < 0)
            return nullptr;
        // 640 by 480 luma and 320 by 240 chroma, all at 128: plain grey.
        for (int p = 0; p < 3; ++p) {
            const int rows = p == 0 ? 480 : 240;
            for (int y = 0; y < rows; ++y)
                std::fill_n(f->data[p] + y * f->linesize[p], p == 0 ? 640 : 320, uint8_t(128));
        }
        f->pts = 0;
        kest::PacketPtr pkt = kest::makePacket();
        // Flushing right after the single frame makes the encoder hand over its packet at once.
        if (avcodec_send_frame(enc.get(), f.get()) < 0 ||
            avcodec_send_frame(enc.get(), nullptr) < 0 ||
            avcodec_receive_packet(enc.get(), pkt.get()) < 0) {
            return nullptr;
        }
        AVStream* st = avformat_new_stream(oc.get(), nullptr);
        avcodec_parameters_from_context(st->codecpar, enc.get());
        st->disposition |= AV_DISPOSITION_ATTACHED_PIC;
        pkt->stream_index = st->index;
        pkt->flags |= AV_PKT_FLAG_KEY;
        // An attached picture carries no timestamps.
        pkt->pts = pkt->dts = AV_NOPTS_VALUE;
        return pkt;
    }

    // Every failure returns false and leaves the partial file for make to remove.
    bool write(const std::string& path) {
        // Stays MP4 if no case matches.
        const char* format = "mp4";
        switch (o.container) {
            case FrameCodedClip::Container::Mp4:
                format = "mp4";
                break;
            case FrameCodedClip::Container::Mov:
                format = "mov";
                break;
            case FrameCodedClip::Container::Mkv:
                format = "matroska";
                break;
            case FrameCodedClip::Container::Avi:
                format = "avi";
                break;
        }
        AVFormatContext* raw = nullptr;
        if (avformat_alloc_output_context2(&raw, nullptr, format, path.c_str()) < 0) {
            return fail("no muxer");
        }
        oc.reset(raw);
        if (!openVideo())
            return false;
        if (o.audio && !openAudio())
            return false;
        if (!o.timecode.empty())
            av_dict_set(&oc->metadata, "timecode", o.timecode.c_str(), 0);
        kest::PacketPtr cover;
        // The cover stream must exist before the header is written, so it is made here, before the
        // output is opened.
        if (o.coverArt && !(cover = coverPicture()))
            return false;
        if (int err = avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE); err < 0) {
            return fail("open output", err);
        }
        AVDictionary* muxerOptions = nullptr;
        if (o.faststart)
            av_dict_set(&muxerOptions, "movflags", "+faststart", 0);
        const int headerErr = avformat_write_header(oc.get(), &muxerOptions);
        av_dict_free(&muxerOptions);
        if (headerErr < 0)
            return fail("header", headerErr);
        if (cover) {
            // Written straight, ahead of every interleaved packet.
            if (int err = av_write_frame(oc.get(), cover.get()); err < 0)
                return fail("cover", err);
        }
        for (int n = 0; n < o.frames; ++n) {
            // Audio up to frame n's time goes in before frame n, so the two streams are
            // interleaved as they are written.
            if (!writeAudioUntilFrame(n) || !writeVideoFrame(n))
                return false;
        }
        // Writes the audio left after the last frame, up to audioTotal.
        if (!writeAudioUntilFrame(o.frames))
            return false;
        // A null frame starts flushing; drain then collects the delayed packets, such as held
        // B-frames.
        avcodec_send_frame(venc.get(), nullptr);
        if (!drain(venc.get(), vst))
            return false;
        if (aenc) {
            avcodec_send_frame(aenc.get(), nullptr);
            if (!drain(aenc.get(), ast))
                return false;
        }
        if (int err = av_write_trailer(oc.get()); err < 0)
            return fail("trailer", err);
        oc.reset();
        return true;
    }
};

}  // namespace

namespace {

// 1 for a white area, 0 for a black one, -1 for neither (a mixed-up or half-decoded picture).
int cellValue(const uint8_t* pixels, int stride, int x0, int x1, int y0, int y1, int step) {
    // Averages the box x0..x1 by y0..y1; with step 3 or more each pixel is the mean of its first
    // three bytes, else its first byte. Example: a mean of 120 gives -1, 40 gives 0, 200 gives 1.
    int64_t sum = 0;
    int64_t count = 0;
    for (int y = y0; y < y1; ++y) {
        const uint8_t* line = pixels + int64_t(y) * stride;
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = line + int64_t(x) * step;
            sum += step >= 3 ? (int(p[0]) + p[1] + p[2]) / 3 : p[0];
            ++count;
        }
    }
    // An empty box, with x1 ≤ x0 or y1 ≤ y0, reads as neither.
    if (count == 0)
        return -1;
    const int64_t mean = sum / count;
    if (mean > 90 && mean < 160)
        return -1;
    return mean >= 160 ? 1 : 0;
}

// The number the 20 cell bits carry, or -1 when the check bits disagree.
int numberOf(int value) {
    // The low 16 bits are the number, bits 16 to 19 its check.
    const int number = value & 0xFFFF;
    return (value >> 16) == checkBits(number) ? number : -1;
}

}  // namespace

int FrameCodedClip::cellBit(int number, int cell) {
    // Example: 5 has check bits 10 (binary 1010), so cells 0 to 3 are 1, 0, 1, 0 and cells 16 to
    // 19 are 0, 1, 0, 1. Numbers above 65535 keep only their low 16 bits, and the check depends
    // only on those.
    const int value = (number & 0xFFFF) | (checkBits(number) << 16);
    return (value >> cell) & 1;
}

// Each option takes a field of the name, which also becomes the clip's file name inside the cache
// folder.
std::string FrameCodedClip::Options::key() const {
    char buf[256];
    std::snprintf(buf, sizeof(buf),
                  "c%d-k%d-n%d-%dx%d-r%d_%d-g%d-b%d-o%d-a%d-tc%s-f%d-t%d-cv%d-rot%d-vfr%d-tx%d",
                  int(codec), int(container), frames, width, height, rateNum, rateDen, gop, bFrames,
                  openGop ? 1 : 0, audio ? 1 : 0, timecode.empty() ? "none" : "yes",
                  faststart ? 1 : 0, truncated ? 1 : 0, coverArt ? 1 : 0, rotation,
                  variableRate ? 1 : 0, texture ? 1 : 0);
    std::string s = buf;
    // Indexed by the container's integer value, so this order must follow the Container
    // enumerators.
    static const char* ext[] = {".mp4", ".mov", ".mkv", ".avi"};
    return s + ext[int(container)];
}

// Returns the cached path for options seen before; otherwise writes the clip and records it, or
// returns an empty string when the folder or the write fails, in which case nothing is cached and
// a later call tries again.
std::string FrameCodedClip::make(const Options& options) {
    static std::mutex mutex;
    static std::map<std::string, std::string> made;
    std::lock_guard<std::mutex> lock(mutex);
    const std::string key = options.key();
    if (auto it = made.find(key); it != made.end())
        return it->second;
    if (made.empty())
        av_log_set_level(AV_LOG_WARNING);  // the encoders' statistics are noise
    const std::string folder = cacheFolder();
    if (folder.empty())
        return {};
    const std::string path = folder + "/" + key;
    Writer w{options, nullptr, nullptr, nullptr};
    if (!w.write(path)) {
        // The partial file is removed and its key stays unrecorded.
        std::filesystem::remove(path);
        return {};
    }
    if (options.truncated) {
        // Cut to half its size after writing, so everything past the midpoint, including the
        // trailer, is gone from the cached file.
        std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    }
    made[key] = path;
    return path;
}

int FrameCodedClip::readFrameNumber(const uint8_t* pixels, int stride, int width, int height,
                                    int step) {
    // Needs at least two pixels per cell in each direction.
    if (!pixels || width < kColumns * 2 || height < kRows * 2)
        return -1;
    int value = 0;
    // Cell i fills bit i, as cellBit placed it; a single unreadable cell fails the whole frame.
    for (int cell = 0; cell < kColumns * kRows; ++cell) {
        const int col = cell % kColumns;
        const int row = cell / kColumns;
        // The middle half of the cell, away from edges that coding and scaling blur.
        const int x0 = (4 * col + 1) * width / (4 * kColumns);
        const int x1 = (4 * col + 3) * width / (4 * kColumns);
        const int y0 = (4 * row + 1) * height / (4 * kRows);
        const int y1 = (4 * row + 3) * height / (4 * kRows);
        const int bit = cellValue(pixels, stride, x0, x1, y0, y1, step);
        if (bit < 0)
            return -1;
        value |= bit << cell;
    }
    return numberOf(value);
}

int FrameCodedClip::readFrameNumber(const uint8_t* pixels, int stride, int width, int height,
                                    int step, double zoom) {
    // !(zoom >= 1) also rejects NaN.
    if (!pixels || width < kColumns * 2 || height < kRows * 2 || !(zoom >= 1))
        return -1;
    // Where a fraction of the unmagnified picture now lies, kept inside the outer 2%.
    auto shown = [zoom](double f) { return std::clamp(0.5 + (f - 0.5) * zoom, 0.02, 0.98); };
    int value = 0;
    for (int cell = 0; cell < kColumns * kRows; ++cell) {
        const int col = cell % kColumns;
        const int row = cell / kColumns;
        // Example at zoom 2: the fraction 0.25 moves to 0 and 0.75 to 1, clamped to 0.02 and 0.98.
        const int x0 = int(shown((4.0 * col + 1) / (4 * kColumns)) * width);
        const int x1 = int(shown((4.0 * col + 3) / (4 * kColumns)) * width);
        const int y0 = int(shown((4.0 * row + 1) / (4 * kRows)) * height);
        const int y1 = int(shown((4.0 * row + 3) / (4 * kRows)) * height);
        if (x1 - x0 < 4 || y1 - y0 < 4)
            return -1;  // magnified out of the picture
        const int bit = cellValue(pixels, stride, x0, x1, y0, y1, step);
        if (bit < 0)
            return -1;
        value |= bit << cell;
    }
    return numberOf(value);
}

int FrameCodedClip::readFrameNumber(const KestVideoFrame& frame) {
    // RGBA frames are read with a 4-byte step, averaging the first three bytes of each pixel; any
    // other format is read one byte per pixel from plane 0.
    const int step = frame.format() == KestPixelFormat::Rgba ? 4 : 1;
    return readFrameNumber(frame.plane(0), frame.stride(0), frame.width(), frame.height(), step);
}
