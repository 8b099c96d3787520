// The movie writer's files depend on the pictures alone, never on what earlier work left in the
// memory the encoders are given: the same pictures written with the heap holding other bytes
// give the same file, byte for byte.
#include "Kest/Export/KestMovieWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

}  // namespace

// x264's AVX-512 macroblock-tree code works on eight macroblocks at a time without a tail, so a
// picture whose width is not a multiple of 128 pixels has it read past the end of a row into
// memory nothing wrote; where the processor has AVX-512 that made the files differ with the
// heap's leftovers (which, with several threads, depend on their timing). Without AVX-512 the
// case cannot fail either way.
TEST(KestMovieWriter, FilesDoNotDependOnLeftoverMemory) {
    struct Case {
        const char* name;
        KestMovieSettings::Container container;
        KestMovieSettings::VideoCodec codec;
        int width, height;
    };
    const Case cases[] = {
        {"mp4 h264", KestMovieSettings::Container::Mp4, KestMovieSettings::VideoCodec::H264, 160,
         120},
        {"mov h264 high", KestMovieSettings::Container::Mov,
         KestMovieSettings::VideoCodec::H264High, 352, 288},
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
                dir.file(QString("out%1.%2")
                             .arg(run)
                             .arg(c.container == KestMovieSettings::Container::Asf ? "wmv" : "mp4"))
                    .toStdString();
            {
                HeapFill fill(fills[run]);
                std::string error;
                auto writer = kest::KestMovieWriter::open(path, settings, &error);
                ASSERT_TRUE(writer) << error;
                for (int i = 0; i < kFrames; ++i)
                    ASSERT_TRUE(writer->writeVideo(pictures[size_t(i)].get(), i))
                        << writer->error();
                ASSERT_TRUE(writer->finish()) << writer->error();
            }
            files[run] = bytesOf(path);
            ASSERT_FALSE(files[run].empty());
        }
        EXPECT_TRUE(files[1] == files[0]);
        EXPECT_TRUE(files[2] == files[0]);
    }
}
