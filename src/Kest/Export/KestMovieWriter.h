#pragma once

// The encoding and muxing half of the media encoder: one movie file with one video stream
// (H.264 through libx264, or WMV2) and optionally one audio stream (AAC, or WMA2), in MP4, MOV
// or ASF. Pictures come in as 4:2:0 frames at the output size, one per output frame; audio as
// interleaved float samples in order. Packets are interleaved by the muxer.
//
// Colour: pictures are Rec.601 limited range (the engine's RGBA conversions use it both ways)
// and the stream says so.
//
// Thread contract: one thread at a time (the encoder's writer thread). Failures leave an error
// text; the file is then incomplete and the caller removes it.

#include <cstdint>
#include <memory>
#include <string>

#include "Kest/Runtime/KestUnknown.h"

struct AVFrame;

namespace kest {

struct KestMovieSettings {
    enum class Container { Mp4, Mov, Asf };
    enum class VideoCodec { H264, Wmv2 };
    enum class AudioCodec { Aac, Wma2 };

    Container container = Container::Mp4;
    VideoCodec videoCodec = VideoCodec::H264;
    AudioCodec audioCodec = AudioCodec::Aac;
    int width = 0;  // even
    int height = 0;
    KestRational frameRate{30, 1};
    int videoBitrate = 8'000'000;
    bool audio = false;
    int sampleRate = 48000;
    int channels = 2;  // 1 or 2
    int audioBitrate = 128'000;
};

// The x264 speed preset every export uses (the benchmark's peer uses the same).
inline constexpr const char* kKestX264Preset = "veryfast";
// The x264 options every H.264 export adds to x264's own, for a processor with FFmpeg's CPU
// flags `cpuFlags` (av_get_cpu_flags()): "asm=AVX2" where they report AVX-512, else none.
// x264's AVX-512 macroblock-tree step works on eight macroblocks at a time with no tail, so where
// a row's count is not a multiple of eight it reads past the row into memory nothing wrote, and
// the same pictures gave another file depending on what the heap held (with threads, on their
// timing). "AVX2" is x264's own name for the set below (AVX, FMA3, LZCNT, BMI1/2, AVX2, which
// every processor with AVX-512 has); the speed flag x264 detects on such a processor (SSE2Fast)
// follows from that name, so x264 logs the capabilities it detects itself, AVX512 aside. Without
// AVX-512 x264's own detection stands: naming a set the processor lacks would crash x264.
std::string x264CpuOptions(int cpuFlags);

class KestMovieWriter {
  public:
    // Opens the encoders and writes the header to `path` (created or truncated). Null with
    // *error set when a codec or the file cannot be opened.
    static std::unique_ptr<KestMovieWriter> open(const std::string& path,
                                                 const KestMovieSettings& settings,
                                                 std::string* error);
    ~KestMovieWriter();
    KestMovieWriter(const KestMovieWriter&) = delete;
    KestMovieWriter& operator=(const KestMovieWriter&) = delete;

    // Output frame `index` (presentation order, 0-based): a YUV420P frame at the output size.
    // The frame is not changed.
    bool writeVideo(const AVFrame* picture, int64_t index);
    // `samples` sample frames of interleaved float audio, following the previous ones.
    bool writeAudio(const float* interleaved, int64_t samples);
    // Flushes the encoders, writes the trailer and closes the file.
    bool finish();

    const std::string& error() const;

  private:
    struct Impl;
    KestMovieWriter();
    std::unique_ptr<Impl> d;
};

}  // namespace kest
