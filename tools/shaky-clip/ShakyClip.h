#pragma once

// Shaky clips whose camera path is known, and a meter that reads the camera path back out of any
// clip made from them (the source, our stabilised export, the ffmpeg program's), for the
// stabilisation tests and benchmark. The meter is independent of the engine's motion analysis:
// the scene carries a lattice of bright discs, and the meter follows their centres.
//
// Conventions: positions in pixels of the picture they were measured in, relative to frame 0;
// x right, y down; positive angle: the content turned clockwise on screen. "Camera path" here
// is the content's position: a camera moving right makes x decrease.
//
// Thread contract: any thread; nothing is shared between calls.

#include <cstdint>
#include <string>
#include <vector>

namespace shaky {

struct ClipOptions {
    int width = 1920;
    int height = 1080;
    int fps = 60;
    int frames = 600;
    // Peak of the handheld shake: the sum of a few sines between 1.5 and 7 Hz (phases from the
    // seed), scaled so that its largest excursion over the clip is this many pixels.
    double shakeX = 30;
    double shakeY = 20;
    double rollDegrees = 0;  // peak turn about the picture's centre
    // A steady pan: the content moves this many pixels per frame to the left, on top of the
    // shake.
    double panPerFrame = 0;
    // Sudden jolts: from `frame` on, the content stands (dx, dy) pixels further (x right, y
    // down), on top of the shake and the pan. None by default.
    struct Jolt {
        int frame = 0;
        double dx = 0;
        double dy = 0;
    };
    std::vector<Jolt> jolts;
    uint32_t seed = 1;
    // A flat mid-grey picture in every frame (nothing to follow); the path is still written.
    bool flat = false;
    // From this frame on, another scene (another texture and lattice): a cut. -1: none.
    int cutAt = -1;
};

struct Sample {
    double x = 0;
    double y = 0;
    double angle = 0;  // radians
    // The picture's magnification against the source, from the lattice's spacing (a fixed
    // fraction of the picture's height); generated paths keep 1.
    double scale = 1;
};

// Writes an H.264 MP4 (4:2:0, a keyframe every second, a bit rate that keeps the scene's
// detail) to `path`; the generated camera path, one sample per frame, goes to `truth` when it is
// given. False, with a line on the standard error, when the clip cannot be written.
bool makeClip(const ClipOptions& options, const std::string& path,
              std::vector<Sample>* truth = nullptr);

// The camera path of a clip made by makeClip (or any clip made from one: an export, a peer's
// output), read at `width` x `height`: one sample per frame, from the discs the meter finds in
// the middle 80% of the picture. Empty when the clip cannot be read or the discs are lost
// (fewer than 3 matched between two frames).
std::vector<Sample> measureClip(const std::string& path, int width, int height);

// The same from 8-bit luma pictures handed in one at a time.
class Meter {
  public:
    // False once the discs are lost; later frames are then ignored.
    bool addFrame(const uint8_t* luma, int stride, int width, int height);
    const std::vector<Sample>& path() const { return path_; }

  private:
    struct Disc {
        double x, y;
        double anchorX, anchorY;  // where the disc stood in frame 0's picture
    };
    std::vector<Disc> previous_;
    std::vector<Disc> known_;  // every disc met so far, to know one that comes back
    std::vector<Sample> path_;
    bool lost_ = false;
    std::vector<uint8_t> seen_;  // scratch for finding the discs
    std::vector<int> stack_;
};

// The shake left in a path: the RMS distance of each sample from the path's own moving average
// over one second (`fps` samples, centred, cut at the ends), in x, y (pixels) and angle
// (degrees). The first and last half second are left out, where the average is one-sided.
// NaN when nothing is left (a path shorter than a second, or a lost one).
struct Shake {
    double x = 0;
    double y = 0;
    double degrees = 0;
};
Shake shakeLeft(const std::vector<Sample>& path, int fps);

// How far the content travelled over the clip, in x: the mean of the last second minus the mean
// of the first second, divided by the path's mean scale (so a zoomed picture counts in source
// pixels). NaN for an empty path.
double panLength(const std::vector<Sample>& path, int fps);

}  // namespace shaky
