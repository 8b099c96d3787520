#pragma once

// Media fixtures whose pictures carry their own frame number, made at run time with the FFmpeg
// libraries and cached for the test run, and the reader that recovers the number from a decoded
// picture.
//
// The number is drawn as a grid of 5 x 4 black or white cells over the whole picture: 16 bits
// of the frame number and 4 check bits, so it survives lossy coding and any scaling, and a
// mixed-up or half-decoded picture reads as -1 rather than as a wrong number.

#include <cstdint>
#include <string>

#include "Kest/Media/KestVideoFrame.h"

class FrameCodedClip {
  public:
    enum class Codec { H264, Mpeg4, Mjpeg };
    enum class Container { Mp4, Mov, Mkv, Avi };

    struct Options {
        Codec codec = Codec::H264;
        Container container = Container::Mp4;
        int frames = 48;
        int width = 160;
        int height = 120;
        int rateNum = 30000;  // frame rate as a fraction
        int rateDen = 1001;
        int gop = 12;            // keyframe interval
        int bFrames = 2;         // H.264 and MPEG-4
        bool openGop = false;    // H.264: keyframes after the first are recovery points, not IDR
        bool audio = false;      // AAC, 48 kHz stereo, a 1 kHz tone as long as the video
        std::string timecode;    // MOV: e.g. "01:00:00:00" adds a timecode track
        bool coverArt = false;   // MP4: a 640 x 480 JPEG cover picture as its own stream
        bool faststart = false;  // MP4/MOV: sample index at the front of the file
        bool truncated = false;  // the finished file cut to half its size
        // MP4/MOV: the display matrix turns the stored pictures clockwise by this many degrees
        // (0, 90, 180, 270); they are stored turned the other way, so shown upright they carry
        // their number.
        int rotation = 0;
        // Odd frames show 0.6 frame periods late (durations alternate 1.6 and 0.4 periods, the
        // average rate stays rateNum / rateDen), so rounding times to the rate pairs them up.
        bool variableRate = false;
        // Camera-like: a still, textured scene under the cells (blotches of about 24 pixels and
        // a finer grain, within 40 levels of luma) for stabilisation to lock on to, and the bit
        // rate such a picture needs. Each cell stays clearly black or white on average.
        bool texture = false;

        std::string key() const;
    };

    // Path of the clip (made on first request, then reused for the test run); empty when it
    // cannot be made. Safe to call from several threads.
    static std::string make(const Options& options);

    // The frame number in a picture, or -1 when the cells do not read as a valid number.
    static int readFrameNumber(const KestVideoFrame& frame);
    // Same from 8-bit samples: `step` bytes between pixels (1 for a luma plane, 4 for RGBA, in
    // which case the first three bytes are averaged).
    static int readFrameNumber(const uint8_t* pixels, int stride, int width, int height, int step);
    // Same from a picture magnified about its centre by `zoom` (>= 1, the crop of stabilisation
    // or lens correction): each cell is read in the part of its middle that still shows, away
    // from the picture's outer 2%.
    static int readFrameNumber(const uint8_t* pixels, int stride, int width, int height, int step,
                               double zoom);

    // The cell value (0 or 1) of frame `number` at cell `cell` (0..19); used by the writer.
    static int cellBit(int number, int cell);
    static constexpr int kColumns = 5;
    static constexpr int kRows = 4;
};
