#pragma once

// Opening and indexing one local media file: the chosen video and audio streams, the exact
// frame count and keyframe positions, and the properties the timeline and the encoder set-up
// read. A probe is immutable once made.
//
// Thread contract: open() may run on any thread (the import queue); a probe is read-only
// afterwards and may be shared between threads.
//
// Frame indexes: source frame n is the n-th picture in presentation order (frameIndexOfPts):
// - constant rate: a picture's index is its presentation time since the stream's first picture,
//   times the frame rate, rounded to the nearest integer;
// - variable rate (MP4/MOV whose track tables put pictures off that grid): its rank among the
//   presentation times of every picture in the track tables; the clip's rate is the average;
// - AVI holding MPEG-1/2/4 video with B-frames stores decode times only: the probe reads the
//   picture types and gives each decode time its presentation time
//   (presentationTimeOfDecodeTime), which the readers put on the packets before decoding.
//
// Rotation: width() and height() are the displayed size; the readers turn every picture upright
// (rotation()) before scaling it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Kest/Runtime/KestRational.h"

class KestMediaProbe {
  public:
    // Opens `path`, a local regular file (a path naming any protocol or URL, e.g. "concat:",
    // "http://", "pipe:", "file:", is refused). Null when the file is refused, cannot be
    // opened or has no decodable video. Everything opened is closed again before returning.
    static std::shared_ptr<const KestMediaProbe> open(const std::string& path);

    // Whether `path` may be handed to the demuxer at all: no protocol or URL prefix, and an
    // existing regular file. Returns the absolute path, or nothing.
    static std::optional<std::string> localFilePath(const std::string& path);

    const std::string& path() const { return path_; }  // absolute path of the file
    std::string formatName() const { return formatName_; }

    // Video.
    int width() const { return width_; }  // displayed size, after rotation()
    int height() const { return height_; }
    // Clockwise degrees (0, 90, 180 or 270) a decoded picture is turned to be shown upright, from
    // the stream's display matrix (rounded to the nearest quarter turn).
    int rotation() const { return rotation_; }
    KestRational frameRate() const { return frameRate_; }  // the average rate where variable
    int64_t frameCount() const { return frameCount_; }
    // Ascending source frame indexes (presentation order) of the keyframes: decoding that
    // starts at the keyframe at or before frame n reaches n with every reference in place.
    // MP4/MOV: from the track's sample tables (exact, open GOPs included). Other containers
    // with a complete sample index (AVI): each sync sample's decode position, exact for closed
    // GOPs and otherwise a lower bound that the frame source refines from the keyframe's own
    // time stamp. Without an index: from a scan of the packets' time stamps (exact).
    const std::vector<int64_t>& keyframes() const { return keyframes_; }
    // The last keyframe at or before `frame` (the first keyframe when none is).
    int64_t keyframeAtOrBefore(int64_t frame) const;
    bool indexedFromContainer() const { return indexedFromContainer_; }
    std::optional<uint32_t> videoFourCC() const { return videoFourCC_; }
    std::optional<int64_t> videoBitRate() const { return videoBitRate_; }
    std::optional<double> duration() const { return duration_; }  // seconds

    // Audio; every value is missing when the file has no audio stream.
    bool hasAudio() const { return audioStream_ >= 0; }
    std::optional<int> channels() const { return channels_; }
    std::optional<int> sampleRate() const { return sampleRate_; }
    std::optional<int> bitsPerSample() const { return bitsPerSample_; }
    std::optional<uint32_t> audioFourCC() const { return audioFourCC_; }
    std::optional<int64_t> audioBitRate() const { return audioBitRate_; }

    // For the engine's readers: stream numbers in the container, the video time base and the
    // presentation time of source frame 0 in it.
    int videoStream() const { return videoStream_; }
    int audioStream() const { return audioStream_; }
    KestRational videoTimeBase() const { return videoTimeBase_; }
    int64_t videoStartPts() const { return videoStartPts_; }

    // Source frame index of a presentation time (video time base); below 0 before the first
    // picture, frameCount() or more past the last.
    int64_t frameIndexOfPts(int64_t pts) const;
    // Presentation time of source frame `index`, the inverse of frameIndexOfPts.
    int64_t ptsOfFrameIndex(int64_t index) const;
    // Whether the pictures are numbered by rank of their times (variable rate).
    bool variableRate() const { return !pictureTimes_.empty(); }
    // Whether packet times must be replaced by presentationTimeOfDecodeTime before decoding.
    bool timesFromDecodeOrder() const { return !decodeTimes_.empty(); }
    // The presentation time of the picture whose packet has decode time `dts`; nothing when the
    // clip needs no such mapping or the probe saw no packet at that time.
    std::optional<int64_t> presentationTimeOfDecodeTime(int64_t dts) const;

    // Logs, once per file however many readers meet it, that pictures are missing (index
    // entries whose data is cut off, or gaps); those frames read as the nearest earlier whole
    // picture.
    void reportMissingPictures() const;

    // The engine's four-character code: first character in the lowest byte ("H264" is
    // 0x34363248).
    static constexpr uint32_t fourCC(const char (&s)[5]) {
        return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 |
               uint32_t(uint8_t(s[2])) << 16 | uint32_t(uint8_t(s[3])) << 24;
    }

    KestMediaProbe() = default;  // use open(); public only for std::make_shared

  private:
    friend class KestMediaProbeBuilder;

    std::string path_;
    std::string formatName_;
    int width_ = 0;
    int height_ = 0;
    int rotation_ = 0;
    KestRational frameRate_;
    int64_t frameCount_ = 0;
    std::vector<int64_t> keyframes_;
    bool indexedFromContainer_ = false;
    std::optional<uint32_t> videoFourCC_;
    std::optional<int64_t> videoBitRate_;
    std::optional<double> duration_;
    std::optional<int> channels_;
    std::optional<int> sampleRate_;
    std::optional<int> bitsPerSample_;
    std::optional<uint32_t> audioFourCC_;
    std::optional<int64_t> audioBitRate_;
    int videoStream_ = -1;
    int audioStream_ = -1;
    KestRational videoTimeBase_;
    int64_t videoStartPts_ = 0;
    // Variable rate: presentation time of every picture since the first, ascending.
    std::vector<int64_t> pictureTimes_;
    // Decode order numbering: (decode time, presentation time) of every packet, by decode time.
    std::vector<std::pair<int64_t, int64_t>> decodeTimes_;
    mutable std::atomic<bool> missingReported_{false};
};
