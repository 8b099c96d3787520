#include "Kest/Media/KestMediaProbe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "Kest/KestFixtures.h"
#include "support/BoundedRun.h"
#include "support/TempDir.h"

using namespace kestfixtures;

namespace {

std::vector<int64_t> everyNth(int64_t step, int64_t count) {
    std::vector<int64_t> v;
    for (int64_t i = 0; i < count; i += step)
        v.push_back(i);
    return v;
}

struct ProbeCase {
    const char* name;
    FrameCodedClip::Options options;
    int64_t frames;
    KestRational rate;
    bool fromIndex;
    const char* videoCode;
    bool audio;
    bool statesBitRate;  // MP4/MOV do; Matroska and AVI streams carry none
};

}  // namespace

TEST(KestMediaProbe, FourCharacterCodeHasFirstCharacterInLowestByte) {
    EXPECT_EQ(KestMediaProbe::fourCC("H264"), 0x34363248u);
    EXPECT_EQ(KestMediaProbe::fourCC("AAC "), 0x20434141u);
}

TEST(KestMediaProbe, CountsRatesAndPropertiesOfEachFixture) {
    const ProbeCase cases[] = {
        {"h264 mp4", h264Mp4(), 90, {30000, 1001}, true, "H264", true, true},
        {"h264 open gop", h264OpenGop(), 75, {25, 1}, true, "H264", false, true},
        {"h264 mov timecode", h264MovTimecode(), 50, {24, 1}, true, "H264", true, true},
        {"mpeg4 mkv", mpeg4Mkv(), 60, {30, 1}, false, "MP4V", false, false},
        {"mjpeg avi", mjpegAvi(), 40, {50, 1}, true, "MJPG", false, false},
        {"mpeg4 avi b-frames", mpeg4Avi(), 60, {30, 1}, true, "MP4V", false, false},
        // 60 pictures in 60.6 periods (the last one shows 0.6 late and lasts 1).
        {"variable rate: the average",
         h264VariableRate(),
         60,
         {3000, 101},
         true,
         "H264",
         false,
         true},
        // The displayed size: 120 x 160 stored, turned a quarter.
        {"turned 90", h264Rotated(90), 30, {30000, 1001}, true, "H264", false, true},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = FrameCodedClip::make(c.options);
        ASSERT_FALSE(path.empty());
        auto p = KestMediaProbe::open(path);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->frameCount(), c.frames);
        EXPECT_EQ(p->frameRate(), c.rate);
        EXPECT_EQ(p->width(), c.options.width);
        EXPECT_EQ(p->height(), c.options.height);
        EXPECT_EQ(p->indexedFromContainer(), c.fromIndex);
        EXPECT_EQ(p->videoFourCC(),
                  KestMediaProbe::fourCC(*reinterpret_cast<const char(*)[5]>(c.videoCode)));
        EXPECT_EQ(p->videoBitRate().has_value(), c.statesBitRate);
        ASSERT_TRUE(p->duration().has_value());
        EXPECT_NEAR(*p->duration(), double(c.frames) / c.rate.toDouble(), 0.1);
        EXPECT_EQ(p->hasAudio(), c.audio);
        if (c.audio) {
            EXPECT_EQ(p->channels(), 2);
            EXPECT_EQ(p->sampleRate(), 48000);
            EXPECT_EQ(p->audioFourCC(), KestMediaProbe::fourCC("AAC "));
            EXPECT_TRUE(p->audioBitRate().has_value());
            EXPECT_EQ(p->bitsPerSample(), 16);  // as the sample entry states it
        } else {
            EXPECT_FALSE(p->channels() || p->sampleRate() || p->bitsPerSample() ||
                         p->audioFourCC() || p->audioBitRate());
        }
    }
}

TEST(KestMediaProbe, KeyframesComeFromTheIndex) {
    EXPECT_EQ(KestMediaProbe::open(FrameCodedClip::make(h264Mp4()))->keyframes(), everyNth(12, 90));
    EXPECT_EQ(KestMediaProbe::open(FrameCodedClip::make(h264MovTimecode()))->keyframes(),
              everyNth(8, 50));
    EXPECT_EQ(KestMediaProbe::open(FrameCodedClip::make(mjpegAvi()))->keyframes(), everyNth(1, 40));
    // Packet scan: exact positions from the keyframes' own time stamps (the encoder may add one
    // at the end).
    auto mkv = KestMediaProbe::open(FrameCodedClip::make(mpeg4Mkv()));
    const std::vector<int64_t> expected = everyNth(15, 60);
    const auto& keys = mkv->keyframes();
    ASSERT_GE(keys.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), keys.begin()));
}

TEST(KestMediaProbe, OpenGopKeyframesAreWhereTheyShow) {
    // An open-GOP keyframe shows after its leading pictures, which follow it in decode order:
    // the decode-order index alone would put it up to three frames early. AVI holds no
    // presentation times at all: the picture types tell.
    auto p = KestMediaProbe::open(FrameCodedClip::make(h264OpenGop()));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->keyframes(), everyNth(10, 75));
    auto avi = KestMediaProbe::open(FrameCodedClip::make(mpeg4Avi()));
    ASSERT_TRUE(avi);
    EXPECT_TRUE(avi->timesFromDecodeOrder());
    // (The encoder ends on a keyframe of its own.)
    EXPECT_EQ(avi->keyframes(), (std::vector<int64_t>{0, 12, 24, 36, 48, 59}));
}

TEST(KestMediaProbe, VariableRateNumbersPicturesByTheirTimes) {
    // Times alternate 1.6 and 0.4 periods apart: rounded to the average rate, pictures 1 and 2
    // would both be frame 2.
    auto p = KestMediaProbe::open(FrameCodedClip::make(h264VariableRate()));
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->variableRate());
    for (int64_t i = 0; i < p->frameCount(); ++i) {
        ASSERT_EQ(p->frameIndexOfPts(p->ptsOfFrameIndex(i)), i);
        if (i > 0) {
            ASSERT_GT(p->ptsOfFrameIndex(i), p->ptsOfFrameIndex(i - 1));
        }
    }
    EXPECT_LT(p->frameIndexOfPts(p->videoStartPts() - 1), 0);
    EXPECT_GE(p->frameIndexOfPts(p->ptsOfFrameIndex(59) + 1000), 60);
    EXPECT_FALSE(KestMediaProbe::open(FrameCodedClip::make(h264Mp4()))->variableRate());
}

TEST(KestMediaProbe, DisplayMatrixGivesRotationAndDisplayedSize) {
    for (int degrees : {0, 90, 180, 270}) {
        SCOPED_TRACE(degrees);
        auto p = KestMediaProbe::open(FrameCodedClip::make(h264Rotated(degrees)));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->rotation(), degrees);
        EXPECT_EQ(p->width(), 160);
        EXPECT_EQ(p->height(), 120);
    }
}

TEST(KestMediaProbe, TimecodeTrackIsIgnored) {
    auto p = KestMediaProbe::open(FrameCodedClip::make(h264MovTimecode()));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->videoFourCC(), KestMediaProbe::fourCC("H264"));
    EXPECT_GE(p->audioStream(), 0);
    EXPECT_NE(p->audioStream(), p->videoStream());
}

TEST(KestMediaProbe, CoverArtIsNotTheVideo) {
    // The cover picture is larger than the video: picking by size alone would take it.
    FrameCodedClip::Options o = h264Mp4();
    o.coverArt = true;
    auto p = KestMediaProbe::open(FrameCodedClip::make(o));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width(), 160);
    EXPECT_EQ(p->videoFourCC(), KestMediaProbe::fourCC("H264"));
    EXPECT_EQ(p->frameCount(), 90);
    EXPECT_TRUE(p->hasAudio());
}

TEST(KestMediaProbe, KeyframeAtOrBefore) {
    auto p = KestMediaProbe::open(FrameCodedClip::make(h264Mp4()));
    ASSERT_TRUE(p);
    const std::pair<int64_t, int64_t> cases[] = {{0, 0},   {11, 0},   {12, 12}, {13, 12},
                                                 {89, 84}, {500, 84}, {-3, 0}};
    for (auto [frame, key] : cases)
        EXPECT_EQ(p->keyframeAtOrBefore(frame), key) << frame;
}

TEST(KestMediaProbe, RefusesProtocolsUrlsAndNonMediaWithoutCrashing) {
    TempDir dir;
    const std::string clip = FrameCodedClip::make(h264Mp4());
    const std::string text = dir.file("notes.txt").toStdString();
    std::ofstream(text) << "not a movie\n";
    // 1 s of 16-bit mono silence: a real media file without video.
    const std::string wav = dir.file("tone.wav").toStdString();
    {
        std::ofstream out(wav, std::ios::binary);
        auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out << "RIFF";
        u32(36 + 16000);
        out << "WAVEfmt ";
        u32(16), u16(1), u16(1), u32(8000), u32(16000), u16(2), u16(16);
        out << "data";
        u32(16000);
        out << std::string(16000, '\0');
    }
    FrameCodedClip::Options cut = h264Mp4();
    cut.truncated = true;  // index at the end: cut off with the file
    // A named pipe would block the demuxer forever: only regular files are opened.
    const std::string fifo = dir.file("live.mp4").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const std::string refused[] = {
        "",
        "concat:" + clip + "|" + clip,
        "http://127.0.0.1:9/clip.mp4",
        "pipe:0",
        "file:" + clip,
        "subfile,,start,0,end,100,,:" + clip,
        "/no/such/file.mp4",
        dir.path().toStdString(),  // a folder
        text,
        wav,
        fifo,
        "/dev/zero",
        FrameCodedClip::make(cut),
    };
    for (const std::string& path : refused)
        EXPECT_FALSE(KestMediaProbe::open(path)) << path;
    EXPECT_FALSE(KestMediaProbe::localFilePath("pipe:0"));
    EXPECT_FALSE(KestMediaProbe::localFilePath("HTTPS://x"));
}

TEST(KestMediaProbe, ColonsInsideALocalPathAreJustCharacters) {
    TempDir dir;
    const std::string odd = dir.file("take:1|2.mp4").toStdString();
    std::filesystem::copy_file(FrameCodedClip::make(h264Mp4()), odd);
    auto p = KestMediaProbe::open(odd);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->frameCount(), 90);
    // A relative path is taken from the current folder.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path().toStdString());
    EXPECT_TRUE(KestMediaProbe::open("take:1|2.mp4") == nullptr);  // reads as a protocol
    EXPECT_TRUE(KestMediaProbe::open("./take:1|2.mp4") != nullptr);
    std::filesystem::current_path(cwd);
}

TEST(KestMediaProbe, CutOffFileWithIndexInFrontCountsOnlyWhatIsThere) {
    FrameCodedClip::Options o = h264Mp4();
    o.faststart = true;
    o.truncated = true;
    auto p = KestMediaProbe::open(FrameCodedClip::make(o));
    ASSERT_TRUE(p);
    EXPECT_GT(p->frameCount(), 0);
    EXPECT_LT(p->frameCount(), 90);
}

TEST(KestMediaProbe, DamagedIndexNeverCrashes) {
    // The sample tables are parsed by us as well as by the demuxer: damage bytes of the index
    // (at the front of the file) and open each copy. Refusing is fine; reading out of bounds,
    // hanging or reporting a keyframe outside the clip is not.
    FrameCodedClip::Options o = h264OpenGop();
    o.faststart = true;
    const std::string clip = FrameCodedClip::make(o);
    std::ifstream in(clip, std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)), {});
    const size_t indexBytes = std::min<size_t>(original.size(), 2500);
    TempDir dir;
    const std::string copy = dir.file("damaged.mp4").toStdString();
    std::mt19937 random(7);
    for (int round = 0; round < 150; ++round) {
        std::string bytes = original;
        for (int k = 0; k < 4; ++k) {
            const size_t at = random() % indexBytes;
            bytes[at] = char(round % 3 == 0 ? 0xFF : random() & 0xFF);
        }
        std::ofstream(copy, std::ios::binary | std::ios::trunc) << bytes;
        auto p = KestMediaProbe::open(copy);
        if (!p)
            continue;
        EXPECT_GT(p->frameCount(), 0);
        for (int64_t k : p->keyframes()) {
            EXPECT_GE(k, 0);
            EXPECT_LT(k, p->frameCount());
        }
    }
}

TEST(KestMediaProbe, SampleRunsClaimingMillionsCostNothing) {
    // A camera file with one count of its time-to-sample table changed: the demuxer's index
    // still holds the clip, and the track's own tables claim 100 million samples that the
    // file's bytes cannot back. Read as the index says, in little time and memory.
    // Opening decodes a few pictures, and a sanitizer build keeps freed memory for a while: a
    // generous bound, far below the gigabytes the claimed samples would take.
    constexpr long kOpenMemoryKiB = 256 * 1024;
    FrameCodedClip::Options o = h264OpenGop();
    o.faststart = true;
    std::ifstream in(FrameCodedClip::make(o), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const size_t stts = bytes.find("stts");
    ASSERT_NE(stts, std::string::npos);
    const uint32_t count = 100'000'000;
    for (int i = 0; i < 4; ++i)
        bytes[stts + 12 + i] = char(count >> (24 - 8 * i));
    TempDir dir;
    const std::string path = dir.file("claims.mp4").toStdString();
    std::ofstream(path, std::ios::binary) << bytes;
    EXPECT_EQ(boundedrun::outcome(
                  [&] {
                      auto p = KestMediaProbe::open(path);
                      return p && p->frameCount() == 75 && !p->keyframes().empty() ? 0 : 1;
                  },
                  kOpenMemoryKiB),
              0);
}
