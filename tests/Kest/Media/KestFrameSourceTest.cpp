#include "Kest/Media/KestFrameSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "Kest/KestFixtures.h"
#include "Kest/Media/KestFrameScaler.h"
#include "Kest/Media/KestPicture.h"
#include "Kest/Media/KestReverseReader.h"
#include "support/TempDir.h"

using namespace kestfixtures;

namespace {

struct Clip {
    const char* name;
    FrameCodedClip::Options options;
};

const std::vector<Clip>& clips() {
    static const std::vector<Clip> all = {
        {"h264 mp4 b-frames", h264Mp4()},
        {"h264 open gop", h264OpenGop()},
        {"h264 mov timecode", h264MovTimecode()},
        {"mpeg4 mkv", mpeg4Mkv()},
        {"mjpeg avi", mjpegAvi()},
        {"mpeg4 avi b-frames", mpeg4Avi()},
        {"h264 variable rate", h264VariableRate()},
        {"h264 turned 90", h264Rotated(90)},
    };
    return all;
}

// The number a frame shows, or -2 for no frame.
int shown(const KestVideoFramePtr& f) {
    return f ? FrameCodedClip::readFrameNumber(*f) : -2;
}

std::shared_ptr<const KestMediaProbe> probeOf(const FrameCodedClip::Options& o) {
    return KestMediaProbe::open(FrameCodedClip::make(o));
}

}  // namespace

TEST(KestFrameSource, RandomFramesCarryTheirNumber) {
    std::mt19937 random(20261216);
    for (const Clip& c : clips()) {
        SCOPED_TRACE(c.name);
        auto source = KestFrameSource::open(probeOf(c.options), {});
        ASSERT_TRUE(source);
        const int64_t n = source->frameCount();
        std::uniform_int_distribution<int64_t> pick(0, n - 1);
        std::vector<int64_t> wanted = {n - 1, 0, n - 2, 1};  // both ends, both directions
        for (int i = 0; i < 24; ++i)
            wanted.push_back(pick(random));
        for (int64_t i : wanted) {
            KestVideoFramePtr f = source->frameAt(i);
            ASSERT_TRUE(f) << i;
            EXPECT_EQ(f->index(), i);
            EXPECT_EQ(shown(f), i);
        }
    }
}

TEST(KestFrameSource, SequentialAndSteppingBackGiveEveryFrame) {
    for (const Clip& c : clips()) {
        // Without kept pictures and with them (steps back answered from memory).
        for (int64_t keep : {int64_t(0), KestFrameSource::kStepBackBytes}) {
            SCOPED_TRACE(std::string(c.name) + (keep ? " keeping" : ""));
            KestFrameSource::Options o;
            o.keepBytes = keep;
            auto source = KestFrameSource::open(probeOf(c.options), o);
            ASSERT_TRUE(source);
            const int64_t n = source->frameCount();
            for (int64_t i = 0; i < n; ++i)
                ASSERT_EQ(shown(source->frameAt(i)), i);
            // One frame back at a time: each step seeks before the current keyframe interval,
            // and in an open GOP into the leading pictures of the next.
            for (int64_t i = n - 1; i >= 0; --i)
                ASSERT_EQ(shown(source->frameAt(i)), i);
        }
    }
}

// Stepping back from the middle of a keyframe interval: the seek decodes its interval once, the
// steps back within it decode nothing, crossing the keyframe decodes the interval before once,
// and a new render size converts kept pictures again.
TEST(KestFrameSource, StepsBackComeFromKeptPictures) {
    const kest::KestGuardedPixels guard;
    for (const Clip& c : {clips()[0], clips()[1], clips()[5], clips()[7]}) {
        SCOPED_TRACE(c.name);
        const int64_t key = c.options.gop, middle = key + key / 2;
        KestFrameSource::Options o;
        o.keepBytes = KestFrameSource::kStepBackBytes;
        auto source = KestFrameSource::open(probeOf(c.options), o);
        ASSERT_TRUE(source);
        ASSERT_EQ(shown(source->frameAt(middle)), middle);
        const int64_t afterSeek = source->decodedPictures();
        for (int64_t i = middle - 1; i >= key; --i)
            ASSERT_EQ(shown(source->frameAt(i)), i);
        EXPECT_EQ(source->decodedPictures(), afterSeek);
        ASSERT_EQ(shown(source->frameAt(key - 1)), key - 1);  // across the keyframe
        const int64_t afterCrossing = source->decodedPictures();
        EXPECT_GT(afterCrossing, afterSeek);
        EXPECT_LE(afterCrossing - afterSeek, key + 2);  // one interval
        source->setRenderSize(66, 49);
        // Further steps back, and a step forward into the kept ones.
        for (int64_t i : {key - 2, key - 3, middle - 1, key - 4}) {
            KestVideoFramePtr f = source->frameAt(i);
            ASSERT_TRUE(f);
            EXPECT_EQ(f->width(), 66);
            EXPECT_EQ(shown(f), i);
        }
        EXPECT_EQ(source->decodedPictures(), afterCrossing);
        if (std::string(c.name) == "h264 mp4 b-frames") {  // closed GOPs of 12: exact counts
            EXPECT_EQ(afterSeek, 7);                       // 12..18
            EXPECT_EQ(afterCrossing, 7 + 12);              // 0..11
        }
    }
}

// Kept pictures stay within their byte bound, the ones farthest from the frame asked going
// first; frames stay exact when the bound holds only a few.
TEST(KestFrameSource, KeptPicturesAreBoundedByBytes) {
    KestFrameSource::Options o;
    o.keepBytes = KestFrameSource::kStepBackBytes;
    auto probe = probeOf(h264Mp4());
    auto wide = KestFrameSource::open(probe, o);
    ASSERT_TRUE(wide);
    ASSERT_TRUE(wide->frameAt(30));
    ASSERT_EQ(wide->keptPictures(), 7u);
    const int64_t picture = wide->keptBytes() / 7;

    o.keepBytes = 4 * picture;
    auto narrow = KestFrameSource::open(probe, o);
    for (int64_t i = 30; i >= 18; --i) {
        ASSERT_EQ(shown(narrow->frameAt(i)), i);
        EXPECT_LE(narrow->keptPictures(), 4u);
        EXPECT_LE(narrow->keptBytes(), o.keepBytes);
    }
    // The four nearest the last step are held: going forward from 18 decodes nothing.
    const int64_t decoded = narrow->decodedPictures();
    for (int64_t i : {19, 20, 21})
        ASSERT_EQ(shown(narrow->frameAt(i)), i);
    EXPECT_EQ(narrow->decodedPictures(), decoded);

    o.keepBytes = 1;  // below one picture: only the frame asked for is held
    auto tiny = KestFrameSource::open(probe, o);
    for (int64_t i : {30, 29, 23})
        ASSERT_EQ(shown(tiny->frameAt(i)), i);
    EXPECT_EQ(tiny->keptPictures(), 1u);
}

TEST(KestFrameSource, OutOfRangeGivesNothing) {
    auto source = KestFrameSource::open(probeOf(h264Mp4()), {});
    ASSERT_TRUE(source);
    EXPECT_FALSE(source->frameAt(-1));
    EXPECT_FALSE(source->frameAt(90));
    EXPECT_EQ(shown(source->frameAt(5)), 5);  // still usable
    EXPECT_FALSE(KestFrameSource::open(std::shared_ptr<const KestMediaProbe>(), {}));
    EXPECT_FALSE(KestFrameSource::open("pipe:0", {}));
}

// Sizes whose rows are not whole blocks of the scaler's vector code, odd heights (4:2:0 planes
// of half a pixel more): every picture ends at an inaccessible page, so a write past its last
// row kills the test at once.
TEST(KestFrameSource, ScalesToTheRenderSizeInEitherFormat) {
    const kest::KestGuardedPixels guard;
    auto source = KestFrameSource::open(probeOf(h264Mp4()), {66, 49, KestPixelFormat::Rgba, 0});
    ASSERT_TRUE(source);
    KestVideoFramePtr f = source->frameAt(33);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->width(), 66);
    EXPECT_EQ(f->height(), 49);
    EXPECT_EQ(f->format(), KestPixelFormat::Rgba);
    EXPECT_EQ(shown(f), 33);
    EXPECT_EQ(f->plane(0)[3], 255);  // opaque

    // Sizes outside the render bound are refused and change nothing.
    EXPECT_FALSE(source->setRenderSize(0x40000000, 2));
    EXPECT_FALSE(source->setRenderSize(1, 48));
    EXPECT_EQ(source->frameAt(34)->width(), 66);
    EXPECT_FALSE(KestFrameSource::open(probeOf(h264Mp4()), {8194, 48, KestPixelFormat::Rgba, 0}));

    source->setRenderSize(322, 181);  // another aspect: the picture is stretched, not cropped
    source->setPixelFormat(KestPixelFormat::Yuv420p);
    f = source->frameAt(33);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->width(), 322);
    EXPECT_EQ(f->height(), 181);
    EXPECT_EQ(f->planeCount(), 3);
    EXPECT_EQ(shown(f), 33);
}

// The scaler writes RGBA rows in whole blocks of pixels: at widths that are not a multiple of 16
// it wrote past the end of the last row of a tightly packed picture (heap corruption in playback
// from the preview copy at such player widths). Rows are padded, and the pictures stay exact.
// The writes happen inside FFmpeg, where no sanitizer looks: every picture made here ends at an
// inaccessible page, so a write past its last row kills the test at once.
TEST(KestFrameSource, OddRenderWidthsStayInsideTheirPictures) {
    const kest::KestGuardedPixels guard;
    for (int width : {840, 834, 66}) {
        SCOPED_TRACE(width);
        // A preview-copy-like source: JPEG pictures already at the size, converted unscaled.
        FrameCodedClip::Options o = mjpegAvi();
        o.width = width;
        o.height = width * 9 / 16 / 2 * 2;
        o.frames = 6;
        for (const auto& size : {std::pair{width, o.height}, std::pair{width + 6, o.height}}) {
            auto source = KestFrameSource::open(
                probeOf(o), {size.first, size.second, KestPixelFormat::Rgba, 0});
            ASSERT_TRUE(source);
            for (int64_t f : {0, 1, 2, 5}) {
                KestVideoFramePtr frame = source->frameAt(f);
                ASSERT_TRUE(frame);
                EXPECT_EQ(frame->stride(0) % kest::KestPicture::kRowAlign, 0);
                EXPECT_EQ(shown(frame), f);
            }
        }
    }
}

TEST(KestFrameSource, ConvertsEachSourceRangeRight) {
    // The cells are luma 16 and 235: video black and white in limited range (H.264 here), but
    // dark and light grey in the full range of Motion JPEG. RGBA is full range.
    struct Case {
        const char* name;
        FrameCodedClip::Options options;
        int black, white;
    };
    const Case cases[] = {{"h264 limited", h264Mp4(), 0, 255}, {"mjpeg full", mjpegAvi(), 16, 235}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = KestFrameSource::open(probeOf(c.options), {});
        const int number = 17;
        KestVideoFramePtr f = source->frameAt(number);
        ASSERT_TRUE(f);
        for (int cell : {0, 4, 7, 19}) {
            const int x = (2 * (cell % FrameCodedClip::kColumns) + 1) * f->width() /
                          (2 * FrameCodedClip::kColumns);
            const int y = (2 * (cell / FrameCodedClip::kColumns) + 1) * f->height() /
                          (2 * FrameCodedClip::kRows);
            const uint8_t* px = f->plane(0) + y * f->stride(0) + 4 * x;
            const int expected = FrameCodedClip::cellBit(number, cell) ? c.white : c.black;
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(px[k], expected, 4) << cell;
        }
    }
}

// 4:2:0 out is limited range: a decoded 4:2:0 picture is passed on as it is only when it is in
// limited range already; one flagged full range (as some phones write) is converted.
TEST(KestFrameScaler, FourTwoZeroOutIsLimitedRange) {
    const kest::KestGuardedPixels guard;
    // An odd size: the converted planes' rows are not whole blocks of the scaler's vector code.
    constexpr int kWidth = 66, kHeight = 33;
    struct Case {
        const char* name;
        AVColorRange range;
        int black, white;
        bool shared;
    };
    const Case cases[] = {{"limited", AVCOL_RANGE_MPEG, 0, 255, true},
                          {"unflagged", AVCOL_RANGE_UNSPECIFIED, 0, 255, true},
                          {"full", AVCOL_RANGE_JPEG, 16, 235, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kest::FramePtr in = kest::makeFrame();
        in->format = AV_PIX_FMT_YUV420P;
        in->width = kWidth;
        in->height = kHeight;
        in->color_range = c.range;
        ASSERT_GE(av_frame_get_buffer(in.get(), 0), 0);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                in->data[0][y * in->linesize[0] + x] = x < kWidth / 2 ? 0 : 255;
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < (kHeight + 1) / 2; ++y)
                std::fill_n(in->data[p] + y * in->linesize[p], (kWidth + 1) / 2, 128);
        KestFrameScaler scaler;
        KestVideoFramePtr out = scaler.convert(in.get(), 7, 0, 0, KestPixelFormat::Yuv420p);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->index(), 7);
        EXPECT_EQ(out->plane(0) == in->data[0], c.shared);
        EXPECT_NEAR(out->plane(0)[16 * out->stride(0) + 8], c.black, 1);
        EXPECT_NEAR(out->plane(0)[16 * out->stride(0) + kWidth - 8], c.white, 1);
    }
}

TEST(KestFrameSource, FramesStayValidAfterTheSourceMovesOnOrGoes) {
    auto source = KestFrameSource::open(probeOf(h264Mp4()), {0, 0, KestPixelFormat::Yuv420p, 2});
    ASSERT_TRUE(source);
    std::vector<KestVideoFramePtr> kept;
    for (int64_t i = 10; i < 40; ++i)
        kept.push_back(source->frameAt(i));
    source->frameAt(3);
    source.reset();
    for (size_t k = 0; k < kept.size(); ++k)
        EXPECT_EQ(shown(kept[k]), int(10 + k));
}

TEST(KestFrameSource, CutOffFileGivesWhatItHasAndNothingPast) {
    FrameCodedClip::Options o = h264Mp4();
    o.faststart = true;
    o.truncated = true;
    auto probe = probeOf(o);
    ASSERT_TRUE(probe);
    auto source = KestFrameSource::open(probe, {});
    ASSERT_TRUE(source);
    const int64_t n = probe->frameCount();
    // The last samples before the cut may reference pictures that are gone: they come as a
    // stand-in or not at all, never as a wrong number or a crash.
    for (int64_t i = 0; i < n - 4; ++i)
        EXPECT_EQ(shown(source->frameAt(i)), i) << i;
    for (int64_t i = n - 4; i < n + 2; ++i) {
        const int got = shown(source->frameAt(i));
        EXPECT_TRUE(got == -2 || got <= i) << i;
    }
}

TEST(KestFrameSource, CutShortFileGivesEveryWholeFrameWithFrameThreads) {
    // Index in front, data cut (here and there inside a picture): what one decoder thread reads
    // frame by frame is what the file holds. With frame threads, forwards and backwards, every
    // frame is that same picture; a frame whose data is gone shows the nearest earlier whole
    // picture, logged once.
    FrameCodedClip::Options o = h264Mp4();
    o.faststart = true;
    const std::string clip = FrameCodedClip::make(o);
    std::ifstream in(clip, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    TempDir dir;
    for (int percent : {35, 50, 61, 77, 93}) {
        SCOPED_TRACE(percent);
        const std::string cut = dir.file(QString("cut%1.mp4").arg(percent)).toStdString();
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() * percent / 100);
        testing::internal::CaptureStderr();
        auto probe = KestMediaProbe::open(cut);
        ASSERT_TRUE(probe);
        const int64_t n = probe->frameCount();
        auto plain = KestFrameSource::open(probe, {0, 0, KestPixelFormat::Rgba, 1});
        ASSERT_TRUE(plain);
        std::vector<int> truth;
        for (int64_t i = 0; i < n; ++i)
            truth.push_back(shown(plain->frameAt(i)));
        int whole = 0;
        for (int64_t i = 0; i < n; ++i) {
            const int nearest = truth[i] == i ? int(i) : truth[i - 1];
            EXPECT_EQ(truth[i], nearest) << i;  // itself, or the last whole one before it
            whole += truth[i] == i;
        }
        EXPECT_GE(whole, n - 3);

        auto threaded = KestFrameSource::open(probe, {0, 0, KestPixelFormat::Rgba, 4});
        ASSERT_TRUE(threaded);
        for (int64_t i = 0; i < n; ++i)
            EXPECT_EQ(shown(threaded->frameAt(i)), truth[i]) << i;
        KestReverseReader::Options ro;
        ro.threads = 4;
        ro.maxWindowFrames = 8;
        auto reader = KestReverseReader::open(probe, 0, n - 1, ro);
        ASSERT_TRUE(reader);
        for (int64_t i = n - 1; i >= 0; --i) {
            KestVideoFramePtr f = reader->next();
            ASSERT_TRUE(f) << i;
            EXPECT_EQ(f->index(), i);
            EXPECT_EQ(shown(f), truth[i]) << i;
        }
        const std::string log = testing::internal::GetCapturedStderr();
        size_t reports = 0;
        for (size_t at = log.find("is missing"); at != std::string::npos;
             at = log.find("is missing", at + 1)) {
            ++reports;
        }
        EXPECT_EQ(reports, whole < n ? 1u : 0u);
    }
}

TEST(KestReverseReader, DeliversEveryFrameBackwards) {
    for (const Clip& c : clips()) {
        SCOPED_TRACE(c.name);
        auto probe = probeOf(c.options);
        ASSERT_TRUE(probe);
        const int64_t n = probe->frameCount();
        auto reader = KestReverseReader::open(probe, 0, n - 1, {});
        ASSERT_TRUE(reader);
        for (int64_t i = n - 1; i >= 0; --i) {
            KestVideoFramePtr f = reader->next();
            ASSERT_TRUE(f) << i;
            ASSERT_EQ(f->index(), i);
            ASSERT_EQ(shown(f), i);
        }
        EXPECT_FALSE(reader->next());
        EXPECT_FALSE(reader->next());
    }
}

TEST(KestReverseReader, HoldsAtMostOneWindow) {
    // Windows shorter than the keyframe interval: each is decoded again from its keyframe.
    struct Range {
        int64_t first, last;
        int window;
    };
    const Range ranges[] = {{5, 70, 4}, {13, 13, 4}, {0, 89, 1}, {30, 41, 64}, {-10, 200, 7}};
    auto probe = probeOf(h264Mp4());
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.first);
        KestReverseReader::Options o;
        o.format = KestPixelFormat::Yuv420p;
        o.maxWindowFrames = r.window;
        auto reader = KestReverseReader::open(probe, r.first, r.last, o);
        ASSERT_TRUE(reader);
        const int64_t first = std::max<int64_t>(r.first, 0);
        const int64_t last = std::min<int64_t>(r.last, 89);
        for (int64_t i = last; i >= first; --i) {
            KestVideoFramePtr f = reader->next();
            ASSERT_EQ(shown(f), i);
            EXPECT_LT(reader->heldFrames(), size_t(std::max(r.window, 1)));
        }
        EXPECT_FALSE(reader->next());
    }
    EXPECT_FALSE(KestReverseReader::open(probe, 50, 40, {}));
    EXPECT_FALSE(KestReverseReader::open(probe, 95, 99, {}));
}

TEST(KestReverseReader, WindowIsBoundedByBytesOfDecodedPictures) {
    // A 160 x 120 4:2:0 picture holds about 29 KB as decoded (RGBA would be 77 KB). Bounds of
    // about three pictures and of less than one; the frame bound alone would hold 64.
    EXPECT_EQ(KestReverseReader::Options().maxWindowBytes, int64_t(512) << 20);
    auto probe = probeOf(h264Mp4());
    for (int64_t bound : {int64_t(100'000), int64_t(1'000)}) {
        SCOPED_TRACE(bound);
        KestReverseReader::Options o;
        o.maxWindowBytes = bound;
        auto reader = KestReverseReader::open(probe, 0, 89, o);
        ASSERT_TRUE(reader);
        for (int64_t i = 89; i >= 0; --i) {
            KestVideoFramePtr f = reader->next();
            ASSERT_EQ(shown(f), i);
            EXPECT_EQ(f->format(), KestPixelFormat::Rgba);  // converted when handed out
            EXPECT_TRUE(reader->heldBytes() <= bound || reader->heldFrames() <= 1)
                << reader->heldBytes();
            EXPECT_LT(reader->heldFrames(), 4u);
            EXPECT_EQ(reader->heldBytes() > 0, reader->heldFrames() > 0);
        }
    }
}

TEST(KestReverseReader, KeepsTheGoodFramesOfAWindowThatFails) {
    // The data is cut after the probe counted 90 frames: the windows above the cut give
    // nothing, a window across it gives what it holds, and every frame below comes, in order.
    FrameCodedClip::Options o = h264Mp4();
    o.faststart = true;
    TempDir dir;
    const std::string copy = dir.file("clip.mp4").toStdString();
    std::filesystem::copy_file(FrameCodedClip::make(o), copy);
    auto probe = KestMediaProbe::open(copy);
    ASSERT_TRUE(probe);
    std::filesystem::resize_file(copy, std::filesystem::file_size(copy) / 2);
    KestReverseReader::Options ro;
    ro.maxWindowFrames = 20;
    auto reader = KestReverseReader::open(probe, 0, 89, ro);
    ASSERT_TRUE(reader);
    std::vector<KestVideoFramePtr> got;
    while (KestVideoFramePtr f = reader->next())
        got.push_back(f);
    ASSERT_GT(got.size(), 20u);
    EXPECT_LT(got.front()->index(), 89);
    for (size_t k = 0; k < got.size(); ++k) {
        const int64_t i = got[k]->index();
        if (k > 0) {
            EXPECT_EQ(i, got[k - 1]->index() - 1);
        }
        // Right below the cut a few frames may show the last whole picture.
        EXPECT_TRUE(shown(got[k]) == i || (shown(got[k]) >= 0 && shown(got[k]) < i)) << i;
    }
    EXPECT_EQ(got.back()->index(), 0);
    EXPECT_EQ(shown(got.back()), 0);
}

TEST(KestReverseReader, ScalesLikeTheFrameSource) {
    const kest::KestGuardedPixels guard;
    KestReverseReader::Options o;
    o.width = 82;
    o.height = 61;
    auto reader = KestReverseReader::open(probeOf(h264OpenGop()), 20, 31, o);
    ASSERT_TRUE(reader);
    for (int64_t i = 31; i >= 20; --i) {
        KestVideoFramePtr f = reader->next();
        ASSERT_TRUE(f);
        EXPECT_EQ(f->width(), 82);
        EXPECT_EQ(shown(f), i);
    }
}

TEST(KestFrameSource, OneSourcePerThreadOnTheSameFile) {
    // The player, the encoder and the thumbnails each read the clip from their own thread.
    const kest::KestGuardedPixels guard;
    auto probe = probeOf(h264OpenGop());
    ASSERT_TRUE(probe);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            auto source = KestFrameSource::open(
                probe, {48 * (t + 1) + 2, 36 * (t + 1) + 1, KestPixelFormat::Rgba, 1});
            std::mt19937 random(t);
            for (int k = 0; k < 40; ++k) {
                const int64_t i = random() % probe->frameCount();
                if (!source || shown(source->frameAt(i)) != i)
                    ++wrong;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong, 0);
}

TEST(KestFrameSource, DamagedPicturesCostPicturesNotTheSession) {
    // Bytes damaged in the coded pictures (the index intact): every frame is still asked for
    // forwards, backwards and in reverse; each comes labelled with its index or not at all.
    const std::string clip = FrameCodedClip::make(h264OpenGop());
    std::ifstream in(clip, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The index is at the end (no faststart): damage the first two thirds only.
    std::mt19937 random(11);
    for (int k = 0; k < 60; ++k)
        bytes[64 + random() % (bytes.size() * 2 / 3)] = char(random());
    TempDir dir;
    const std::string damaged = dir.file("damaged.mp4").toStdString();
    std::ofstream(damaged, std::ios::binary) << bytes;
    auto probe = KestMediaProbe::open(damaged);
    ASSERT_TRUE(probe);
    auto source = KestFrameSource::open(probe, {});
    ASSERT_TRUE(source);
    int readable = 0;
    for (int64_t i = 0; i < probe->frameCount(); ++i) {
        KestVideoFramePtr f = source->frameAt(i);
        if (f) {
            EXPECT_EQ(f->index(), i);
            readable += shown(f) == i;
        }
    }
    for (int64_t i = probe->frameCount() - 1; i >= 0; i -= 3) {
        KestVideoFramePtr f = source->frameAt(i);
        if (f) {
            EXPECT_EQ(f->index(), i);
        }
    }
    auto reader = KestReverseReader::open(probe, 0, probe->frameCount() - 1, {});
    ASSERT_TRUE(reader);
    while (KestVideoFramePtr f = reader->next())
        EXPECT_GE(f->index(), 0);
    EXPECT_GT(readable, 0);
}
