// The export's 4:2:0 path against the RGBA path it replaces: rendered with marks (forward,
// reverse and held frames) and put into the encoder's frames, both give the same source frames,
// the same pixels within rounding and the same black bars at another aspect.
#include "Kest/Export/KestYuvConvert.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "Kest/Export/KestMediaEncoder.h"
#include "Kest/KestFixtures.h"
#include "Kest/Media/KestMediaProbe.h"
#include "Kest/Playback/KestRenderer.h"

using namespace kestfixtures;
using kest::FramePtr;
using kest::KestRenderer;
using kest::KestRendererOptions;

namespace {

FramePtr blankFrame(KestSize size) {
    FramePtr f = kest::makeFrame();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = size.width;
    f->height = size.height;
    return av_frame_get_buffer(f.get(), 0) < 0 ? nullptr : std::move(f);
}

// The encoder's frame of a rendered frame, as the export makes it.
FramePtr encoderFrame(const kest::KestRenderedFrame& r, KestSize output) {
    if (r.frame && r.frame->width() == output.width && r.frame->height() == output.height)
        return kest::frameSharing(r.frame);
    FramePtr f = blankFrame(output);
    if (r.frame)
        kest::placeYuv420(*r.frame, f.get());
    else if (r.picture)
        kest::toYuv420(*r.picture, f.get());
    return f;
}

int sample(const AVFrame& f, int plane, int x, int y) {
    return f.data[plane][y * f.linesize[plane] + x];
}

// A speed-2 mark, a reverse replay and a freeze: forward, backward and held frames.
void editMarks(kest::KestTimelineState& state) {
    state.editTimeMap([](kest::KestTimeMap& map) {
        auto fast = map.addMark(4, 11);
        map.setMarkSpeedEnabled(*fast, true);
        map.setMarkSpeed(*fast, {2, 1});
        auto back = map.addMark(14, 23);
        map.setMarkReplay(*back, true);
        map.setMarkReplayCount(*back, 2);
        map.setMarkReverse(*back, true, true);
        auto hold = map.addFreeze(30);
        map.setFreezeLength(*hold, 3);
        return 0;
    });
}

}  // namespace

TEST(KestYuvPath, SameFramesAndBarsAsTheRgbaPath) {
    struct Case {
        const char* name;
        FrameCodedClip::Options clip;
        KestSize output;
    };
    // 160 x 120 sources (4:3).
    const Case cases[] = {
        {"source size: the decoder's own frame", h264Mp4(), {160, 120}},
        {"scaled, bars left and right", h264Mp4(), {320, 180}},
        {"bars above and below", h264Mp4(), {160, 90 + 60}},
        {"full-range source", mjpegAvi(), {240, 180}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto probe = KestMediaProbe::open(FrameCodedClip::make(c.clip));
        ASSERT_TRUE(probe);
        auto state = std::make_shared<kest::KestTimelineState>(probe);
        editMarks(*state);
        KestRendererOptions o;
        o.marks = KestRendererOptions::Marks::Always;
        o.outputSize = kest::fittedPictureSize({probe->width(), probe->height()}, c.output);
        KestRenderer rgba(state, o);
        o.pixelFormat = KestPixelFormat::Yuv420p;
        KestRenderer yuv(state, o);
        ASSERT_EQ(yuv.pixelFormat(), KestPixelFormat::Yuv420p);
        ASSERT_EQ(rgba.pixelFormat(), KestPixelFormat::Rgba);
        const KestSize fit = o.outputSize;
        const int x0 = ((c.output.width - fit.width) / 2) & ~1;
        const int y0 = ((c.output.height - fit.height) / 2) & ~1;

        const int64_t n = yuv.duration();
        ASSERT_EQ(n, rgba.duration());
        for (int64_t r = 0; r < n; ++r) {
            const kest::KestRenderedFrame a = yuv.renderFrame(r), b = rgba.renderFrame(r);
            ASSERT_TRUE(a.frame && !a.picture) << r;
            ASSERT_TRUE(b.picture && !b.frame) << r;
            const FramePtr fa = encoderFrame(a, c.output), fb = encoderFrame(b, c.output);
            ASSERT_TRUE(fa && fb);
            if (fit.width == c.output.width && fit.height == c.output.height) {
                EXPECT_EQ(fa->data[0], a.frame->plane(0)) << "shared without a copy";
            }
            const int64_t expected = yuv.locate(r).sourceFrame;
            EXPECT_EQ(FrameCodedClip::readFrameNumber(fa->data[0] + y0 * fa->linesize[0] + x0,
                                                      fa->linesize[0], fit.width, fit.height, 1),
                      expected)
                << r;
            int worst = 0;
            for (int p = 0; p < 3; ++p) {
                const int s = p == 0 ? 0 : 1;
                for (int y = 0; y < c.output.height >> s; ++y)
                    for (int x = 0; x < c.output.width >> s; ++x) {
                        const bool bar = x < x0 >> s || x >= (x0 + fit.width) >> s || y < y0 >> s ||
                                         y >= (y0 + fit.height) >> s;
                        const int va = sample(*fa, p, x, y), vb = sample(*fb, p, x, y);
                        if (bar) {
                            ASSERT_EQ(va, p == 0 ? 16 : 128) << p << " " << x << "," << y;
                            ASSERT_EQ(vb, va);
                        } else {
                            worst = std::max(worst, std::abs(va - vb));
                        }
                    }
            }
            // The RGBA path rounds twice, and upsamples the chroma and averages it back (up to 4
            // levels here); a range or frame mix-up is off by 16 or more.
            EXPECT_LE(worst, 5) << r;
        }
    }
}
