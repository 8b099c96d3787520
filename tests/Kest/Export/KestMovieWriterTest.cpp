// The movie writer's files depend on the pictures alone, never on what earlier work left in the
// memory the encoders are given: the same pictures written with the heap holding other bytes
// give the same file, byte for byte. H.264 keeps x264's own settings, with x264 held below
// AVX-512 where the processor has it.
#include "Kest/Export/KestMovieWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/log.h>
}

#include "Kest/Media/KestFFmpeg.h"
#include "support/HeapFill.h"
#include "support/TempDir.h"

using kest::FramePtr;
using kest::KestMovieSettings;

namespace {

constexpr int kFrames = 70;

// A textured picture moving a little each frame, so that the encoder predicts across frames.
FramePtr movingPicture(int width, int height, int index) {
    FramePtr f = kest::makeFrame();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = width;
    f->height = height;
    if (av_frame_get_buffer(f.get(), 0) < 0)
        return nullptr;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            f->data[0][y * f->linesize[0] + x] =
                uint8_t(16 + ((x * 7 + y * 3 + index * 11) % 219) / (1 + (x > width / 2)));
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width / 2; ++x)
                f->data[p][y * f->linesize[p] + x] =
                    uint8_t(108 + (x * 3 + y * (p + 4) + index * 7) % 40);
    return f;
}

std::vector<char> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// While it lives, every line FFmpeg and its codecs log reaches `lines()` whatever the log level
// (the level only filters FFmpeg's own printer), from any thread; then FFmpeg's own printer is
// back (FFmpeg offers no way to read the callback in use; these tests set no other). One at a
// time.
class FFmpegLogCapture {
  public:
    FFmpegLogCapture() {
        std::lock_guard lock(mutex());
        store().clear();
        av_log_set_callback(&collect);
    }
    ~FFmpegLogCapture() { av_log_set_callback(&av_log_default_callback); }
    FFmpegLogCapture(const FFmpegLogCapture&) = delete;
    FFmpegLogCapture& operator=(const FFmpegLogCapture&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex());
        return store();
    }

  private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& store() {
        static std::vector<std::string> s;
        return s;
    }
    static void collect(void*, int, const char* format, va_list args) {
        char line[1024];
        std::vsnprintf(line, sizeof line, format, args);
        std::lock_guard lock(mutex());
        store().emplace_back(line);
    }
};

// x264's line naming the instruction sets it uses ("using cpu capabilities: MMX2 ... AVX2"),
// empty when it logged none.
std::string x264Capabilities(const std::vector<std::string>& log) {
    const std::string prefix = "using cpu capabilities:";
    for (const std::string& line : log)
        if (line.compare(0, prefix.size(), prefix) == 0)
            return line;
    return {};
}

// x264's option string, which it writes into the stream as user data ("x264 - core ...
// options: ..."), empty when the file has none.
std::string x264OptionString(const std::vector<char>& file) {
    const std::string marker = "x264 - core";
    auto at = std::search(file.begin(), file.end(), marker.begin(), marker.end());
    auto end = std::find(at, file.end(), '\0');
    return {at, end};
}

// The value x264 records for `name` in its option string ("name=value"), empty when absent.
std::string x264Option(const std::string& options, const std::string& name) {
    const std::string key = " " + name + "=";
    const size_t at = options.find(key);
    if (at == std::string::npos)
        return {};
    const size_t from = at + key.size();
    return options.substr(from, options.find(' ', from) - from);
}

// Writes `pictures` to `path`: an empty string when all went well, else the error.
std::string writeMovie(const std::string& path, const KestMovieSettings& settings,
                       const std::vector<FramePtr>& pictures) {
    std::string error;
    auto writer = kest::KestMovieWriter::open(path, settings, &error);
    if (!writer)
        return "open: " + error;
    for (size_t i = 0; i < pictures.size(); ++i)
        if (!writer->writeVideo(pictures[i].get(), int64_t(i)))
            return "frame " + std::to_string(i) + ": " + writer->error();
    if (!writer->finish())
        return "finish: " + writer->error();
    return {};
}

}  // namespace

// An H.264 export keeps x264's own settings: its option string, written into the stream,
// has the macroblock tree on (x264's default, as the ffmpeg program has it).
TEST(KestMovieWriter, H264KeepsX264sMacroblockTree) {
    KestMovieSettings settings;
    settings.width = 160;
    settings.height = 120;
    std::vector<FramePtr> pictures;
    for (int i = 0; i < 12; ++i) {
        pictures.push_back(movingPicture(settings.width, settings.height, i));
        ASSERT_TRUE(pictures.back());
    }
    TempDir dir;
    const std::string path = dir.file("out.mp4").toStdString();
    ASSERT_EQ(writeMovie(path, settings, pictures), "");
    const std::string options = x264OptionString(bytesOf(path));
    ASSERT_NE(options, "");
    EXPECT_EQ(x264Option(options, "mbtree"), "1") << options;
}

// x264 is held below AVX-512 exactly where FFmpeg reports AVX-512: naming a set the processor
// lacks would crash x264, so elsewhere nothing is passed.
TEST(KestMovieWriter, X264IsHeldToAvx2OnlyWhereTheProcessorHasAvx512) {
    const int avx2 = AV_CPU_FLAG_SSE2 | AV_CPU_FLAG_SSSE3 | AV_CPU_FLAG_SSE42 | AV_CPU_FLAG_AVX |
                     AV_CPU_FLAG_FMA3 | AV_CPU_FLAG_BMI2 | AV_CPU_FLAG_AVX2;
    const struct {
        int flags;
        const char* options;
    } cases[] = {
        {0, ""},
        {AV_CPU_FLAG_SSE2 | AV_CPU_FLAG_SSSE3, ""},
        {avx2, ""},
        {avx2 | AV_CPU_FLAG_AVX512, "asm=AVX2"},
        {avx2 | AV_CPU_FLAG_AVX512 | AV_CPU_FLAG_AVX512ICL, "asm=AVX2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kest::x264CpuOptions(c.flags), c.options) << std::hex << c.flags;
}

// x264's AVX-512 macroblock-tree code works on eight macroblocks at a time without a tail, so a
// picture whose width is not a multiple of 128 pixels has it read past the end of a row into
// memory nothing wrote; where the processor has AVX-512 that made the files differ with the
// heap's leftovers (which, with several threads, depend on their timing). Each H.264 run also
// checks from x264's log that it used no AVX-512, which holds on any processor; only where it
// has AVX-512 can the files themselves show the fault.
TEST(KestMovieWriter, FilesDoNotDependOnLeftoverMemory) {
    const bool avx512 = av_get_cpu_flags() & AV_CPU_FLAG_AVX512;
    if (!avx512) {
        RecordProperty("note", "no AVX-512: the leftover-memory fault cannot show here");
        std::printf(
            "note: this processor has no AVX-512, so the leftover-memory fault cannot "
            "show in the files here; only x264's capabilities are checked\n");
    }
    struct Case {
        const char* name;
        KestMovieSettings::Container container;
        KestMovieSettings::VideoCodec codec;
        int width, height;
    };
    const Case cases[] = {
        {"mp4 h264", KestMovieSettings::Container::Mp4, KestMovieSettings::VideoCodec::H264, 160,
         120},
        {"mov h264", KestMovieSettings::Container::Mov, KestMovieSettings::VideoCodec::H264, 352,
         288},
        {"asf wmv2", KestMovieSettings::Container::Asf, KestMovieSettings::VideoCodec::Wmv2, 160,
         120},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KestMovieSettings settings;
        settings.container = c.container;
        settings.videoCodec = c.codec;
        settings.width = c.width;
        settings.height = c.height;
        const bool h264 = c.codec != KestMovieSettings::VideoCodec::Wmv2;
        std::vector<FramePtr> pictures;
        for (int i = 0; i < kFrames; ++i) {
            pictures.push_back(movingPicture(c.width, c.height, i));
            ASSERT_TRUE(pictures.back());
        }
        std::vector<char> files[3];
        const int fills[3] = {0, 0x55, 0xaa};
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(fills[run]);
            const std::string path =
                dir.file(QString("out%1.%2").arg(run).arg(h264 ? "mp4" : "wmv")).toStdString();
            std::vector<std::string> log;
            {
                FFmpegLogCapture capture;
                HeapFill fill(fills[run]);
                ASSERT_EQ(writeMovie(path, settings, pictures), "");
                log = capture.lines();
            }
            if (h264) {
                const std::string used = x264Capabilities(log);
                ASSERT_NE(used, "");
                EXPECT_EQ(used.find("AVX512"), std::string::npos) << used;
                if (avx512) {
                    EXPECT_NE(used.find(" AVX2"), std::string::npos) << used;
                }
            }
            files[run] = bytesOf(path);
            ASSERT_FALSE(files[run].empty());
        }
        EXPECT_TRUE(files[1] == files[0]);
        EXPECT_TRUE(files[2] == files[0]);
    }
}
