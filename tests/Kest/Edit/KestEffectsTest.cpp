#include "Kest/Edit/KestEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iomanip>
#include <random>

#include "Kest/Edit/KestCubeLUTParser.h"
#include "Kest/Edit/KestMotionAnalysis.h"
#include "Kest/Export/KestYuvConvert.h"
#include "Kest/Media/KestFrameScaler.h"
#include "support/TempDir.h"

using namespace kest;

namespace {

// A picture drawn from normalised coordinates, so that two sizes show the same content.
KestPicture draw(int w, int h, const std::function<void(double u, double v, uint8_t* px)>& f) {
    KestPicture p = KestPicture::make(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            f((x + 0.5) / w, (y + 0.5) / h, p.at(x, y));
    return p;
}

KestPicture gradient(int w = 160, int h = 90) {
    return draw(w, h, [](double u, double v, uint8_t* px) {
        px[0] = uint8_t(40 + 170 * u);
        px[1] = uint8_t(40 + 170 * v);
        px[2] = uint8_t(150 - 60 * u * v);
        px[3] = 255;
    });
}

struct Stats {
    double r = 0, g = 0, b = 0;
    double luma() const { return 0.299 * r + 0.587 * g + 0.114 * b; }
};

// Mean colour of the rectangle [x0, x1) x [y0, y1) in fractions of the picture.
Stats mean(const KestPicture& p, double x0 = 0, double y0 = 0, double x1 = 1, double y1 = 1) {
    Stats s;
    int n = 0;
    for (int y = int(y0 * p.height); y < int(y1 * p.height); ++y)
        for (int x = int(x0 * p.width); x < int(x1 * p.width); ++x) {
            const uint8_t* px = p.at(x, y);
            s.r += px[0];
            s.g += px[1];
            s.b += px[2];
            ++n;
        }
    s.r /= n;
    s.g /= n;
    s.b /= n;
    return s;
}

double lumaSpread(const KestPicture& p) {
    double m = mean(p).luma(), acc = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* px = p.at(x, y);
            double l = 0.299 * px[0] + 0.587 * px[1] + 0.114 * px[2] - m;
            acc += l * l;
        }
    return std::sqrt(acc / (p.width * p.height));
}

double chroma(const KestPicture& p) {
    double acc = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* px = p.at(x, y);
            acc += std::abs(px[0] - px[1]) + std::abs(px[1] - px[2]) + std::abs(px[0] - px[2]);
        }
    return acc / (p.width * p.height);
}

KestPicture applied(KestEffects& fx, KestPicture p, int64_t frame = 0) {
    EXPECT_TRUE(fx.apply(p, frame));
    return p;
}

// Stabilisation on at `level`, by `analysis`.
void stabilise(KestEffects& fx, std::shared_ptr<const KestMotionAnalysis> analysis, int level) {
    KestRepairValues r;
    r.stabilizationEnabled = true;
    r.stabilizationLevel = level;
    fx.setRepair(r);
    fx.setMotionAnalysis(std::move(analysis));
}

KestPicture withLight(const KestLightRoomValues& v, KestPicture p = gradient()) {
    KestEffects fx;
    fx.setLightRoom(v);
    return applied(fx, std::move(p));
}

std::string writeFile(const TempDir& dir, const std::string& name, const std::string& text) {
    std::string path = dir.path().toStdString() + "/" + name;
    std::ofstream(path) << text;
    return path;
}

// Centroid x of the bright pixels.
double brightCentroidX(const KestPicture& p) {
    double sx = 0, n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.at(x, y)[0] > 128) {
                sx += x;
                ++n;
            }
    return n ? sx / n : -1;
}

// Centroid of the red channel's light, in fractions of the picture's width and height.
void lightCentroid(const KestPicture& p, double& u, double& v) {
    double su = 0, sv = 0, n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const double l = p.at(x, y)[0];
            su += l * (x + 0.5);
            sv += l * (y + 0.5);
            n += l;
        }
    u = n ? su / n / p.width : -1;
    v = n ? sv / n / p.height : -1;
}

// `p` as a 4:2:0 frame (even sides), through the export's own conversion.
KestVideoFramePtr yuvOf(const KestPicture& p) {
    FramePtr f = makeFrame();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = p.width;
    f->height = p.height;
    if (av_frame_get_buffer(f.get(), 0) < 0)
        return nullptr;
    toYuv420(p, f.get());
    return KestFrameScaler::wrap(std::move(f), 0, KestPixelFormat::Yuv420p);
}

std::vector<uint8_t> planeBytes(const KestVideoFrame& f, int plane) {
    const int shift = plane == 0 ? 0 : 1;
    std::vector<uint8_t> out;
    for (int y = 0; y < f.height() >> shift; ++y)
        out.insert(out.end(), f.plane(plane) + y * f.stride(plane),
                   f.plane(plane) + y * f.stride(plane) + (f.width() >> shift));
    return out;
}

double meanAbsDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double acc = 0;
    for (size_t i = 0; i < a.size(); ++i)
        acc += std::abs(int(a[i]) - int(b[i]));
    return acc / double(a.size());
}

}  // namespace

TEST(KestEffects, NeutralValuesLeaveThePictureAsDecoded) {
    KestEffects fx;
    EXPECT_TRUE(fx.isNeutral());
    const KestPicture in = gradient();
    EXPECT_EQ(applied(fx, in), in);
    // A frame from the frame source, copied into a picture, is the same pixels.
    const uint8_t* planes[3] = {in.pixels.data(), nullptr, nullptr};
    const int strides[3] = {in.stride, 0, 0};
    KestVideoFrame frame(0, in.width, in.height, KestPixelFormat::Rgba, planes, strides, nullptr);
    EXPECT_EQ(KestPicture::copyOf(frame), in);

    // Switches on with neutral levels, the render mode, and values set back to neutral.
    KestRepairValues repair;
    repair.denoiseEnabled = true;
    repair.denoiseLevel = 0;
    repair.stabilizationEnabled = true;  // no motion analysis
    repair.lensEnabled = true;           // no template
    fx.setRepair(repair);
    fx.setRenderMode(1);
    KestLightRoomValues light;
    light.brightness = 30;
    fx.setLightRoom(light);
    EXPECT_NE(applied(fx, in), in);
    fx.setLightRoom(KestLightRoomValues{});
    EXPECT_TRUE(fx.isNeutral());
    EXPECT_EQ(applied(fx, in), in);
}

TEST(KestEffects, LightRoomMovesPixelsTheExpectedWay) {
    const KestPicture in = gradient();
    const Stats base = mean(in);
    auto with = [](auto set) {
        KestLightRoomValues v;
        set(v);
        return withLight(v);
    };
    EXPECT_GT(mean(with([](auto& v) { v.brightness = 50; })).luma(), base.luma() + 10);
    EXPECT_LT(mean(with([](auto& v) { v.brightness = -50; })).luma(), base.luma() - 10);
    EXPECT_GT(lumaSpread(with([](auto& v) { v.contrast = 60; })), lumaSpread(in) * 1.2);
    EXPECT_LT(lumaSpread(with([](auto& v) { v.contrast = -60; })), lumaSpread(in) * 0.8);
    EXPECT_GT(chroma(with([](auto& v) { v.saturation = 60; })), chroma(in) * 1.2);
    EXPECT_LT(chroma(with([](auto& v) { v.saturation = -100; })), 3);  // grey

    // Warmer (red up, blue down) at higher temperature; monotone over the range.
    double lastWarmth = -1e9;
    for (int t : {3000, 7250, 11000, 11500, 12000, 13340, 15180}) {
        Stats s = mean(with([&](auto& v) { v.temperature = t; }));
        EXPECT_GT(s.r - s.b, lastWarmth) << t;
        lastWarmth = s.r - s.b;
    }
    // Positive tint toward magenta (less green), negative toward green.
    auto greenExcess = [](Stats s) { return s.g - (s.r + s.b) / 2; };
    EXPECT_LT(greenExcess(mean(with([](auto& v) { v.tint = 60; }))), greenExcess(base) - 5);
    EXPECT_GT(greenExcess(mean(with([](auto& v) { v.tint = -60; }))), greenExcess(base) + 5);

    // Vignette: positive darkens the corners relative to the centre, negative lightens them.
    const KestPicture flat = draw(160, 90, [](double, double, uint8_t* px) {
        px[0] = px[1] = px[2] = 128;
        px[3] = 255;
    });
    auto cornerToCentre = [](const KestPicture& p) {
        return mean(p, 0, 0, 0.1, 0.1).luma() / mean(p, 0.45, 0.45, 0.55, 0.55).luma();
    };
    KestLightRoomValues v;
    v.vignette = 60;
    EXPECT_LT(cornerToCentre(withLight(v, flat)), 0.8);
    v.vignette = -60;
    EXPECT_GT(cornerToCentre(withLight(v, flat)), 1.2);
}

TEST(KestEffects, LensCorrectionPushesEdgesOutward) {
    TempDir dir;
    const std::string path = writeFile(dir, "wide.lens", "# test\nk1 = -0.3\nk2 = -0.02\n");
    // A bright spot right of the centre.
    const KestPicture in = draw(200, 100, [](double u, double v, uint8_t* px) {
        bool spot = std::abs(u - 0.8) < 0.03 && std::abs(v - 0.5) < 0.06;
        px[0] = px[1] = px[2] = spot ? 255 : 0;
        px[3] = 255;
    });
    const double before = brightCentroidX(in);
    double last = before;
    for (int level : {0, 50, 100}) {
        KestEffects fx;
        KestRepairValues r;
        r.lensEnabled = true;
        r.lensTemplatePath = path;
        r.lensLevel = level;
        EXPECT_TRUE(fx.setRepair(r));
        KestPicture out = applied(fx, in);
        double x = brightCentroidX(out);
        if (level == 0) {
            EXPECT_EQ(out, in);
        } else {
            EXPECT_GT(x, last + 1) << level;  // further out at a higher level
        }
        last = x;
    }
    KestEffects fx;
    KestRepairValues bad;
    bad.lensEnabled = true;
    bad.lensTemplatePath = writeFile(dir, "bad.lens", "k1 = lots\n");
    EXPECT_FALSE(fx.setRepair(bad));
    EXPECT_EQ(applied(fx, in), in);
}

TEST(KestEffects, DenoiseLowersNoiseAndKeepsNoMemoryOfEarlierFrames) {
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0, 8);
    auto noisy = [&] {
        return draw(160, 90, [&](double, double, uint8_t* px) {
            px[0] = px[1] = px[2] = uint8_t(std::clamp(128 + noise(rng), 0.0, 255.0));
            px[3] = 255;
        });
    };
    const KestPicture a = noisy(), b = noisy();
    KestEffects fx;
    KestRepairValues r;
    r.denoiseEnabled = true;
    r.denoiseLevel = 100;
    fx.setRepair(r);
    KestPicture da = applied(fx, a);
    EXPECT_LT(lumaSpread(da), lumaSpread(a) * 0.7);
    applied(fx, b);
    EXPECT_EQ(applied(fx, a), da);  // same frame, same result, whatever came before
}

TEST(KestEffects, LutStage) {
    TempDir dir;
    std::string invert = "LUT_3D_SIZE 2\n";
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r)
                invert += std::to_string(1 - r) + " " + std::to_string(1 - g) + " " +
                          std::to_string(1 - b) + "\n";
    const std::string good = writeFile(dir, "invert.cube", invert);
    const std::string bad = writeFile(dir, "bad.cube", "LUT_3D_SIZE 2\n0 0 0\n");
    const KestPicture in = gradient();
    KestEffects fx;
    ASSERT_TRUE(fx.setLutFile(good));
    EXPECT_EQ(applied(fx, in), in);  // the stage is off
    KestLightRoomValues v;
    v.lutEnabled = true;
    fx.setLightRoom(v);
    KestPicture out = applied(fx, in);
    EXPECT_EQ(out.at(3, 4)[0], 255 - in.at(3, 4)[0]);
    EXPECT_EQ(out.at(100, 70)[2], 255 - in.at(100, 70)[2]);
    std::string why;
    EXPECT_FALSE(fx.setLutFile(bad, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(fx.lutFile(), good);  // the previous table stays
    EXPECT_EQ(applied(fx, in), out);
    EXPECT_TRUE(fx.setLutFile(""));
    EXPECT_EQ(applied(fx, in), in);
}

TEST(KestEffects, RenderModeOneSplitsBeforeAndAfter) {
    KestEffects fx;
    KestLightRoomValues v;
    v.brightness = 60;
    v.temperature = 15180;
    fx.setLightRoom(v);
    fx.setRenderMode(1);
    const KestPicture in = gradient(161, 90);  // odd width: the middle column is processed
    KestPicture out = applied(fx, in);
    for (int y = 0; y < in.height; ++y) {
        EXPECT_TRUE(std::equal(in.row(y), in.row(y) + 80 * 4, out.row(y))) << y;
        for (int x = 80; x < in.width; ++x)
            ASSERT_GT(out.at(x, y)[0], in.at(x, y)[0]) << x;
    }
    fx.setRenderMode(0);
    KestPicture full = applied(fx, in);
    EXPECT_GT(full.at(10, 10)[0], in.at(10, 10)[0]);
}

TEST(KestEffects, SameLookAtTwoRenderSizes) {
    TempDir dir;
    KestRepairValues r;
    r.lensEnabled = true;
    r.lensTemplatePath = writeFile(dir, "w.lens", "k1 = -0.2\nzoom = 1.1\n");
    KestLightRoomValues v;
    v.brightness = 20;
    v.contrast = 30;
    v.saturation = -20;
    v.temperature = 13000;
    v.tint = 20;
    v.vignette = 50;
    auto render = [&](int w, int h) {
        KestEffects fx;
        fx.setRepair(r);
        fx.setLightRoom(v);
        return applied(fx, gradient(w, h));
    };
    KestPicture small = render(320, 180), large = render(960, 540);
    for (double qx : {0.0, 0.5})
        for (double qy : {0.0, 0.5}) {
            Stats a = mean(small, qx, qy, qx + 0.5, qy + 0.5);
            Stats b = mean(large, qx, qy, qx + 0.5, qy + 0.5);
            EXPECT_NEAR(a.r, b.r, 2.0) << qx << "," << qy;
            EXPECT_NEAR(a.g, b.g, 2.0) << qx << "," << qy;
            EXPECT_NEAR(a.b, b.b, 2.0) << qx << "," << qy;
        }
}

TEST(KestEffects, GraphIsRebuiltOnlyWhenAValueChanges) {
    KestEffects fx;
    KestLightRoomValues v;
    v.contrast = 20;
    fx.setLightRoom(v);
    KestPicture in = gradient();
    applied(fx, in);
    applied(fx, in, 1);
    fx.setLightRoom(v);  // the same values again
    applied(fx, in, 2);
    EXPECT_EQ(fx.graphBuildCount(), 1);
    v.contrast = 21;
    fx.setLightRoom(v);
    applied(fx, in, 3);
    EXPECT_EQ(fx.graphBuildCount(), 2);
    applied(fx, gradient(80, 46));  // a new size needs a new graph
    EXPECT_EQ(fx.graphBuildCount(), 3);
}

TEST(KestEffects, StabilizationMovesAShakenFrameBack) {
    // Frame 5's content sits 8% of the width right of where every other frame has it.
    auto analysis = std::make_shared<KestMotionAnalysis>();
    analysis->frames.resize(40);
    analysis->frames[5].dx = 0.08;
    auto barAt = [](double left) {
        return draw(200, 100, [=](double u, double, uint8_t* px) {
            px[0] = px[1] = px[2] = (u >= left && u < left + 0.1) ? 255 : 0;
            px[3] = 255;
        });
    };
    KestEffects fx;
    stabilise(fx, analysis, 100);
    KestPicture steady = barAt(0.40), shaken = barAt(0.48);
    EXPECT_EQ(applied(fx, steady, 4), applied(fx, steady, 4));
    EXPECT_EQ(applied(fx, steady, 100), steady);  // frame not analysed: unchanged
    double xSteady = brightCentroidX(applied(fx, steady, 4));
    double xShaken = brightCentroidX(applied(fx, shaken, 5));
    EXPECT_NEAR(xShaken, xSteady, 1.5);
    // Without the analysis the stage does nothing.
    fx.setMotionAnalysis(nullptr);
    EXPECT_EQ(applied(fx, shaken, 5), shaken);
    fx.setMotionAnalysis(analysis);
    EXPECT_NE(applied(fx, shaken, 5), shaken);
}

// The preview and the export draw a clip at other sizes than the analysed one: the correction
// moves the picture by the same share of it at any size, so a shaken frame lands where its
// steady neighbour does at half, quarter and double the analysed size, as it does at that size.
TEST(KestEffects, StabilizationSteadiesEverySizeAlike) {
    // Analysed at 320 x 180: frame 30 shaken right and up, with a degree of roll; frame 10,
    // further off, sets the clip's zoom, so frame 30's correction has room to spare.
    auto analysis = std::make_shared<KestMotionAnalysis>();
    analysis->width = 320;
    analysis->height = 180;
    analysis->framesPerSecond = 30;
    analysis->frames.resize(41);
    analysis->frames[10] = {-0.08, 0.06, 0};
    analysis->frames[30] = {0.04, -0.04, 0.017};
    // A soft round spot with its centre at (u, v), a sixth of the width across: its centroid
    // reads to a fraction of a pixel even at quarter size, whatever the turn.
    auto spotAt = [](int w, int h, double u, double v) {
        return draw(w, h, [=](double x, double y, uint8_t* px) {
            const double dx = (x - u) * 12, dy = (y - v) * h / w * 12;
            const double fall = std::max(0.0, 1 - dx * dx - dy * dy);
            px[0] = px[1] = px[2] = uint8_t(std::lround(255 * fall * fall));
            px[3] = 255;
        });
    };
    KestEffects fx;
    stabilise(fx, analysis, 100);
    double analysedMoveU = 0, analysedMoveV = 0;
    const struct {
        int width, height;
    } sizes[] = {{320, 180}, {160, 90}, {80, 45}, {640, 360}};  // the analysed size first
    for (const auto& size : sizes) {
        const int w = size.width, h = size.height;
        double steadyU = 0, steadyV = 0, shakenU = 0, shakenV = 0, shakenInU = 0, shakenInV = 0;
        lightCentroid(applied(fx, spotAt(w, h, 0.5, 0.5), 29), steadyU, steadyV);
        const KestPicture shaken = spotAt(w, h, 0.54, 0.46);
        lightCentroid(shaken, shakenInU, shakenInV);
        lightCentroid(applied(fx, shaken, 30), shakenU, shakenV);
        // Shares of the picture, and of the shake in pixels at this size.
        const double moveU = shakenU - shakenInU, moveV = shakenV - shakenInV;
        const double left = std::hypot((shakenU - steadyU) * w, (shakenV - steadyV) * h) /
                            std::hypot((shakenInU - 0.5) * w, (shakenInV - 0.5) * h);
        if (w == sizes[0].width) {
            analysedMoveU = moveU;
            analysedMoveV = moveV;
        }
        EXPECT_LT(left, 0.03) << std::fixed << std::setprecision(1) << w << "x" << h
                              << ": moved by " << 100 * moveU << " %, " << 100 * moveV
                              << " % of the picture (" << 100 * analysedMoveU << " %, "
                              << 100 * analysedMoveV << " % at the analysed size), leaving "
                              << 100 * left << " % of the shake";
        RecordProperty("shake_left_" + std::to_string(w), std::to_string(left));
    }
}

// However far a frame lies from its smooth path, shift and turn together, the correction stays
// inside the zoom's margin: a white picture stays white to its edges at every level.
TEST(KestEffects, StabilizationNeverShowsAnEdge) {
    auto analysis = std::make_shared<KestMotionAnalysis>();
    analysis->frames.resize(61);
    analysis->frames[30] = {0.3, -0.25, 0.2};
    analysis->frames[31] = {-0.2, 0.3, -0.15};
    const KestPicture white =
        draw(320, 180, [](double, double, uint8_t* px) { px[0] = px[1] = px[2] = px[3] = 255; });
    for (int level : {10, 50, 100}) {
        KestEffects fx;
        stabilise(fx, analysis, level);
        for (int frame : {30, 31}) {
            const KestPicture out = applied(fx, white, frame);
            int darkest = 255;
            for (int y = 0; y < out.height; ++y)
                for (int x = 0; x < out.width; ++x)
                    darkest = std::min<int>(darkest, out.at(x, y)[0]);
            EXPECT_GE(darkest, 250) << "level " << level << ", frame " << frame;
        }
    }
}

// The export runs the effects of one clip on several instances side by side, each taking every
// n-th frame, and the LUT and the warp run in bands of rows: with every stage on, a fresh
// instance in another frame order and with bands gives exactly the pixels of one instance
// going through the frames in order on one thread.
TEST(KestEffects, InstancesInAnyOrderAndRowBandsGiveTheSerialPixels) {
    TempDir dir;
    std::string lut = "LUT_3D_SIZE 3\n";
    for (int b = 0; b < 3; ++b)
        for (int g = 0; g < 3; ++g)
            for (int r = 0; r < 3; ++r)
                lut += std::to_string(r * r / 4.0) + " " + std::to_string(g / 2.0) + " " +
                       std::to_string(1 - b / 2.0) + "\n";
    auto analysis = std::make_shared<KestMotionAnalysis>();
    analysis->frames.resize(6);
    for (int i = 0; i < 6; ++i)
        analysis->frames[size_t(i)] = {0.01 * (i % 3), -0.008 * (i % 2), 0.004 * i};
    KestRepairValues repair;
    repair.lensEnabled = true;
    repair.lensTemplatePath = writeFile(dir, "w.lens", "k1 = -0.2\nzoom = 1.1\n");
    repair.stabilizationEnabled = true;
    repair.denoiseEnabled = true;
    KestLightRoomValues light{10, 20, 15, 13340, 10, 30, true};
    const std::string lutPath = writeFile(dir, "t.cube", lut);
    auto setUp = [&](KestEffects& fx, int rowThreads) {
        ASSERT_TRUE(fx.setRepair(repair));
        fx.setLightRoom(light);
        ASSERT_TRUE(fx.setLutFile(lutPath));
        fx.setMotionAnalysis(analysis);
        fx.setRowThreads(rowThreads);
    };
    // Noisy pictures big enough for several bands, each frame different.
    std::mt19937 rng(3);
    std::vector<KestPicture> frames;
    for (int i = 0; i < 6; ++i)
        frames.push_back(draw(480, 270, [&](double u, double v, uint8_t* px) {
            px[0] = uint8_t(std::clamp(255 * u + int(rng() % 31) - 15.0, 0.0, 255.0));
            px[1] = uint8_t(std::clamp(255 * v + int(rng() % 31) - 15.0, 0.0, 255.0));
            px[2] = uint8_t(40 * i + int(rng() % 20));
            px[3] = 255;
        }));

    KestEffects serial;
    setUp(serial, 1);
    std::vector<KestPicture> expected;
    for (int i = 0; i < 6; ++i)
        expected.push_back(applied(serial, frames[size_t(i)], i));
    EXPECT_NE(expected[1], frames[1]);

    KestEffects first, second;
    setUp(first, 8);
    setUp(second, 3);
    for (int i : {4, 0, 2})
        EXPECT_EQ(applied(first, frames[size_t(i)], i), expected[size_t(i)]) << "frame " << i;
    for (int i : {5, 3, 1})
        EXPECT_EQ(applied(second, frames[size_t(i)], i), expected[size_t(i)]) << "frame " << i;
}

// Which stages keep a picture in 4:2:0: only lens correction, denoise and vignette (and the
// values nothing shows) have filters for it.
TEST(KestEffects, OnlyRgbStagesNeedRgba) {
    TempDir dir;
    const std::string lut = writeFile(dir, "id.cube",
                                      "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n"
                                      "0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
    const std::string lens = writeFile(dir, "w.lens", "k1 = -0.2\n");
    auto motion = std::make_shared<KestMotionAnalysis>();
    motion->frames.resize(4);
    struct Case {
        const char* name;
        std::function<void(KestEffects&)> set;
        bool rgba;
    };
    const Case cases[] = {
        {"neutral", [](KestEffects&) {}, false},
        {"lens, denoise, defog",
         [&](KestEffects& fx) {
             KestRepairValues r;
             r.lensEnabled = true;
             r.lensTemplatePath = lens;
             r.denoiseEnabled = true;
             r.defogEnabled = true;
             fx.setRepair(r);
         },
         false},
        {"vignette",
         [](KestEffects& fx) {
             KestLightRoomValues v;
             v.vignette = -40;
             fx.setLightRoom(v);
         },
         false},
        {"stabilisation without analysis",
         [](KestEffects& fx) {
             KestRepairValues r;
             r.stabilizationEnabled = true;
             fx.setRepair(r);
         },
         false},
        {"stabilisation",
         [&](KestEffects& fx) {
             KestRepairValues r;
             r.stabilizationEnabled = true;
             fx.setRepair(r);
             fx.setMotionAnalysis(motion);
         },
         true},
        {"LUT switched on",
         [&](KestEffects& fx) {
             fx.setLutFile(lut);
             KestLightRoomValues v;
             v.lutEnabled = true;
             fx.setLightRoom(v);
         },
         true},
        {"LUT loaded, switched off", [&](KestEffects& fx) { fx.setLutFile(lut); }, false},
    };
    for (const Case& c : cases) {
        KestEffects fx;
        c.set(fx);
        EXPECT_EQ(fx.needsRgba(), c.rgba) << c.name;
    }
    for (int KestLightRoomValues::*value :
         {&KestLightRoomValues::brightness, &KestLightRoomValues::contrast,
          &KestLightRoomValues::saturation, &KestLightRoomValues::tint,
          &KestLightRoomValues::temperature}) {
        KestEffects fx;
        KestLightRoomValues v;
        v.*value += 30;
        fx.setLightRoom(v);
        EXPECT_TRUE(fx.needsRgba());
        KestVideoFramePtr frame = yuvOf(gradient()), given = frame;
        EXPECT_FALSE(fx.apply(frame));  // refused, the frame kept
        EXPECT_EQ(frame, given);
    }
}

// The stages that run on 4:2:0 frames look as they do on RGBA, never write into the frame they
// are given (it may be the decoder's own), and split before/after in render mode 1.
TEST(KestEffects, FourTwoZeroFramesLookAsRgbaAndStayUntouched) {
    TempDir dir;
    const std::string lens = writeFile(dir, "w.lens", "k1 = -0.25\nzoom = 1.1\n");
    struct Case {
        const char* name;
        KestRepairValues repair;
        int vignette;
        int renderMode;
    };
    KestRepairValues lensOn, denoiseOn, all;
    lensOn.lensEnabled = true;
    lensOn.lensTemplatePath = lens;
    denoiseOn.denoiseEnabled = true;
    denoiseOn.denoiseLevel = 100;
    all = lensOn;
    all.denoiseEnabled = true;
    const Case cases[] = {
        {"lens", lensOn, 0, 0},           {"denoise", denoiseOn, 0, 0}, {"vignette", {}, 60, 0},
        {"reverse vignette", {}, -60, 0}, {"all, split", all, 40, 1},
    };
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0, 6);
    const KestPicture in = draw(160, 90, [&](double u, double v, uint8_t* px) {
        px[0] = uint8_t(std::clamp(60 + 150 * u + noise(rng), 0.0, 255.0));
        px[1] = uint8_t(std::clamp(50 + 160 * v + noise(rng), 0.0, 255.0));
        px[2] = uint8_t(std::clamp(170 - 80 * u * v + noise(rng), 0.0, 255.0));
        px[3] = 255;
    });
    const KestVideoFramePtr source = yuvOf(in);
    ASSERT_TRUE(source);
    const std::vector<uint8_t> before[3] = {planeBytes(*source, 0), planeBytes(*source, 1),
                                            planeBytes(*source, 2)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KestEffects rgba, yuv;
        for (KestEffects* fx : {&rgba, &yuv}) {
            fx->setRepair(c.repair);
            KestLightRoomValues v;
            v.vignette = c.vignette;
            fx->setLightRoom(v);
            fx->setRenderMode(c.renderMode);
        }
        const KestVideoFramePtr expected = yuvOf(applied(rgba, in));
        KestVideoFramePtr frame = source;
        ASSERT_TRUE(yuv.apply(frame));
        ASSERT_NE(frame, source);
        ASSERT_EQ(frame->format(), KestPixelFormat::Yuv420p);
        ASSERT_EQ(frame->width(), 160);
        ASSERT_EQ(frame->height(), 90);
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(planeBytes(*source, p), before[p]) << "plane " << p;
            // Within a few levels: the RGBA graph works on 4:4:4 and converts on the way (a
            // vignette on limited-range luma, which moves black, is off by about 4).
            EXPECT_LT(meanAbsDifference(planeBytes(*frame, p), planeBytes(*expected, p)), 3.0)
                << "plane " << p;
        }
        if (c.renderMode == 1) {
            for (int y = 0; y < 90; ++y)
                ASSERT_TRUE(std::equal(source->plane(0) + y * source->stride(0),
                                       source->plane(0) + y * source->stride(0) + 80,
                                       frame->plane(0) + y * frame->stride(0)))
                    << y;
            EXPECT_NE(planeBytes(*frame, 0), before[0]);
        }
    }
}
