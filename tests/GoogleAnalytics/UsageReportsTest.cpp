/*
 * Tests usage reporting: the export report's event sequence and bucket tables, per-clip and
 * failed-file import events, and a usage feed manager that forwards calls to a backend it can
 * swap. Export and import tests gather hits in the sink of a UsageRecordingScope and compare its
 * events() strings, category, action and label joined by "|", in exact order. Feed tests install a
 * RecordingFeed on the shared manager and set the backend back to null at the end, so later tests
 * do not log into it. The file-backed feed test writes into a temporary directory that goes away
 * with the test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "GoogleAnalytics/ExportUsageReport.h"
#include "GoogleAnalytics/ImportGADataCollect.h"
#include "GoogleAnalytics/NRTarrokManager.h"
#include "Modal/NRMediaFileInfoKeys.h"
#include "Modal/NRMediaObject.h"
#include "UsageTestSupport.h"

namespace {

// Baseline facts shared by the export tests. Traced through the report: size 120 gives "120 M" and
// bucket "100M~500M"; duration 901 seconds is 901 / 60 = 15.0167 minutes, printed "15.02 min" and
// bucketed "15-30min"; one speed mark falls in bucket "0".
ExportUsageFacts plainExport() {
    ExportUsageFacts f;
    f.destFileName = "clip.mp4";
    f.destFilePath = "/home/u/Videos";
    f.destFilesize = 120;
    f.destFormat = "mp4";
    f.destDuration = 901;
    f.destResilution = "1920*1080";
    f.destFramerate = "30.00";
    f.destFreezeCount = 0;
    f.speedMarkCount = 1;
    return f;
}

// The engine's four-character codes keep the first character in the low byte.
uint32_t fourcc(const char* s) {
    // Each byte goes through uint8_t first, so a char above 127 cannot sign-extend into the higher
    // bytes. For "avc1", 'a' lands in bits 0 to 7 and '1' in bits 24 to 31.
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

}  // namespace

// With every flag false and every count zero, only the thirteen fixed events are sent. Their order
// is compared exactly, so reordering the sends breaks this test.
TEST(ExportUsageReport, AnExportWithNoEditsSendsTheThirteenPropertyEvents) {
    UsageRecordingScope scope;
    sendExportUsageReport(plainExport(),
                          ExportUsageEdits{false, "GoCam", false, false, false, 0, false, 0});
    EXPECT_EQ(
        scope.sink->events(),
        (std::vector<QString>{
            "Module Export|ExportOrvaneTool|-", "Orvane Export|Export Fail|ExportStartCount",
            "Orvane Export|Export_FileName|clip.mp4",
            "Orvane Export|Export_FilePath|/home/u/Videos", "Orvane Export|Export_FileSize|120 M",
            "Orvane Export|Export_FileSizeRange|100M~500M", "Orvane Export|Export_FileFormat|mp4",
            "Orvane Export|Export_FileDuration|15.02 min",
            "Orvane Export|Export_FileDurationRange|15-30min",
            "Orvane Export|Export_VideoResolution|1920*1080",
            "Orvane Export|Export_VideoFramerate|30.00", "Orvane Export|FreezeFrameCount|0",
            "Orvane Export|SpeedRangeCount|0"}));
}

TEST(ExportUsageReport, EveryEditAddsItsEventInOrder) {
    UsageRecordingScope scope;
    ExportUsageFacts f = plainExport();
    f.destFreezeCount = 1;
    sendExportUsageReport(f, ExportUsageEdits{true, QString(), true, true, true, 1, true, 2});
    const std::vector<QString> all = scope.sink->events();
    // The first thirteen events are the fixed property series from the previous test, so the edit
    // events start at index 13.
    const std::vector<QString> tail(all.begin() + 13, all.end());
    EXPECT_EQ(tail,
              (std::vector<QString>{"Orvane Export|Model|", "Orvane Edits|LensCorrection|-",
                                    "Orvane Edits|Stabilization|-", "Orvane Edits|AudioDenoise|-",
                                    "Orvane Edits|SpeedChange|-", "Orvane Edits|Replay&Reverse|-",
                                    "Orvane Edits|FreezeFrame|-", "Orvane Edits|ColorTuning|-",
                                    "Orvane Edits|3DLUT|-"}));
    // One freeze frame counts in bucket "0" and still sends "FreezeFrame".
    EXPECT_EQ(all[11], "Orvane Export|FreezeFrameCount|0");
}

TEST(ExportUsageReport, MixedReplayNoneLutAndAbsentPanelsSendNothingExtra) {
    UsageRecordingScope scope;
    sendExportUsageReport(plainExport(), ExportUsageEdits{false, "GoCam", std::nullopt,
                                                          std::nullopt, true, -1, false, 0});
    const std::vector<QString> all = scope.sink->events();
    // Fourteen is the thirteen fixed events plus SpeedChange alone: the nullopt fields, -1 and the
    // false flags add nothing.
    ASSERT_EQ(all.size(), 14u);
    EXPECT_EQ(all.back(), "Orvane Edits|SpeedChange|-");
}

TEST(ExportUsageReport, Buckets) {
    // Each upper bound is inclusive: 100 stays in "0M~100M" and 101 moves up. A negative size
    // falls into the first bucket.
    const std::vector<std::pair<int64_t, QString>> sizes = {
        {-5, "0M~100M"},    {100, "0M~100M"}, {101, "100M~500M"},
        {500, "100M~500M"}, {501, "500M~2G"}, {2000, "500M~2G"},
        {2001, "2G~5G"},    {5000, "2G~5G"},  {5001, ">5G"}};
    for (const auto& [mb, label] : sizes)
        EXPECT_EQ(ExportUsageBuckets::size(mb), label) << mb;
    // Inputs are seconds divided by 60, so 900 is exactly 15.0 minutes and still "0~15min", while
    // 901 is 15.017 and moves up. NaN lands in the first bucket.
    const std::vector<std::pair<double, QString>> durations = {
        {0, "0~15min"},     {900, "0~15min"},    {901, "15-30min"}, {1800, "15-30min"},
        {1801, "30-60min"}, {7200, "60-120min"}, {7201, ">120min"}, {std::nan(""), "0~15min"}};
    for (const auto& [seconds, label] : durations)
        EXPECT_EQ(ExportUsageBuckets::duration(seconds / 60.0), label) << seconds;
    // A single freeze frame shares bucket "0" with none; "1~5" starts at two.
    const std::vector<std::pair<int, QString>> freezes = {
        {0, "0"}, {1, "0"}, {2, "1~5"}, {5, "1~5"}, {6, "5~10"}, {10, "5~10"}, {11, ">10"}};
    for (const auto& [n, label] : freezes)
        EXPECT_EQ(ExportUsageBuckets::freezeCount(n), label) << n;
    // Marks use one more bucket than freezes: 11 to 20 is "10~20" before ">20".
    const std::vector<std::pair<int, QString>> marks = {{1, "0"},      {2, "1~5"},    {6, "5~10"},
                                                        {11, "10~20"}, {20, "10~20"}, {21, ">20"}};
    for (const auto& [n, label] : marks)
        EXPECT_EQ(ExportUsageBuckets::markCount(n), label) << n;
}

TEST(ImportUsage, AClipSendsItsPropertiesAndSuccess) {
    UsageRecordingScope scope;
    QTemporaryDir dir;
    const QString path = dir.filePath("clip0001.MOV");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1000, 'x'));
    file.close();
    // The 1000-byte file is 0.001 MB, bucket "0M~100M". Bitrate 45678901 becomes "45678 kbps", so
    // the thousands are cut off, not rounded. Height 1088 exceeds 1080, which pushes the
    // resolution into the next bucket. Length 22500 sits on the lower edge of "15~30min"; 22499 in
    // the next test falls just under it.
    NRMediaObject clip(QVariantMap{{NROrignMediaFilePathKey, path},
                                   {NROrignMediaFileLengthKey, 22500.0},
                                   {NROrignMediaFileReslutionKey, QSizeF(1920, 1088)},
                                   {NROrignMediaFileFrameRateKey, 59.94f},
                                   {NROrignMediaFileVideoCodecKey, qint64(fourcc("avc1"))},
                                   {NROrignMediaFileAudioCodecKey, qint64(fourcc("mp4a"))},
                                   {NROrignMediaFileVideoBiterateKey, qint64(45678901)}});
    ImportGADataCollect::sharedInstance().collectImportFileFinishInfo(1, &clip);
    EXPECT_EQ(scope.sink->events(),
              (std::vector<QString>{
                  "Orvane Import|FileFormat|MOV", "Orvane Import|VideoFramerate|59.94 fps",
                  "Orvane Import|VideoBitrate|45678 kbps", "Orvane Import|VideoCodec|avc1",
                  "Orvane Import|AudioCodec|mp4a", "Orvane Import|FileSizeRange|0M~100M",
                  "Orvane Import|FileDurationRange|15~30min",
                  "Orvane Import|VideoResolutionRange|1920*1080~4096*2160",
                  "Orvane Import|SuccessCount|-"}));
}

TEST(ImportUsage, AClipWithoutCodecsOrFileSendsTheRest) {
    UsageRecordingScope scope;
    // Without codecs, bitrate or a readable file, those events are skipped. A path with no
    // extension sends an empty FileFormat, and a missing frame rate prints "0.00 fps".
    NRMediaObject clip(QVariantMap{{NROrignMediaFilePathKey, "/nonexistent/clip"},
                                   {NROrignMediaFileLengthKey, 22499.0},
                                   {NROrignMediaFileReslutionKey, QSizeF(640, 480)}});
    ImportGADataCollect::sharedInstance().collectImportFileFinishInfo(1, &clip);
    // A null clip sends nothing: the expected list holds a single SuccessCount.
    ImportGADataCollect::sharedInstance().collectImportFileFinishInfo(1, nullptr);
    EXPECT_EQ(
        scope.sink->events(),
        (std::vector<QString>{"Orvane Import|FileFormat|", "Orvane Import|VideoFramerate|0.00 fps",
                              "Orvane Import|FileDurationRange|0~15min",
                              "Orvane Import|VideoResolutionRange|640*480~720*576",
                              "Orvane Import|SuccessCount|-"}));
}

TEST(ImportUsage, BucketTables) {
    using C = ImportGADataCollect;
    EXPECT_EQ(C::sizeBucket(100.0), "0M~100M");
    // 100000001 bytes is 100.000001 MB, just over the first bucket's inclusive top.
    EXPECT_EQ(C::sizeBucket(100000001 / 1e6), "100M~500M");
    EXPECT_EQ(C::sizeBucket(5000.5), ">5G");
    // The resolution bucket is chosen by both dimensions: 639 wide is below the smallest bucket,
    // and 1920x1088 and 4096x2161 each pass the bucket they would fill at 1080 or 2160.
    const std::vector<std::tuple<double, double, QString>> sizes = {
        {639, 480, "<640*480"},
        {640, 480, "640*480~720*576"},
        {720, 576, "640*480~720*576"},
        {1280, 720, "720*576~1280*720"},
        {1920, 1080, "1280*720~1920*1080"},
        {1920, 1088, "1920*1080~4096*2160"},
        {3840, 2160, "1920*1080~4096*2160"},
        {4096, 2161, ">4096*2160"}};
    for (const auto& [w, h, label] : sizes)
        EXPECT_EQ(C::resolutionBucket(w, h).value_or("none"), label) << w << "x" << h;
    // A NaN dimension or a huge one yields no bucket rather than a label.
    EXPECT_FALSE(C::resolutionBucket(std::nan(""), 2));
    EXPECT_FALSE(C::resolutionBucket(1e300, 1e300));
    // The top of "15~30min" is inclusive: 30.0 stays, 30.01 moves up.
    EXPECT_EQ(C::durationBucket(15.0), "15~30min");
    EXPECT_EQ(C::durationBucket(30.0), "15~30min");
    EXPECT_EQ(C::durationBucket(30.01), "30~60min");
    EXPECT_EQ(C::durationBucket(120.5), ">120min");
}

TEST(ImportUsage, FailedFilesSendTheirSeries) {
    UsageRecordingScope scope;
    QTemporaryDir dir;
    const QString withSize = dir.filePath("clip0001.MOV");
    QFile file(withSize);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1234567, 'x'));
    file.close();
    // Only the existing file sends FileSize, 1234567 bytes shown as "1.23". With no dot, the last
    // path part serves as both name and format, and a trailing slash is skipped to reach "folder".
    // The number 42 and "///" send no events.
    ImportGADataCollect::sharedInstance().collectImportFileFailed(
        1, QVariantList{withSize, "/cards/NODOT", 42, "/cards/folder/", "///"});
    const QString F = "Orvane Import Failed|";
    EXPECT_EQ(scope.sink->events(),
              (std::vector<QString>{F + "FilePath|" + withSize, F + "FileName|clip0001.MOV",
                                    F + "FileFormat|MOV", F + "FileSize|1.23", F + "FailedCount|-",
                                    F + "FilePath|/cards/NODOT", F + "FileName|NODOT",
                                    F + "FileFormat|NODOT", F + "FailedCount|-",
                                    F + "FilePath|/cards/folder/", F + "FileName|folder",
                                    F + "FileFormat|folder", F + "FailedCount|-"}));
    // Records are cleared so front() is the first event of the next call. A first argument of 0
    // switches the category prefix.
    scope.sink->records.clear();
    ImportGADataCollect::sharedInstance().collectImportFileFailed(0, QVariantList{"/a/b.mp4"});
    EXPECT_EQ(scope.sink->events().front(), "Lossless Drovik Import Failed|FilePath|/a/b.mp4");
}

namespace {

// Logs each backend call as one string. Null labels print "null" so they stay apart from empty
// ones, and initResult sets what init returns.
class RecordingFeed : public UsageFeedBackend {
  public:
    int init(const QString& folder, const QString& brand) override {
        calls << "init " + folder + " " + brand;
        return initResult;
    }
    void stop() override { calls << "stop"; }
    void baseInfo(const BaseInfo& b) override {
        base = b;
        calls << "base";
    }
    void event(const QString& c, const QString& a, const QString& l, int64_t v) override {
        calls << QString("event %1 %2 %3 %4").arg(c, a, l.isNull() ? "null" : l).arg(v);
    }
    void screen(const QString& n) override { calls << "screen " + n; }
    void count(const QString& c, int64_t t, const QString& l) override {
        calls << QString("count %1 %2 %3").arg(c).arg(t).arg(l.isNull() ? "null" : l);
    }
    void errorTrace(const QString& d, int32_t level, const QString&, const QString&) override {
        calls << QString("error %1 %2").arg(d).arg(level);
    }
    void experience(const QString& c, const QString& a, const QString&) override {
        calls << "experience " + c + " " + a;
    }
    void changeState(int32_t flag) override { calls << QString("state %1").arg(flag); }
    QStringList calls;
    BaseInfo base;
    int initResult = 0;
};

}  // namespace

// The empty folder is refused before the backend is reached, so only two init calls are logged. A
// nonzero init result makes the manager report failure although init ran. An empty action, screen
// name or error description drops its call, while a null label or a null third experience string
// still passes.
TEST(UsageFeed, CallsNeedTheirRequiredStrings) {
    auto feed = std::make_shared<RecordingFeed>();
    NRTarrokManager& m = NRTarrokManager::shared();
    m.setBackend(feed);
    EXPECT_FALSE(m.setInitDataCollectWithDir(QString(), "Brand"));
    EXPECT_TRUE(m.setInitDataCollectWithDir("/data", "Brand"));
    feed->initResult = 3;
    EXPECT_FALSE(m.setInitDataCollectWithDir("/data", "Brand"));
    m.dataCollectEventWithCategory("C", QString(), "L", 1);
    m.dataCollectEventWithCategory("C", "A", QString(), -1);
    m.dataCollectScreenCategory(QString());
    m.dataCollectWithCategory("C", 5, QString());
    m.dataCollectErrorTraceDesc(QString(), 1, "l", "s");
    m.dataCollectWithExperienceCategory("C", "A", QString());
    m.dataCollectWithChangeStateFlag(2);
    m.stopDataCollect();
    EXPECT_EQ(feed->calls, QStringList({"init /data Brand", "init /data Brand", "event C A null -1",
                                        "count C 5 null", "experience C A", "state 2", "stop"}));
    // Language code "jp" becomes "ja-jp" in both language fields, and the product id passes
    // through unchanged.
    m.setDataCollectBaseInfoWithTrackid("T", 7, "1.0", "jp", "src", "uid");
    EXPECT_EQ(feed->base.language, "ja-jp");
    EXPECT_EQ(feed->base.language2, "ja-jp");
    EXPECT_EQ(feed->base.productId, 7);
    EXPECT_EQ(feed->base.firstStartUpTime, 0);
    EXPECT_FALSE(feed->base.ipAddress.isEmpty());
    m.setBackend(nullptr);
}

TEST(UsageFeed, LanguageMapAndVersionForm) {
    // Underscore codes map to hyphen forms, but "en_ar" becomes "ar-ar", "pt" gains "-br", "zh_tw"
    // stays as it is and an unknown code is returned unchanged.
    const std::vector<std::pair<QString, QString>> table = {
        {"en_us", "en-us"}, {"en_ar", "ar-ar"}, {"fr", "fr-fr"}, {"pt", "pt-br"},
        {"zh_cn", "zh-cn"}, {"zh_tw", "zh_tw"}, {"xx", "xx"}};
    for (const auto& [code, form] : table)
        EXPECT_EQ(NRTarrokManager::getLanguageForQLIDAcountSysFormat(code), form)
            << code.toStdString();
    // The version must be exactly three dot-separated numbers.
    EXPECT_TRUE(NRTarrokManager::macosVersion().contains(QRegularExpression(R"(^\d+\.\d+\.\d+$)")));
}

TEST(UsageFeed, FileBackendKeepsRecordsOnlyAfterSetUp) {
    QTemporaryDir dir;
    auto feed = makeFileUsageFeedBackend();
    feed->event("C", "A", QString(), 1);  // not set up: nothing written
    ASSERT_EQ(feed->init(dir.filePath("feed"), "Brand"), 0);
    feed->event("C", "A", "L", 2);
    feed->stop();
    feed->event("C", "A", "L", 3);
    QFile file(dir.filePath("feed/usagefeed.jsonl"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only the event between init and stop is written: the one before set-up and the one after
    // stop leave no line, so the file holds one.
    EXPECT_EQ(file.readAll().count('\n'), 1);
}
