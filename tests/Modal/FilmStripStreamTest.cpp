#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <atomic>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "Kest/Media/KestDecMgr.h"
#include "Kest/Runtime/KestRuntime.h"
#include "Kest/Thumbnails/KestSnapshotStream.h"
#include "Modal/FilmStripStreamMgr.h"
#include "Modal/ImageMulti.h"
#include "Modal/NRMediaFileInfoKeys.h"
#include "Modal/NRMediaObject.h"
#include "Platform/MainQueue.h"
#include "Platform/NotificationCenter.h"
#include "support/FakeKestObject.h"
#include "support/FrameCodedClip.h"
#include "support/HangGuard.h"
#include "support/TempDir.h"

namespace {

// Media info for a scripted file: a fixed duration, two streams, and a picture size only for the
// second.
class ScriptedMediaInfo : public FakeKestObject<IMediaInfo> {
  public:
    ScriptedMediaInfo(double seconds, KestSize size) : seconds_(seconds), size_(size) {}
    HRESULT GetDuration(double* seconds) override {
        *seconds = seconds_;
        return S_OK;
    }
    int32_t GetProgramCount() override { return 1; }
    int32_t GetStreamCount(int32_t) override { return 2; }  // an audio stream, then the video
    const KestSize* GetStreamPictureSize(int32_t, int32_t stream) override {
        // Stream 0 stands for audio and has no picture size, so the caller has to find the video
        // as stream 1.
        return stream == 1 ? &size_ : nullptr;
    }

  private:
    double seconds_;
    KestSize size_;
};

// Answers scripted files; any other path goes to the engine's own manager. One per process,
// because the thumbnail streams keep the decoder manager they made first.
class ScriptedDecMgr : public FakeKestObject<IDecMgr> {
  public:
    HRESULT GetMediaInfo(BSTR path, int32_t flags, int32_t detail, IMediaInfo** info) override {
        // Counted so a test can prove the file was read off the main thread.
        if (MainQueue::isMainThread())
            ++askedOnMainThread;
        // Deleting the file from inside this call makes it vanish while its stream is being
        // opened.
        if (removeWhenRead.erase(std::wstring(path)) > 0)
            QFile::remove(QString::fromStdWString(path));  // the file goes while it opens
        auto found = files.find(std::wstring(path));
        if (found == files.end())
            return engine->GetMediaInfo(path, flags, detail, info);
        *info = new ScriptedMediaInfo(found->second.first, found->second.second);
        return S_OK;
    }
    std::map<std::wstring, std::pair<double, KestSize>> files;
    std::atomic<int> askedOnMainThread{0};
    std::set<std::wstring> removeWhenRead;
    KestComPtr<IDecMgr> engine = KestComPtr<IDecMgr>::adopt(new kest::KestDecMgr());
};

ScriptedDecMgr& scriptedDecMgr() {
    // Made once and never destroyed, so every test in the process shares it, as the comment above
    // requires.
    static auto* manager = new ScriptedDecMgr();
    return *manager;
}

// One recorded GetSnapshots call: the first requested time, the mode, whether records were passed,
// and the duration given.
struct SnapshotCall {
    int32_t time;
    int32_t mode;
    bool withRecords;
    int32_t durationMs;
};

// Extracts nothing: the test puts pictures in and reports them ready.
class ScriptedSnapshotStream : public FakeKestObject<ISnapshotStream> {
  public:
    // Records the thread and path; opening always succeeds.
    HRESULT OpenFile(const wchar_t* path) override {
        openedOnMainThread = MainQueue::isMainThread();
        openedFile = path;
        return S_OK;
    }
    HRESULT StartSnapshot(int32_t w, int32_t h, const wchar_t* f, void* c, SnapshotCallback cb,
                          IMediaInfo* info) override {
        // Keeps the size, folder, callback and context, which the test later uses to make pictures
        // and report readiness.
        startedOnMainThread = MainQueue::isMainThread();
        width = w;
        height = h;
        folder = f ? f : L"";
        context = c;
        callback = cb;
        gotMediaInfo = info != nullptr;
        started = true;
        return S_OK;
    }
    HRESULT GetSnapshots(const int32_t* times, int32_t, KestSnapshotRecord* records,
                         int32_t durationMs, int32_t mode) override {
        // Every call is recorded before anything else, so refused and empty reads are counted too.
        calls.push_back({times[0], mode, records != nullptr, durationMs});
        if (mode == kKestSnapshotMode_Extract)
            return refuseExtraction ? KEST_E_WRONGSTATE : S_OK;
        auto found = pictures.find(times[0]);
        if (found == pictures.end()) {
            // A read for a time with no picture marks its first record with a status of -1.
            records[0].status = -1;
            return S_OK;
        }
        records[0].header.width = width;
        records[0].header.height = height;
        records[0].header.bitCount = 32;
        records[0].header.sizeImage = uint32_t(found->second.size());
        // The record points into the stored vector, so the picture stays valid while the map entry
        // is unchanged.
        records[0].data = found->second.data();
        return S_OK;
    }
    HRESULT UninitDecoder() override {
        started = false;
        return S_OK;
    }
    // Reports a decoder only between StartSnapshot and UninitDecoder, which lets tests see when
    // decoding stopped.
    bool HasDecoder() override { return started; }

    // A picture of one colour (bytes B, G, R, A) for `time`.
    void putPicture(int32_t time, uint8_t b, uint8_t g, uint8_t r) {
        // Uses the width and height from StartSnapshot, so it must be called after the stream
        // started.
        std::vector<uint8_t>& p = pictures[time];
        p.resize(size_t(width) * height * 4);
        for (size_t i = 0; i < p.size(); i += 4) {
            p[i] = b;
            p[i + 1] = g;
            p[i + 2] = r;
            p[i + 3] = 255;
        }
    }
    // Calls the stored callback on the calling thread, as the engine would from its own thread.
    void reportReady() { callback(context, kKestSnapshotCallback_PicturesReady, nullptr); }
    // Counts only extraction requests; reads are left out.
    int extractions() const {
        int n = 0;
        for (const SnapshotCall& c : calls)
            n += c.mode == kKestSnapshotMode_Extract;
        return n;
    }

    std::wstring openedFile;
    bool openedOnMainThread = true;
    bool startedOnMainThread = true;
    std::wstring folder;
    int32_t width = 0;
    int32_t height = 0;
    void* context = nullptr;
    SnapshotCallback callback = nullptr;
    bool gotMediaInfo = false;
    bool started = false;
    bool refuseExtraction = false;
    std::vector<SnapshotCall> calls;
    std::map<int32_t, std::vector<uint8_t>> pictures;
};

class FilmStripStreamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each hand-out of the shared manager adds a reference, as a freshly made object would
        // carry.
        kest::registerClass(CLSID_CDecMgr, [] {
            scriptedDecMgr().AddRef();
            return static_cast<IUnknown*>(&scriptedDecMgr());
        });
        // Every new snapshot stream is kept in made, in creation order, so tests can index it.
        kest::registerClass(CLSID_CSnapshotStream, [this] {
            auto* stream = new ScriptedSnapshotStream();
            made.push_back(KestComPtr<ScriptedSnapshotStream>(stream));
            return static_cast<IUnknown*>(stream);
        });
        // Records the object, turned to a string, of each film-strip change notification.
        token = NotificationCenter::defaultCenter().addObserver(
            this, NRFilmstripDataChangedNotification, nullptr,
            [this](const Notification& n) { posted.push_back(n.object.toString()); });
    }
    void TearDown() override {
        // Releases all streams, then drains the main queue so their queued work runs before the
        // observer goes away.
        FilmStripStreamMgr::sharedFilmStripStreamMgr().removeAllObjects();
        MainQueue::drain();
        NotificationCenter::defaultCenter().removeObserver(token);
        // Clears scripted files, since the manager outlives this test.
        scriptedDecMgr().files.clear();
        // The engine's own classes again, for the tests that follow.
        kest::registerClass(CLSID_CDecMgr,
                            [] { return static_cast<IUnknown*>(new kest::KestDecMgr()); });
        kest::registerClass(CLSID_CSnapshotStream,
                            [] { return static_cast<IUnknown*>(new KestSnapshotStream()); });
    }

    // A file that exists, known to the decoder manager as a video of `w` x `h`, 10 seconds.
    QString video(const QString& name, int w, int h) {
        const QString path = dir.file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        scriptedDecMgr().files[path.toStdWString()] = {10.0, KestSize{w, h}};
        return path;
    }
    QImage ask(const QString& path, int64_t ms, QSizeF* size, bool start) {
        return FilmStripStreamMgr::sharedFilmStripStreamMgr().thumbImageOfFile(path, ms, size,
                                                                               start);
    }
    // The openings asked for so far end and the main thread takes them over.
    void settle() {
        // Waits for the worker's openings to finish, then runs what they queued for the main
        // thread.
        FilmStripStreamObj::waitForOpeningWorker();
        MainQueue::drain();
    }
    // A first request, its opening, and the notification that the stream is open.
    void open(const QString& path, QSizeF* size) {
        const size_t before = posted.size();
        // Asks without starting extraction, so opening creates a stream but asks for no picture.
        EXPECT_TRUE(ask(path, 0, size, false).isNull());
        settle();
        // Exactly one notification, carrying the path, must come from the opening; it is removed
        // so later checks start clean.
        ASSERT_EQ(posted.size(), before + 1);
        EXPECT_EQ(posted.back(), path);
        posted.pop_back();
    }

    TempDir dir;
    std::vector<KestComPtr<ScriptedSnapshotStream>> made;
    std::vector<QString> posted;
    NotificationCenter::Token token = 0;
};

}  // namespace

TEST_F(FilmStripStreamTest, OneExtractionAtATimeAcrossFiles) {
    const QString wide = video("wide.mp4", 1920, 1080);
    const QString tall = video("tall.mp4", 1080, 1920);

    // First request: nothing yet, the size unknown; the file is read and the stream opened off
    // the main thread, at the fitted size; the main thread then hears that it is open.
    QSizeF size(95, 53);
    const int mainThreadReads = scriptedDecMgr().askedOnMainThread.load();
    EXPECT_TRUE(ask(wide, 1000, &size, true).isNull());
    // The video size is not known before the opening, so the requested size is left unchanged.
    EXPECT_EQ(size, QSizeF(95, 53));
    settle();
    ASSERT_EQ(posted, std::vector<QString>{wide});
    posted.clear();
    EXPECT_EQ(scriptedDecMgr().askedOnMainThread.load(), mainThreadReads);
    ASSERT_EQ(made.size(), 1u);
    ScriptedSnapshotStream& a = *made[0];
    EXPECT_FALSE(a.openedOnMainThread);
    EXPECT_FALSE(a.startedOnMainThread);
    EXPECT_EQ(a.openedFile, wide.toStdWString());
    // The stream is started at the fitted 94.22 x 53, with the width cut to a whole 94.
    EXPECT_EQ(a.width, 94);
    EXPECT_EQ(a.height, 53);
    EXPECT_TRUE(a.gotMediaInfo);
    EXPECT_TRUE(QString::fromStdWString(a.folder).endsWith("/NRSnapshotFilmStrip/"));
    EXPECT_TRUE(a.calls.empty());

    // Asked again: nothing is there yet, extraction is asked for.
    EXPECT_TRUE(ask(wide, 1000, &size, true).isNull());
    // Once open, the size is fitted to 16:9 at height 53: 53 x 1920 / 1080 is about 94.22.
    EXPECT_NEAR(size.width(), 94.22, 0.01);
    EXPECT_EQ(size.height(), 53);
    ASSERT_EQ(a.calls.size(), 2u);
    // A read for cached pictures comes first; only when it finds nothing is extraction asked,
    // without records.
    EXPECT_EQ(a.calls[0].mode, kKestSnapshotMode_Read);
    EXPECT_TRUE(a.calls[0].withRecords);
    EXPECT_EQ(a.calls[1].mode, kKestSnapshotMode_Extract);
    EXPECT_FALSE(a.calls[1].withRecords);
    EXPECT_EQ(a.calls[1].time, 1000);
    // The duration passed is the scripted 10 seconds, in milliseconds.
    EXPECT_EQ(a.calls[1].durationMs, 10000);

    // Before the ready report nothing else is asked, for this file or another.
    EXPECT_TRUE(ask(wide, 2000, &size, true).isNull());
    QSizeF tallSize(95, 53);
    open(tall, &tallSize);
    EXPECT_TRUE(ask(tall, 1000, &tallSize, true).isNull());
    // The tall video fits as 53 x 1080 / 1920, about 29.81 wide.
    EXPECT_NEAR(tallSize.width(), 29.81, 0.01);
    ASSERT_EQ(made.size(), 2u);
    ScriptedSnapshotStream& b = *made[1];
    // Wide's extraction is still outstanding, so neither wide's new time nor tall asked for
    // another.
    EXPECT_EQ(a.extractions(), 1);
    EXPECT_EQ(b.extractions(), 0);

    // The ready report reaches the main thread as the notification with the path.
    a.putPicture(1000, 10, 20, 30);
    a.reportReady();
    // The callback ran on this thread; the notification waits on the main queue until drained.
    EXPECT_TRUE(posted.empty());
    MainQueue::drain();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], wide);

    const QImage image = ask(wide, 1000, &size, true);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(94, 53));
    // putPicture stored B 10, G 20, R 30, so the first pixel reads back as red 30, green 20, blue
    // 10.
    EXPECT_EQ(image.pixel(0, 0), qRgba(30, 20, 10, 255));
    // The picture came from the read, so no second extraction was asked.
    EXPECT_EQ(a.extractions(), 1);

    // Now another file may extract.
    EXPECT_TRUE(ask(tall, 1000, &tallSize, true).isNull());
    EXPECT_EQ(b.extractions(), 1);
    // A picture found while that one is outstanding does not open the way for a second one.
    b.putPicture(2000, 1, 2, 3);
    // A picture read from the cache does not end the extraction still outstanding for tall.
    EXPECT_FALSE(ask(tall, 2000, &tallSize, true).isNull());
    EXPECT_TRUE(ask(wide, 5000, &size, true).isNull());
    // Tall's extraction still holds the single slot, so wide at 5000 ms is not extracted.
    EXPECT_EQ(a.extractions(), 1);
}

TEST_F(FilmStripStreamTest, WithoutTheFlagNothingIsExtracted) {
    const QString path = video("clip.mp4", 1920, 1080);
    QSizeF size(95, 53);
    open(path, &size);
    for (int64_t ms : {0, 1000, 2000})
        EXPECT_TRUE(ask(path, ms, &size, false).isNull());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->extractions(), 0);
    // Not marked as extracting: another file still may.
    const QString other = video("other.mp4", 1920, 1080);
    open(other, &size);
    // The earlier reads never took the extraction slot, so the other file extracts at once.
    ask(other, 0, &size, true);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1]->extractions(), 1);
}

TEST_F(FilmStripStreamTest, ARefusedExtractionDoesNotHoldBackOtherFiles) {
    const QString broken = video("broken.mp4", 1920, 1080);
    const QString good = video("good.mp4", 1920, 1080);
    QSizeF size(95, 53);
    open(good, &size);  // made first, so the refusing stream is the second
    // Streams made after this point refuse extraction, so only broken's stream refuses.
    kest::registerClass(CLSID_CSnapshotStream, [this] {
        auto* stream = new ScriptedSnapshotStream();
        stream->refuseExtraction = true;
        made.push_back(KestComPtr<ScriptedSnapshotStream>(stream));
        return static_cast<IUnknown*>(stream);
    });
    open(broken, &size);
    EXPECT_TRUE(ask(broken, 0, &size, true).isNull());
    // The refused request was made, counted once, and returned nothing.
    EXPECT_EQ(made[1]->extractions(), 1);
    ask(good, 0, &size, true);
    // The refusal did not leave the slot taken, so good still extracts.
    EXPECT_EQ(made[0]->extractions(), 1);
}

TEST_F(FilmStripStreamTest, MissingAndRemovedFiles) {
    // No file: nothing, the size untouched, no engine stream.
    QSizeF size(95, 53);
    // A missing file makes no stream, sends no notification, and leaves the size as given.
    EXPECT_TRUE(ask(dir.file("none.mp4"), 0, &size, true).isNull());
    settle();
    EXPECT_EQ(size, QSizeF(95, 53));
    EXPECT_TRUE(made.empty());
    EXPECT_TRUE(posted.empty());

    // A file removed while its stream opens: no stream; asked again once it is back.
    QString path = video("late.mp4", 1920, 1080);
    // The file is deleted during the media-info read of its opening.
    scriptedDecMgr().removeWhenRead.insert(path.toStdWString());
    EXPECT_TRUE(ask(path, 0, &size, false).isNull());
    settle();
    EXPECT_FALSE(QFile::exists(path));
    // The opening failed, so no snapshot stream was made and nothing was posted.
    EXPECT_TRUE(made.empty());
    EXPECT_TRUE(posted.empty());
    // Recreating the file lets a later request open it normally.
    video("late.mp4", 1920, 1080);
    open(path, &size);
    EXPECT_EQ(made.size(), 1u);

    // A file removed after its stream opened: nothing, and no extraction asked for.
    path = video("gone.mp4", 1920, 1080);
    open(path, &size);
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_TRUE(ask(path, 0, &size, true).isNull());
    // A file gone after opening gives no picture and makes no extraction request.
    EXPECT_EQ(made[1]->extractions(), 0);
}

TEST_F(FilmStripStreamTest, StreamsAreSharedByPathAndCounted) {
    FilmStripStreamMgr& mgr = FilmStripStreamMgr::sharedFilmStripStreamMgr();
    const QString path = video("clip.mp4", 1920, 1080);
    // Two tasks for the same path share one stream, counted twice.
    mgr.addFilmStripTaskWithFile(path);
    mgr.addFilmStripTaskWithFile(path);
    QSizeF size(95, 53);
    open(path, &size);
    ASSERT_EQ(made.size(), 1u);
    ScriptedSnapshotStream& stream = *made[0];
    void* context = stream.context;
    // The callback context is the stream object, so the manager can tell whether it is still
    // listed.
    EXPECT_TRUE(mgr.containedFilmStreamObj(static_cast<FilmStripStreamObj*>(context)));
    EXPECT_FALSE(mgr.containedFilmStreamObj(nullptr));
    mgr.releaseFilmStripTaskWithFile(path);
    // One release leaves one count, so decoding keeps going.
    EXPECT_TRUE(stream.started);
    mgr.releaseFilmStripTaskWithFile(path);
    EXPECT_FALSE(stream.started);  // decoding stopped
    EXPECT_FALSE(mgr.containedFilmStreamObj(static_cast<FilmStripStreamObj*>(context)));
    // A late report for a stream that left the list posts nothing.
    stream.reportReady();
    MainQueue::drain();
    EXPECT_TRUE(posted.empty());

    // A stream whose file was let go while it opened is stopped when the opening ends.
    const QString other = video("other.mp4", 1920, 1080);
    mgr.addFilmStripTaskWithFile(other);
    ask(other, 0, &size, false);
    // Released while the worker is still opening it.
    mgr.releaseFilmStripTaskWithFile(other);
    settle();
    ASSERT_EQ(made.size(), 2u);
    // The stream was made, but stopped as soon as the opening ended, and sent no notification.
    EXPECT_FALSE(made[1]->started);
    EXPECT_TRUE(posted.empty());
}

TEST_F(FilmStripStreamTest, TheMediaObjectAsksTheStreams) {
    const QString path = video("clip.mp4", 1920, 1080);
    const NRMediaObject media(QVariantMap{{NROrignMediaFilePathKey, path}});
    QSizeF size(95, 53);
    // The media object asks the streams with its original file path; the first request only starts
    // the opening.
    EXPECT_TRUE(media.thumbImageWithTime(1000, &size, true).isNull());
    settle();
    EXPECT_TRUE(media.thumbImageWithTime(1000, &size, true).isNull());
    // The second request sees the opened stream: the size is fitted and one extraction is asked.
    EXPECT_NEAR(size.width(), 94.22, 0.01);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->extractions(), 1);
}

TEST(FilmStripStreamObj, AspectFit) {
    struct Case {
        QSizeF wanted;
        QSizeF video;
        QSizeF fitted;
    };
    const Case cases[] = {
        {{95, 53}, {1920, 1080}, {53.0 * 1920 / 1080, 53}},
        {{95, 53}, {1080, 1920}, {53.0 * 1080 / 1920, 53}},
        {{160, 160}, {1920, 1080}, {160, 90}},
        {{160, 90}, {1920, 1080}, {160, 90}},  // the video's own proportions
        {{95, 53}, {0, 0}, {95, 53}},          // size not known yet
        {{0, 53}, {1920, 1080}, {0, 53}},
        {{95, -1}, {1920, 1080}, {95, -1}},
    };
    for (const Case& c : cases) {
        const QSizeF got = FilmStripStreamObj::sortSizeWithResoulution(c.wanted, c.video);
        EXPECT_NEAR(got.width(), c.fitted.width(), 1e-9)
            << c.wanted.width() << "x" << c.video.width();
        EXPECT_NEAR(got.height(), c.fitted.height(), 1e-9);
    }
}

TEST(ImageMulti, BottomUpRowsAndChannels) {
    // 4 x 2: the first row in memory is the bottom row. Bytes B, G, R, A.
    uint8_t data[32];
    for (int x = 0; x < 4; ++x) {
        const uint8_t bottom[4] = {uint8_t(x), 100, 200, 255};
        const uint8_t top[4] = {50, uint8_t(60 + x), 70, 128};  // half transparent, straight
        std::memcpy(data + x * 4, bottom, 4);
        // Top-row bytes start at offset 16, after the four bottom pixels.
        std::memcpy(data + 16 + x * 4, top, 4);
    }
    KestBitmapInfoHeader header;
    header.width = 4;
    header.height = 2;
    header.bitCount = 32;
    header.sizeImage = 32;
    const QImage image = ImageMulti::imageWithHeader(&header, data);
    ASSERT_EQ(image.size(), QSize(4, 2));
    for (int x = 0; x < 4; ++x) {
        // The bottom row in memory is image row 1; bytes B x, G 100, R 200 read as red 200, green
        // 100, blue x.
        EXPECT_EQ(image.pixel(x, 1), qRgba(200, 100, x, 255));
        // Alpha 128 comes back with unchanged colour, so the image keeps colours not multiplied by
        // alpha.
        EXPECT_EQ(image.pixel(x, 0), qRgba(70, 60 + x, 50, 128));
    }
    // The conversion keeps pixel values, checked here on a half-transparent pixel.
    EXPECT_EQ(ImageMulti::nsImageFromCGImageRef(image).pixel(3, 0), image.pixel(3, 0));
}

TEST(ImageMulti, RefusesWhatItCannotReadSafely) {
    uint8_t data[32] = {};
    KestBitmapInfoHeader good;
    good.width = 4;
    good.height = 2;
    good.bitCount = 32;
    good.sizeImage = 32;
    EXPECT_TRUE(ImageMulti::imageWithHeader(nullptr, data).isNull());
    EXPECT_TRUE(ImageMulti::imageWithHeader(&good, nullptr).isNull());
    auto with = [&](auto change) {
        KestBitmapInfoHeader h = good;
        change(h);
        return ImageMulti::imageWithHeader(&h, data).isNull();
    };
    // Only 32 bits per pixel is accepted.
    EXPECT_TRUE(with([](KestBitmapInfoHeader& h) { h.bitCount = 24; }));
    // Zero or negative sizes are refused.
    EXPECT_TRUE(with([](KestBitmapInfoHeader& h) { h.width = 0; }));
    EXPECT_TRUE(with([](KestBitmapInfoHeader& h) { h.height = -2; }));
    // One byte short of the 4 x 2 x 4 = 32 the header needs.
    EXPECT_TRUE(with([](KestBitmapInfoHeader& h) { h.sizeImage = 31; }));
    // A width this large needs far more bytes than sizeImage states.
    EXPECT_TRUE(with([](KestBitmapInfoHeader& h) { h.width = 1 << 30; }));
}

// The whole road on the engine: request, background extraction, notification, picture.
TEST_F(FilmStripStreamTest, EngineThumbnailsCarryTheirFrames) {
    // The real snapshot stream is used here, with the scripted manager forwarding unknown paths to
    // the engine.
    kest::registerClass(CLSID_CSnapshotStream,
                        [] { return static_cast<IUnknown*>(new KestSnapshotStream()); });
    FrameCodedClip::Options o;  // 48 frames at 29.97 fps, keyframes every 12
    const QString path = QString::fromStdString(FrameCodedClip::make(o));
    ASSERT_FALSE(path.isEmpty());
    const int frames[] = {0, 13, 30, 47};
    for (int frame : frames) {
        SCOPED_TRACE(frame);
        // Frame n starts at n x 1001 / 30 ms; adding 1 lands inside it, e.g. frame 13 gives 13013
        // / 30 = 433, plus 1 = 434.
        const int64_t ms = int64_t(frame) * 1001 / 30 + 1;
        QImage image;
        QSizeF size(80, 80);
        // Repeatedly drains the main queue and asks again, extracting in the background, until a
        // picture comes or the hang guard ends.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                MainQueue::drain();
                image = ask(path, ms, &size, true);
                return !image.isNull();
            },
            kHangGuardMs));
        // An 80 x 80 box fits the clip as 80 x 60.
        EXPECT_EQ(size, QSizeF(80, 60));
        const int shown = FrameCodedClip::readFrameNumber(image.constBits(), image.bytesPerLine(),
                                                          image.width(), image.height(), 4);
        EXPECT_GE(shown, 0);
        // The frame read from the picture may differ from the asked frame by up to one keyframe
        // interval.
        EXPECT_LE(std::abs(shown - frame), o.gop);
    }
    // The last notification names the clip, so extraction was reported through the notification
    // centre.
    EXPECT_FALSE(posted.empty());
    EXPECT_EQ(posted.back(), path);
}
