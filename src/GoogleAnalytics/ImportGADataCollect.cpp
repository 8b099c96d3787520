/*
 * Turns a finished or failed import into a series of usage events sent through
 * GoogleAnalytics::shared(), each with the value 0. For a finished clip it reads the format, frame
 * rate, bitrate, codecs, on-disk size, length and resolution from the media object, and maps the
 * numeric ones onto text buckets. For failures it walks the path list and sends the path, name,
 * extension and size of each file. The bucket and name helpers are static and hold no state, so
 * they can be called on their own.
 */
#include "GoogleAnalytics/ImportGADataCollect.h"

#include <QFileInfo>
#include <cmath>

#include "GoogleAnalytics/GoogleAnalytics.h"
#include "Modal/CommonFunc.h"
#include "Modal/NRMediaObject.h"

namespace {

// A size the file system reports for `path`, in bytes.
std::optional<qint64> fileSize(const QString& path) {
    // Missing paths and directories both give nullopt, so the caller skips the size event instead
    // of sending 0.
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    return info.size();
}

// The bounds keep the later static_cast<int64_t> defined: NaN, infinities and values beyond the
// int64 range (about ±9.22e18) are rejected, and 9.2e18 stays just inside that range.
bool fitsInt64(double v) {
    return std::isfinite(v) && v >= -9.2e18 && v <= 9.2e18;
}

QString lastPiece(const QString& text, QChar separator) {
    // SkipEmptyParts keeps trailing or doubled separators from yielding an empty last piece:
    // "/a/b/" gives "b", while "" or "///" gives a null string.
    const QStringList pieces = text.split(separator, Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.last();
}

}  // namespace

ImportGADataCollect& ImportGADataCollect::sharedInstance() {
    static ImportGADataCollect instance;  // made once, thread-safe
    return instance;
}

// Upper edges are inclusive: exactly 100 gives "0M~100M" and 100.5 gives "100M~500M". The caller
// passes decimal megabytes (bytes / 1e6).
QString ImportGADataCollect::sizeBucket(double megabytes) {
    if (megabytes <= 100)
        return "0M~100M";
    if (megabytes <= 500)
        return "100M~500M";
    if (megabytes <= 2000)
        return "500M~2G";
    if (megabytes <= 5000)
        return "2G~5G";
    return ">5G";
}

// Edges are exclusive except at 15: exactly 60 gives "30~60min", 15 gives "15~30min", 14.9 gives
// "0~15min", and negatives also give "0~15min".
QString ImportGADataCollect::durationBucket(double minutes) {
    if (minutes > 120)
        return ">120min";
    if (minutes > 60)
        return "60~120min";
    if (minutes > 30)
        return "30~60min";
    if (minutes >= 15)
        return "15~30min";
    return "0~15min";
}

// The area is truncated and then compared with the products named in the labels: 1280x720 = 921600
// falls in "720*576~1280*720" because of the <=, and 1920x1080 = 2073600 falls in
// "1280*720~1920*1080".
std::optional<QString> ImportGADataCollect::resolutionBucket(double width, double height) {
    const double area = width * height;
    if (!fitsInt64(area))
        return std::nullopt;
    const int64_t a = static_cast<int64_t>(area);
    if (a < 307200)
        return QString("<640*480");
    if (a <= 414720)
        return QString("640*480~720*576");
    if (a <= 921600)
        return QString("720*576~1280*720");
    if (a <= 2073600)
        return QString("1280*720~1920*1080");
    if (a <= 8847360)
        return QString("1920*1080~4096*2160");
    return QString(">4096*2160");
}

QString ImportGADataCollect::fileNameOf(const QString& path) {
    return lastPiece(path, '/');
}

QString ImportGADataCollect::fileFormatOf(const QString& fileName) {
    return lastPiece(fileName, '.');
}

void ImportGADataCollect::collectImportFileFinishInfo(int type, const NRMediaObject* object) {
    if (!object)
        return;
    // Type 0 picks the first category string and any other type picks the second; every event
    // below uses that category.
    const QString c = type == 0 ? "Lossless Drovik Import" : "Orvane Import";
    GoogleAnalytics& ga = GoogleAnalytics::shared();
    const QString ext = object->fileExtension();
    // A null extension becomes "", so the label key is still written, since null strings are left
    // out of the record.
    ga.collectEventHit(c, "FileFormat", ext.isNull() ? QString("") : ext, 0);
    // For example, 29.97 becomes "29.97 fps".
    ga.collectEventHit(c, "VideoFramerate",
                       QString::asprintf("%.2f fps", double(object->originFrameRate())), 0);
    // The value is divided by 1000 and truncated, so 2500000 becomes "2500 kbps". No event is sent
    // when the object has no value.
    if (const auto bitrate = object->videoBitrate())
        ga.collectEventHit(c, "VideoBitrate",
                           QString("%1 kbps").arg(static_cast<qint64>(*bitrate / 1000)), 0);
    // Codec events are sent only when present; convertUIntToNSString turns the code number into
    // the label text.
    if (const auto video = object->videoFoucc())
        ga.collectEventHit(c, "VideoCodec", convertUIntToNSString(uint32_t(*video)), 0);
    if (const auto audio = object->audioFoucc())
        ga.collectEventHit(c, "AudioCodec", convertUIntToNSString(uint32_t(*audio)), 0);
    // For example, 150,000,000 bytes becomes 150, which falls in "100M~500M".
    if (const auto size = fileSize(object->filePath()))
        ga.collectEventHit(c, "FileSizeRange", sizeBucket(double(*size) / 1000.0 / 1000.0), 0);
    // The open clip's length is a frame count; type 1 counts 25 frames a second.
    double minutes = object->length() / 60.0;
    // With type 1, 45000 frames / 60 = 750, and 750 / 25 = 30, which gives "15~30min". Other types
    // use length()/60 unchanged.
    if (type == 1)
        minutes /= 25.0;
    ga.collectEventHit(c, "FileDurationRange", durationBucket(minutes), 0);
    if (const auto bucket =
            resolutionBucket(object->resolution().width(), object->resolution().height()))
        ga.collectEventHit(c, "VideoResolutionRange", *bucket, 0);
    // The null label puts no "el" key in the record; this is sent once per clip, after the other
    // events.
    ga.collectEventHit(c, "SuccessCount", QString(), 0);
}

void ImportGADataCollect::collectImportFileFailed(int type, const QVariantList& arrFailedFiles) {
    const QString f = type == 0 ? "Lossless Drovik Import Failed" : "Orvane Import Failed";
    GoogleAnalytics& ga = GoogleAnalytics::shared();
    // Non-string entries, and paths whose name piece is empty (such as "" or "/"), send nothing at
    // all.
    for (const QVariant& entry : arrFailedFiles) {
        if (entry.typeId() != QMetaType::QString)
            continue;
        const QString path = entry.toString();
        const QString name = fileNameOf(path);
        if (name.isEmpty())
            continue;
        ga.collectEventHit(f, "FilePath", path, 0);
        ga.collectEventHit(f, "FileName", name, 0);
        ga.collectEventHit(f, "FileFormat", fileFormatOf(name), 0);
        // The size is written in megabytes with two decimals: 1,234,567 bytes gives "1.23". A
        // missing file skips this event but still counts as failed.
        if (const auto size = fileSize(path))
            ga.collectEventHit(f, "FileSize", QString::asprintf("%.2f", double(*size) / 1e6), 0);
        ga.collectEventHit(f, "FailedCount", QString(), 0);
    }
}
