/*
 * Tests KestSnapshotStream through the sequence the tool uses. OpenFile comes first. StartSnapshot
 * then sets the tile size, the folder and a callback. GetSnapshots in Read mode returns tiles
 * already made, and in Extract mode queues work that ends in a PicturesReady callback.
 * UninitDecoder comes last. The test clips come from FrameCodedClip, which paints each frame's
 * number into its picture. The fixture's drive loop therefore turns a tile back into the frame it
 * shows, and compares that frame with the time asked for. Other tests check the tile layout,
 * refused inputs, failing files and the memory limit.
 */
#include "Kest/Thumbnails/KestSnapshotStream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

#include "Kest/KestFixtures.h"
#include "Kest/Runtime/KestComPtr.h"
#include "Kest/Runtime/KestRuntime.h"
#include "support/HangGuard.h"
#include "support/TempDir.h"

using namespace kestfixtures;

namespace {

// Each byte becomes one wide character, which gives the same path only for ASCII text.
std::wstring wide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// Counts ready reports; waits for the next one (the time limit only guards against a hang).
struct ReadyCounter {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;

    // The callback passed to StartSnapshot, with the counter as its context. Only PicturesReady
    // reports are counted, under the mutex, and waiters are woken.
    static int32_t callback(void* context, int32_t type, void*) {
        auto* self = static_cast<ReadyCounter*>(context);
        if (type == kKestSnapshotCallback_PicturesReady) {
            std::lock_guard lock(self->mutex);
            ++self->count;
            self->changed.notify_all();
        }
        return 0;
    }
    // Returns true once more than `seen` reports have arrived, or false after kHangGuard. Taking
    // `seen` before asking means a report that comes back quickly is not missed.
    bool waitBeyond(int seen) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kHangGuard, [&] { return count > seen; });
    }
    int current() {
        std::lock_guard lock(mutex);
        return count;
    }
};

class SnapshotStreamTest : public ::testing::Test {
  protected:
    KestComPtr<KestSnapshotStream> open(const std::string& path, int w = 80, int h = 60) {
        // adopt keeps the creation reference. A failed OpenFile returns an empty holder, and
        // StartSnapshot is never called.
        auto stream = KestComPtr<KestSnapshotStream>::adopt(new KestSnapshotStream());
        if (FAILED(stream->OpenFile(wide(path).c_str())))
            return nullptr;
        // Kept for tests that size the memory limit from one tile.
        width = w;
        height = h;
        // Tiles and the picture file go into the fixture's temporary folder, and ready reports go
        // to `ready`.
        EXPECT_EQ(S_OK, stream->StartSnapshot(w, h, wide(folder.path().toStdString()).c_str(),
                                              &ready, &ReadyCounter::callback, nullptr));
        return stream;
    }

    // The frame number a record's picture, or its columns [x0, x1), shows (-1: none, e.g. a
    // black tile).
    static int frameShown(const KestSnapshotRecord& r, int x0 = 0, int x1 = -1) {
        // x1 of -1 means up to the full width.
        if (x1 < 0)
            x1 = r.header.width;
        // Rows are bottom-up: read from the last row with a negative stride.
        const int row = r.header.width * 4;
        return FrameCodedClip::readFrameNumber(r.data + (r.header.height - 1) * row + x0 * 4, -row,
                                               x1 - x0, r.header.height, 4);
    }

    // Asks as the tool does: look up every time, ask for extraction while something is missing,
    // wait for the ready report, look again. Answers what `read` (by default the frame number,
    // frameShown) makes of each tile.
    std::vector<int> drive(ISnapshotStream* stream, const std::vector<int32_t>& times,
                           int durationMs,
                           const std::function<int(const KestSnapshotRecord&)>& read = {}) {
        // -2 marks a time whose tile has not been read yet.
        std::vector<int> shown(times.size(), -2);
        // Each round reads every time once. The loop stops when all have data, or after 50 rounds.
        for (int round = 0; round < 50; ++round) {
            bool missing = false;
            for (size_t i = 0; i < times.size(); ++i) {
                KestSnapshotRecord r{};
                EXPECT_EQ(S_OK, stream->GetSnapshots(&times[i], 1, &r, durationMs,
                                                     kKestSnapshotMode_Read));
                // A negative status or null data means the tile is not made yet.
                if (r.status < 0 || !r.data) {
                    missing = true;
                    continue;
                }
                shown[i] = read ? read(r) : frameShown(r);
            }
            if (!missing)
                return shown;
            // The count is taken before asking, so a report that arrives before the wait still
            // ends it.
            const int seen = ready.current();
            for (size_t i = 0; i < times.size(); ++i) {
                // Extraction is asked for the first unread time only, then the loop waits for one
                // report and reads everything again.
                if (shown[i] == -2) {
                    EXPECT_EQ(S_OK, stream->GetSnapshots(&times[i], 1, nullptr, durationMs,
                                                         kKestSnapshotMode_Extract));
                    break;
                }
            }
            if (!ready.waitBeyond(seen)) {
                ADD_FAILURE() << "no ready report";
                return shown;
            }
        }
        ADD_FAILURE() << "thumbnails never completed";
        return shown;
    }

    TempDir folder;
    ReadyCounter ready;
    int width = 0;
    int height = 0;
};

int32_t msOfFrame(int frame, const FrameCodedClip::Options& o) {
    // The time of a frame's start, plus 1 ms so the time falls inside that frame. At 25/1, frame
    // 17 is 680 ms, so 681.
    return int32_t(int64_t(frame) * 1000 * o.rateDen / o.rateNum) + 1;
}

}  // namespace

TEST_F(SnapshotStreamTest, ThumbnailsShowTheirTimeWithinOneKeyframeInterval) {
    struct Case {
        const char* name;
        FrameCodedClip::Options clip;
        std::vector<int> frames;
        bool exact;  // dense times must show their own frames
    };
    // Sparse cases accept any picture within one keyframe interval (gop frames) of the frame asked
    // for. Exact cases must show the frame itself.
    const Case cases[] = {
        {"sparse h264", h264Mp4(), {0, 17, 40, 63, 89}, false},
        {"dense h264", h264Mp4(), {25, 26, 27, 28, 29, 30, 31, 32}, true},
        {"sparse open gop", h264OpenGop(), {3, 24, 47, 74}, false},
        {"dense open gop", h264OpenGop(), {31, 32, 33, 34, 35}, true},
        {"mkv", mpeg4Mkv(), {5, 20, 50, 59}, false},
        {"all keyframes", mjpegAvi(), {1, 2, 3, 39}, true},
        // AVI holds decode times only; the keyframes show two frames after their place in it.
        {"sparse avi b-frames", mpeg4Avi(), {0, 12, 36, 48}, true},
        {"dense avi b-frames", mpeg4Avi(), {10, 11, 12, 13, 14}, true},
        {"turned upright", h264Rotated(90), {0, 10, 13, 14}, true},
        {"turned upside down", h264Rotated(180), {0, 20}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = FrameCodedClip::make(c.clip);
        auto stream = open(path);
        ASSERT_TRUE(stream);
        std::vector<int32_t> times;
        for (int f : c.frames)
            times.push_back(msOfFrame(f, c.clip));
        // The duration is the time just after the last frame.
        const int duration = msOfFrame(c.clip.frames, c.clip);
        const std::vector<int> shown = drive(stream.get(), times, duration);
        for (size_t i = 0; i < times.size(); ++i) {
            SCOPED_TRACE(c.frames[i]);
            if (c.exact) {
                // Exact cases require the frame that was asked for.
                EXPECT_EQ(shown[i], c.frames[i]);
            } else {
                EXPECT_GE(shown[i], 0);
                // A sparse result must be a real frame (not -1) no more than gop frames away.
                EXPECT_LE(std::abs(shown[i] - c.frames[i]), c.clip.gop);
            }
        }
        EXPECT_EQ(S_OK, stream->UninitDecoder());
    }
}

// A portrait clip (shown turned) asked for in a landscape tile: upright, its proportions kept,
// centred between black columns.
TEST_F(SnapshotStreamTest, APortraitClipKeepsItsProportionsBetweenBlackColumns) {
    FrameCodedClip::Options clip = h264Rotated(90);
    clip.width = 90;
    clip.height = 160;
    auto stream = open(FrameCodedClip::make(clip), 80, 45);
    ASSERT_TRUE(stream);
    // The 160-pixel height fits into 45 rows, giving 45 * 90 / 160 = 25 columns. left is (80 - 25)
    // / 2 = 27.
    const int pictureWidth = 45 * 90 / 160;  // 25 of 80
    const int left = (80 - pictureWidth) / 2;
    // The brightest red, green or blue value in one column, used to tell black columns from
    // picture.
    auto brightest = [](const KestSnapshotRecord& r, int x) {
        int high = 0;
        for (int y = 0; y < r.header.height; ++y) {
            const uint8_t* p = r.data + (y * r.header.width + x) * 4;
            high = std::max({high, int(p[0]), int(p[1]), int(p[2])});
        }
        return high;
    };
    const std::vector<int> frames = {0, 10};  // keyframes: a sparse request shows them exactly
    std::vector<int32_t> times;
    for (int f : frames)
        times.push_back(msOfFrame(f, clip));
    const std::vector<int> shown =
        drive(stream.get(), times, msOfFrame(clip.frames, clip), [&](const KestSnapshotRecord& r) {
            EXPECT_EQ(r.header.width, 80);
            EXPECT_EQ(r.header.height, 45);
            // Columns 0 and 25 lie left of the picture and 53 and 79 right of it. All must stay
            // below 16.
            for (int x : {0, left - 2, left + pictureWidth + 1, 79})
                EXPECT_LT(brightest(r, x), 16) << "column " << x;
            // The frame number is read only from the 25 picture columns, 27 to 51.
            return frameShown(r, left, left + pictureWidth);
        });
    EXPECT_EQ(shown, frames);
    EXPECT_EQ(S_OK, stream->UninitDecoder());
}

TEST_F(SnapshotStreamTest, RecordsFollowTheBitmapLayout) {
    const FrameCodedClip::Options clip = h264Mp4();
    auto stream = open(FrameCodedClip::make(clip), 64, 36);
    ASSERT_TRUE(stream);
    const int32_t t = msOfFrame(24, clip);
    KestSnapshotRecord r{};
    // Before any extraction a read still succeeds as a call, but the record has status -1 and no
    // data.
    ASSERT_EQ(S_OK, stream->GetSnapshots(&t, 1, &r, 3000, kKestSnapshotMode_Read));
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.data, nullptr);
    drive(stream.get(), {t}, 3000);
    ASSERT_EQ(S_OK, stream->GetSnapshots(&t, 1, &r, 3000, kKestSnapshotMode_Read));
    EXPECT_EQ(r.status, 0);
    ASSERT_NE(r.data, nullptr);
    // A 40-byte bitmap info header: one plane, 32 bits per pixel, no compression, and 64 * 36 * 4
    // bytes of pixels.
    EXPECT_EQ(r.header.size, 40u);
    EXPECT_EQ(r.header.width, 64);
    EXPECT_EQ(r.header.height, 36);
    EXPECT_EQ(r.header.planes, 1);
    EXPECT_EQ(r.header.bitCount, 32);
    EXPECT_EQ(r.header.compression, 0u);
    EXPECT_EQ(r.header.sizeImage, 64u * 36u * 4u);
    EXPECT_EQ(r.data[3], 0xFF);  // opaque
}

TEST_F(SnapshotStreamTest, RefusesWhatItCannotServe) {
    auto stream = KestComPtr<KestSnapshotStream>::adopt(new KestSnapshotStream());
    const int32_t t = 0;
    KestSnapshotRecord r{};
    // Before OpenFile, both reading and starting give KEST_E_WRONGSTATE.
    EXPECT_EQ(KEST_E_WRONGSTATE, stream->GetSnapshots(&t, 1, &r, 0, kKestSnapshotMode_Read));
    EXPECT_EQ(KEST_E_WRONGSTATE, stream->StartSnapshot(80, 60, nullptr, nullptr, nullptr, nullptr));
    const std::string clip = FrameCodedClip::make(h264Mp4());
    // Paths with these prefixes and a folder are all refused with KEST_E_CANNOTOPEN.
    for (const std::string& bad : {"file:" + clip, "concat:" + clip, folder.path().toStdString()}) {
        EXPECT_EQ(KEST_E_CANNOTOPEN, stream->OpenFile(wide(bad).c_str())) << bad;
    }
    ASSERT_EQ(S_OK, stream->OpenFile(wide(clip).c_str()));
    // A zero width is refused and no decoder is made. A later valid StartSnapshot creates it.
    EXPECT_EQ(E_INVALIDARG, stream->StartSnapshot(0, 60, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(stream->HasDecoder());
    ASSERT_EQ(S_OK, stream->StartSnapshot(80, 60, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(stream->HasDecoder());
    // Read mode needs a record array, so null records give E_POINTER.
    EXPECT_EQ(E_POINTER, stream->GetSnapshots(&t, 1, nullptr, 0, kKestSnapshotMode_Read));
    EXPECT_EQ(S_OK, stream->UninitDecoder());
    EXPECT_FALSE(stream->HasDecoder());
    // After UninitDecoder the stream is back in the wrong state for reads.
    EXPECT_EQ(KEST_E_WRONGSTATE, stream->GetSnapshots(&t, 1, &r, 0, kKestSnapshotMode_Read));
}

// One request that never reports would stop thumbnails for every file of the tool.
TEST_F(SnapshotStreamTest, EveryRequestEndsWithReadyAlsoWhenTheFileFails) {
    FrameCodedClip::Options gone = h264Mp4();
    // 30 frames with a keyframe every 6, in a file of its own, because the copy is deleted.
    gone.frames = 30;  // its own file: this one is deleted
    gone.gop = 6;
    const std::string original = FrameCodedClip::make(gone);
    const std::string copy = folder.path().toStdString() + "/gone.mp4";
    std::filesystem::copy_file(original, copy);
    // The sample index stays whole; the pictures of the second half are overwritten.
    FrameCodedClip::Options front = h264Mp4();
    // With faststart the sample index sits at the front, so overwriting the second half damages
    // only pictures.
    front.faststart = true;
    const std::string damaged = folder.path().toStdString() + "/damaged.mp4";
    std::filesystem::copy_file(FrameCodedClip::make(front), damaged);
    {
        const auto size = std::filesystem::file_size(damaged);
        std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
        // Everything from the middle of the file to its end is overwritten.
        f.seekp(std::streamoff(size / 2));
        for (auto i = size / 2; i < size; ++i)
            f.put(char(i * 131));
    }

    struct Case {
        const char* name;
        std::string path;
        bool removeAfterOpening;
        // 500 ms and 2900 ms are the times asked for in each case.
        int32_t timeMs;
    };
    const Case cases[] = {
        {"removed after opening", copy, true, 500},
        {"damaged", damaged, false, 2900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stream = open(c.path);
        ASSERT_TRUE(stream);
        if (c.removeAfterOpening) {
            ASSERT_TRUE(std::filesystem::remove(c.path));
        }
        // The answer settles: a picture or a black tile, never an endless ask-again.
        const std::vector<int> shown = drive(stream.get(), {c.timeMs}, 3000);
        // Any result other than -2 means a tile, possibly black, was eventually read.
        EXPECT_NE(shown[0], -2);
        EXPECT_EQ(S_OK, stream->UninitDecoder());
    }
}

TEST_F(SnapshotStreamTest, MemoryIsBoundedAndThePictureFileGoesWithTheDecoder) {
    const FrameCodedClip::Options clip = mjpegAvi();
    auto stream = open(FrameCodedClip::make(clip));
    ASSERT_TRUE(stream);
    // One 80 x 60 tile at 4 bytes per pixel is 19,200 bytes, so the limit is 57,600.
    const size_t tile = size_t(width) * height * 4;
    stream->setMemoryLimit(3 * tile);
    const std::string file = stream->pictureFilePath();
    ASSERT_FALSE(file.empty());
    // The picture file lives in the folder given to StartSnapshot.
    EXPECT_EQ(std::filesystem::path(file).parent_path(),
              std::filesystem::path(folder.path().toStdString()));

    std::vector<int32_t> times;
    std::vector<int> frames;
    // Ten times, for frames 0, 4, up to 36.
    for (int f = 0; f < 40; f += 4) {
        frames.push_back(f);
        times.push_back(msOfFrame(f, clip));
    }
    const int duration = msOfFrame(clip.frames, clip);
    // Each time is looked up after its tile was made; with room for three, the early ones are
    // pushed out and come back from the picture file with the right frame.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < times.size(); ++i) {
            EXPECT_EQ(drive(stream.get(), {times[i]}, duration)[0], frames[i]);
            // Memory in use never goes above three tiles, even while tiles are being made.
            EXPECT_LE(stream->memoryInUse(), 3 * tile);
        }
    }
    EXPECT_TRUE(std::filesystem::exists(file));
    const int before = ready.current();
    // One extraction is left in flight so that UninitDecoder has to deal with it.
    EXPECT_EQ(S_OK,
              stream->GetSnapshots(&times[0], 1, nullptr, duration, kKestSnapshotMode_Extract));
    EXPECT_EQ(S_OK, stream->UninitDecoder());
    // UninitDecoder removes the picture file.
    EXPECT_FALSE(std::filesystem::exists(file));
    const int after = ready.current();
    EXPECT_LE(after - before, 1);  // the one in flight at most; none once UninitDecoder returned
    // No report arrives after UninitDecoder has returned.
    EXPECT_EQ(ready.current(), after);
}
