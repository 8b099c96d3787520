#pragma once

// The shared render pipeline: rendered frame r of a timeline -> the picture it shows (decoded,
// scaled to the output size, effects applied) and the audio that goes with it. The player, the
// pre-render and the encoder each make their own renderer.
//
// Timing follows a snapshot of the timeline's time map (KestTimeMap.h): with marks applied
// (Marks::Always, the encoder; or Marks::FollowSwitch while the markdowns-render switch is on,
// the player playing) rendered frames play marks at their speed, replays, reverse plays and
// freezes; with the switch off under FollowSwitch rendered frame r is source frame r. refresh()
// takes a new snapshot (time map, effects, render size, switch, preview copy) when the state
// changed; nothing changes under the renderer between two refresh() calls.
//
// Pixels: RGBA pictures, or with KestRendererOptions::pixelFormat Yuv420p the decoded 4:2:0
// frames as they are (scaled only when the output size differs) while no effect needs RGBA.
//
// Decoding: forward runs read the frame source sequentially; backward plays read through a
// KestReverseReader (memory bounded by one decode window); a frame shown again (freeze, slow
// speed) is answered from the last picture without decoding. With keepDecodedBytes, frames
// asked for out of order (a paused player's steps back) come from the frame source's kept
// pictures, which a change of the output size keeps. With usePreviewCopy, frames come
// from the pre-render's preview copy while it matches the output size.
//
// Audio: interleaved float at sampleRate/channels. Rendered sample s of frame r starts at
// floor(r x rate / fps), so renderAudio() over [0, audioSampleCount()) lasts exactly as long as
// the video. Speed changes keep pitch (KestAudioStretch.h), backward plays are reversed, holds
// and muted reverse plays are silence; a clip without audio gives silence.
//
// Thread contract: not shared. One consumer thread calls every method; it may be made on
// another thread. Pictures handed out are immutable and may cross threads.

#include <cstdint>
#include <memory>
#include <vector>

#include "Kest/Edit/KestTimeMap.h"
#include "Kest/Edit/KestTimelineState.h"
#include "Kest/Media/KestPicture.h"

namespace kest {

struct KestRendererOptions {
    enum class Marks { Always, FollowSwitch };
    Marks marks = Marks::FollowSwitch;
    // 0 x 0 (or any size outside KestRenderLimits.h): the state's render picture size (its
    // render size narrowed to the source's proportions, KestTimelineState::renderPictureSize),
    // following its changes.
    KestSize outputSize;
    bool usePreviewCopy = false;
    bool applyEffects = true;
    // With applyEffects: the pictures take the form the effects need (pixelFormat below) but
    // come out unprocessed, for a caller that applies the effects itself (the encoder, on
    // several threads). Source frame KestRenderedFrame::position.sourceFrame is what
    // KestEffects::apply needs.
    bool callerAppliesEffects = false;
    int sampleRate = 48000;
    int channels = 2;
    int decoderThreads = 0;  // 0: one per core
    // Rgba: every picture is RGBA (what the view shows). Yuv420p: pictures stay in 4:2:0 from
    // the decoder on (KestRenderedFrame::frame) while no effect needs RGBA
    // (KestEffects::needsRgba()), else they are RGBA.
    KestPixelFormat pixelFormat = KestPixelFormat::Rgba;
    // Decoded source pictures kept for stepping and seeking back (KestFrameSource::keepBytes);
    // 0 keeps none (sequential readers such as the encoder need none).
    int64_t keepDecodedBytes = 0;
};

// Exactly one of `picture` and `frame` is set, or neither when the frame cannot be decoded.
struct KestRenderedFrame {
    std::shared_ptr<const KestPicture> picture;  // RGBA
    KestVideoFramePtr frame;                     // 4:2:0 at the output size (Yuv420p only)
    KestRenderPosition position;                 // what rendered frame r shows
    bool valid() const { return picture || frame; }
};

class KestRenderer {
  public:
    KestRenderer(std::shared_ptr<KestTimelineState> state, KestRendererOptions options);
    ~KestRenderer();
    KestRenderer(const KestRenderer&) = delete;
    KestRenderer& operator=(const KestRenderer&) = delete;

    // Takes a new snapshot when the state changed since the last one; true when it did.
    bool refresh();
    // Whether the last refresh() may have changed which source frame a rendered frame shows
    // (a time map edit or the switch); effect, size and preview changes do not. Can answer
    // true for an edit that was undone before the refresh.
    bool timingChanged() const;

    bool marksApplied() const;
    int64_t duration() const;  // rendered frames of the snapshot
    KestRenderPosition locate(int64_t renderFrame) const;
    // The first rendered frame that shows source frame `sourceFrame` (or passes it), -1 outside.
    int64_t renderFrameOfSource(int64_t sourceFrame) const;
    KestSize outputSize() const;
    // The form of the pictures now: Rgba (KestRenderedFrame::picture) or Yuv420p (::frame).
    KestPixelFormat pixelFormat() const;
    KestRational frameRate() const;
    const KestTimeMap& timeMap() const;
    bool usingPreviewCopy() const;

    // The picture of rendered frame r; an invalid position and no picture outside [0,
    // duration()). With pixelFormat Yuv420p, check valid() rather than `picture`.
    KestRenderedFrame renderFrame(int64_t renderFrame);
    // The picture of source frame f as it stands, without marks (a paused player's picture).
    KestRenderedFrame renderSourceFrame(int64_t sourceFrame);

    int sampleRate() const;
    int channels() const;
    int64_t audioSampleCount() const;
    // `count` sample frames from rendered sample `sampleStart`: count x channels floats;
    // silence outside [0, audioSampleCount()).
    std::vector<float> renderAudio(int64_t sampleStart, int64_t count);

    // Decoder and window statistics (tests and benchmarks).
    int64_t decodedPictures() const;
    size_t heldReverseFrames() const;

  private:
    KestRenderedFrame render(KestRenderedFrame located);

    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace kest
