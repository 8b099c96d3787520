// The shared render pipeline against the time map: every rendered frame shows exactly the source
// frame the map gives (read back from frame-coded clips), and audio lasts as long as the video.
#include "Kest/Playback/KestRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Kest/KestFixtures.h"
#include "Kest/Media/KestFrameSource.h"
#include "Kest/Media/KestMediaProbe.h"

using namespace kestfixtures;
using kest::KestRenderer;
using kest::KestRendererOptions;
using kest::KestTimelineState;

namespace {

std::shared_ptr<KestTimelineState> stateOf(const FrameCodedClip::Options& o) {
    auto probe = KestMediaProbe::open(FrameCodedClip::make(o));
    return probe ? std::make_shared<KestTimelineState>(probe) : nullptr;
}

int numberOf(const kest::KestPicture& p) {
    return FrameCodedClip::readFrameNumber(p.pixels.data(), p.stride, p.width, p.height, 4);
}

// A mark over [10, 19] at speed 2, played 3 times alternating direction, a freeze of 4 frames
// at 15 on every play and one of 3 frames outside the mark at 30.
void editMarks(KestTimelineState& state) {
    state.editTimeMap([](kest::KestTimeMap& map) {
        auto id = map.addMark(10, 19);
        map.setMarkSpeedEnabled(*id, true);
        map.setMarkSpeed(*id, {2, 1});
        map.setMarkReplay(*id, true);
        map.setMarkReplayCount(*id, 3);
        map.setMarkReverse(*id, true, true);
        auto f = map.addFreeze(15);
        map.setFreezeLength(*f, 4);
        map.setFreezeType(*f, 2);
        auto g = map.addFreeze(30);
        map.setFreezeLength(*g, 3);
        return 0;
    });
}

double crossingsPerSecond(const std::vector<float>& s, int channels, int rate) {
    int crossings = 0;
    for (size_t i = channels; i < s.size(); i += channels) {
        if ((s[i - channels] < 0) != (s[i] < 0))
            ++crossings;
    }
    return crossings * double(rate) / double(s.size() / channels);
}

}  // namespace

// Every codec layout the engine reads, with marks applied: frame for frame what the map says.
TEST(KestRenderer, FramesFollowTheTimeMap) {
    for (const auto& clip : {h264Mp4(), h264OpenGop(), mjpegAvi()}) {
        auto state = stateOf(clip);
        ASSERT_TRUE(state);
        editMarks(*state);
        KestRendererOptions o;
        o.marks = KestRendererOptions::Marks::Always;
        o.outputSize = {96, 72};
        KestRenderer renderer(state, o);
        const kest::KestTimeMap map = state->timeMapSnapshot();
        ASSERT_EQ(renderer.duration(), map.renderDuration());
        ASSERT_GT(renderer.duration(), clip.frames);
        // Every other picture is held to the end while the rest are let go: buffers are reused,
        // but never one that is still held.
        std::vector<std::pair<int64_t, std::shared_ptr<const kest::KestPicture>>> held;
        for (int64_t r = 0; r < renderer.duration(); ++r) {
            auto frame = renderer.renderFrame(r);
            ASSERT_TRUE(frame.picture) << r;
            EXPECT_EQ(frame.picture->width, 96);
            EXPECT_EQ(frame.picture->height, 72);
            EXPECT_EQ(frame.position, map.locate(r));
            ASSERT_EQ(numberOf(*frame.picture), map.locate(r).sourceFrame) << "rendered " << r;
            if (r % 2 == 0)
                held.emplace_back(r, frame.picture);
        }
        for (const auto& [r, picture] : held)
            EXPECT_EQ(numberOf(*picture), map.locate(r).sourceFrame) << "held " << r;
        EXPECT_FALSE(renderer.renderFrame(renderer.duration()).picture);
        EXPECT_FALSE(renderer.renderFrame(-1).picture);
    }
}

// Backward plays hold one decode window, not the whole play.
TEST(KestRenderer, LongBackwardPlayKeepsMemoryBounded) {
    FrameCodedClip::Options clip;
    clip.frames = 200;
    clip.gop = 200;
    clip.bFrames = 0;
    auto state = stateOf(clip);
    ASSERT_TRUE(state);
    state->editTimeMap([](kest::KestTimeMap& map) {
        auto id = map.addMark(0, 199);
        map.setMarkReplay(*id, true);
        map.setMarkReverse(*id, true, true);
        return 0;
    });
    KestRendererOptions o;
    o.marks = KestRendererOptions::Marks::Always;
    KestRenderer renderer(state, o);
    size_t most = 0;
    for (int64_t r = 200; r < 400; ++r) {
        auto frame = renderer.renderFrame(r);
        ASSERT_TRUE(frame.picture);
        ASSERT_EQ(numberOf(*frame.picture), 399 - r);
        most = std::max(most, renderer.heldReverseFrames());
    }
    EXPECT_LE(most, 64u);
}

// The player's renderer follows the markdowns-render switch; refresh() picks up edits.
TEST(KestRenderer, FollowsTheSwitchAndRefreshes) {
    auto state = stateOf(h264Mp4());
    ASSERT_TRUE(state);
    editMarks(*state);
    KestRenderer renderer(state, {});
    EXPECT_FALSE(renderer.marksApplied());
    EXPECT_EQ(renderer.duration(), 90);
    EXPECT_EQ(numberOf(*renderer.renderFrame(12).picture), 12);
    EXPECT_EQ(renderer.outputSize().width, 160);

    state->setMarkdownsEnabled(true);
    EXPECT_EQ(renderer.duration(), 90);  // nothing changes before refresh()
    EXPECT_TRUE(renderer.refresh());
    EXPECT_TRUE(renderer.timingChanged());
    EXPECT_FALSE(renderer.refresh());
    EXPECT_TRUE(renderer.marksApplied());
    EXPECT_EQ(renderer.duration(), state->timeMapSnapshot().renderDuration());
    EXPECT_EQ(renderer.renderFrameOfSource(10), 10);

    // Only edits of the time map (or the switch) change timing.
    state->setRenderSize({80, 60});
    state->editEffects([](kest::KestEffectSettings& e) {
        e.lightRoom.contrast = 10;
        return 0;
    });
    EXPECT_TRUE(renderer.refresh());
    EXPECT_FALSE(renderer.timingChanged());
    auto frame = renderer.renderFrame(3);
    EXPECT_EQ(frame.picture->width, 80);
    EXPECT_EQ(numberOf(*frame.picture), 3);
    state->editTimeMap([](kest::KestTimeMap& map) { return map.addFreeze(50); });
    EXPECT_TRUE(renderer.refresh());
    EXPECT_TRUE(renderer.timingChanged());
}

// Effects are applied with the values of the last refresh; a repeated frame is not decoded
// again.
TEST(KestRenderer, AppliesEffectsAndReusesHeldFrames) {
    auto state = stateOf(h264Mp4());
    ASSERT_TRUE(state);
    KestRenderer renderer(state, {});
    auto plain = renderer.renderFrame(5).picture;
    const int64_t decoded = renderer.decodedPictures();
    EXPECT_EQ(renderer.renderFrame(5).picture, plain);
    EXPECT_EQ(renderer.decodedPictures(), decoded);

    state->editEffects([](kest::KestEffectSettings& e) {
        e.lightRoom.brightness = 100;
        return 0;
    });
    renderer.refresh();
    auto bright = renderer.renderFrame(5).picture;
    ASSERT_TRUE(bright);
    EXPECT_NE(*bright, *plain);
    long sumPlain = 0, sumBright = 0;
    for (size_t i = 0; i < plain->pixels.size(); i += 4) {
        sumPlain += plain->pixels[i];
        sumBright += bright->pixels[i];
    }
    EXPECT_GT(sumBright, sumPlain);

    // Back to neutral effects the frame shows as decoded: the edit worked on its own copy.
    state->editEffects([](kest::KestEffectSettings& e) {
        e.lightRoom = {};
        return 0;
    });
    renderer.refresh();
    auto again = renderer.renderFrame(5).picture;
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *plain);
}

// A paused player's steps back (source frames one below the other, from the middle of a keyframe
// interval of 12) come from kept pictures: exact frames, nothing decoded again until the step
// across the keyframe, and a render size edit between two steps only changes their size.
TEST(KestRenderer, StepsBackAreServedFromKeptPictures) {
    auto state = stateOf(h264Mp4());
    ASSERT_TRUE(state);
    KestRendererOptions o;
    o.keepDecodedBytes = KestFrameSource::kStepBackBytes;
    KestRenderer renderer(state, o);
    ASSERT_EQ(numberOf(*renderer.renderSourceFrame(30).picture), 30);
    const int64_t afterSeek = renderer.decodedPictures();
    for (int64_t f = 29; f >= 20; --f) {
        if (f == 26) {
            ASSERT_TRUE(state->setRenderSize({80, 60}));
            ASSERT_TRUE(renderer.refresh());
        }
        auto picture = renderer.renderSourceFrame(f).picture;
        ASSERT_TRUE(picture) << f;
        EXPECT_EQ(picture->width, f > 26 ? 160 : 80);
        ASSERT_EQ(numberOf(*picture), f);
        EXPECT_EQ(renderer.decodedPictures() - afterSeek, f >= 24 ? 0 : 12) << f;
    }
}

// Audio: exactly as long as the video, silent on holds and muted reverse plays, and a speed-2
// play keeps the tone's pitch.
TEST(KestRenderer, AudioFollowsTheTimeMap) {
    auto state = stateOf(h264Mp4());
    ASSERT_TRUE(state);
    state->editTimeMap([](kest::KestTimeMap& map) {
        auto id = map.addMark(20, 59);  // 40 frames at speed 2: 20 rendered frames
        map.setMarkSpeedEnabled(*id, true);
        map.setMarkSpeed(*id, {2, 1});
        auto f = map.addFreeze(70);
        map.setFreezeLength(*f, 10);
        return 0;
    });
    KestRendererOptions o;
    o.marks = KestRendererOptions::Marks::Always;
    KestRenderer renderer(state, o);
    const int64_t total = renderer.audioSampleCount();
    // 90 - 40 + 20 + 10 = 80 frames at 30000/1001 fps.
    EXPECT_EQ(renderer.duration(), 80);
    EXPECT_EQ(total, int64_t(80) * 48000 * 1001 / 30000);

    // Read the whole of it in player-sized blocks.
    std::vector<float> all;
    for (int64_t s = 0; s < total + 5000; s += 4096) {
        auto block = renderer.renderAudio(s, 4096);
        ASSERT_EQ(block.size(), 4096u * 2);
        all.insert(all.end(), block.begin(), block.end());
    }
    auto span = [&](int64_t fromFrame, int64_t toFrame) {
        const int64_t a = fromFrame * int64_t(48000) * 1001 / 30000,
                      b = toFrame * int64_t(48000) * 1001 / 30000;
        return std::vector<float>(all.begin() + a * 2, all.begin() + b * 2);
    };
    auto peak = [](const std::vector<float>& v) {
        float m = 0;
        for (float x : v)
            m = std::max(m, std::abs(x));
        return m;
    };
    EXPECT_GT(peak(span(2, 18)), 0.05f);
    const double pitch = crossingsPerSecond(span(2, 18), 2, 48000);
    EXPECT_NEAR(crossingsPerSecond(span(22, 38), 2, 48000), pitch, pitch * 0.05);
    // The freeze holds rendered frames 51..60 (20 + 20 + 11 frames before it) in silence.
    EXPECT_LT(peak(span(52, 60)), 0.01f);
    // Read in small blocks, the speed-2 play is one stream: no silent gap inside it.
    std::vector<float> small;
    const int64_t from = 22 * int64_t(48000) * 1001 / 30000,
                  to = 38 * int64_t(48000) * 1001 / 30000;
    for (int64_t s = from; s < to; s += 1000) {
        auto block = renderer.renderAudio(s, std::min<int64_t>(1000, to - s));
        small.insert(small.end(), block.begin(), block.end());
    }
    int longestQuiet = 0, quiet = 0;
    for (size_t i = 0; i < small.size(); i += 2) {
        quiet = std::abs(small[i]) < 1e-4f ? quiet + 1 : 0;
        longestQuiet = std::max(longestQuiet, quiet);
    }
    EXPECT_LT(longestQuiet, 8);  // a 1 kHz tone crosses zero every 24 samples, never stays there
    // After the end: silence.
    EXPECT_EQ(peak(std::vector<float>(all.begin() + total * 2, all.end())), 0.f);
}

// Asked for 4:2:0, the renderer gives it until an effect needs RGBA, and again after.
TEST(KestRenderer, FourTwoZeroUntilAnEffectNeedsRgba) {
    auto state = stateOf(h264Mp4());
    ASSERT_TRUE(state);
    KestRendererOptions o;
    o.pixelFormat = KestPixelFormat::Yuv420p;
    KestRenderer renderer(state, o);
    auto number = [](const kest::KestRenderedFrame& r) {
        return r.frame ? FrameCodedClip::readFrameNumber(*r.frame) : numberOf(*r.picture);
    };
    struct Step {
        const char* name;
        kest::KestLightRoomValues light;
        KestPixelFormat form;
    };
    kest::KestLightRoomValues vignette, bright;
    vignette.vignette = 50;
    bright.brightness = 30;
    const Step steps[] = {{"neutral", {}, KestPixelFormat::Yuv420p},
                          {"vignette", vignette, KestPixelFormat::Yuv420p},
                          {"brightness", bright, KestPixelFormat::Rgba},
                          {"neutral again", {}, KestPixelFormat::Yuv420p}};
    KestVideoFramePtr plain;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        state->editEffects([&](kest::KestEffectSettings& e) {
            e.lightRoom = s.light;
            return 0;
        });
        renderer.refresh();
        EXPECT_EQ(renderer.pixelFormat(), s.form);
        for (int64_t f : {5, 6, 40}) {
            const kest::KestRenderedFrame r = renderer.renderFrame(f);
            ASSERT_TRUE(r.valid()) << f;
            EXPECT_EQ(bool(r.frame), s.form == KestPixelFormat::Yuv420p);
            EXPECT_EQ(bool(r.picture), s.form == KestPixelFormat::Rgba);
            EXPECT_EQ(number(r), f);
            if (f == 5 && s.light == kest::KestLightRoomValues{}) {
                plain = r.frame;
            } else if (f == 5 && s.light.vignette != 0) {
                EXPECT_NE(r.frame, plain);  // processed into a frame of its own
            }
        }
    }
}

// The LUT table is the one the state holds (parsed once by the LUT stage), not read again from
// its file by each renderer: here the file does not even exist.
TEST(KestRenderer, UsesTheStatesParsedLutTable) {
    auto state = stateOf(h264Mp4());
    ASSERT_TRUE(state);
    KestRenderer renderer(state, {});
    const auto plain = renderer.renderFrame(5).picture;
    ASSERT_TRUE(plain);

    auto invert = std::make_shared<kest::KestLut3D>();
    invert->size = 2;
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r)
                for (int c : {r, g, b})
                    invert->table.push_back(uint16_t(c ? 0 : 65535));
    state->editEffects([&](kest::KestEffectSettings& e) {
        e.lightRoom.lutEnabled = true;
        e.lut = invert;
        e.lutPath = "/nowhere/invert.cube";
        return 0;
    });
    renderer.refresh();
    const auto inverted = renderer.renderFrame(5).picture;
    ASSERT_TRUE(inverted);
    ASSERT_EQ(inverted->pixels.size(), plain->pixels.size());
    for (size_t i : {size_t(0), plain->pixels.size() / 2 + 1})
        EXPECT_NEAR(inverted->pixels[i], 255 - plain->pixels[i], 2) << i;
}
