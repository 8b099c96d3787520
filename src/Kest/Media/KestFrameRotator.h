#pragma once

// Turns decoded pictures upright, by the clockwise quarter turns of a clip's display matrix
// (KestMediaProbe::rotation()), before they are scaled. The turned picture keeps its pixel format
// where the turn supports it. Engine-internal (names FFmpeg types). Not thread-safe: one owner,
// one thread at a time.

#include "Kest/Media/KestFFmpeg.h"

class KestFrameRotator {
  public:
    // `rotation`: 0, 90, 180 or 270 degrees clockwise.
    explicit KestFrameRotator(int rotation) : rotation_(rotation) {}
    KestFrameRotator(const KestFrameRotator&) = delete;
    KestFrameRotator& operator=(const KestFrameRotator&) = delete;

    // Whether pictures need turning at all.
    bool turns() const { return rotation_ != 0; }

    // `picture` turned upright (a new reference to it when nothing turns). Null on failure,
    // with a log line.
    kest::FramePtr upright(const AVFrame* picture);

  private:
    struct Setup {
        int width = 0;
        int height = 0;
        int format = -1;
        bool operator==(const Setup&) const = default;
    };
    bool configure(const AVFrame* picture);

    int rotation_ = 0;
    Setup setup_;
    kest::FilterGraphPtr graph_;  // made again when the pictures' size or format changes
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
};
