/*
 * Turns export choices and the converter's source information into parameters, paths and texts.
 * numberAt reads numeric entries from the converter's dictionary for the size estimate and the
 * duration. The plain sizeEstimate clamps its product before converting it to an integer. The rest
 * are direct formatting.
 */
#include "OrvaneMainWndCtrl/ExportPlan.h"

#include <cmath>
#include <limits>

#include "Modal/OVTimelineConverter.h"
#include "Platform/NumberObject.h"

namespace ExportPlan {

namespace {

// A number stored under `key`; nothing when the entry is missing or not numeric.
std::optional<double> numberAt(const QVariantMap& map, const char* key) {
    const auto it = map.constFind(QString::fromLatin1(key));
    if (it == map.constEnd())
        return std::nullopt;
    // A boolean is no duration.
    if (it->typeId() == QMetaType::Bool || !isNumberObject(*it))
        return std::nullopt;
    return it->toDouble();
}

}  // namespace

QVariantMap encodeParams(double frameRate, const QSizeF& size) {
    QVariantMap params;
    // A chosen size of (0, 0) and a non-positive rate are left out of the dictionary.
    if (size != QSizeF(0, 0))
        params.insert(QString::fromLatin1(OVEncodeParamResolutionKey), size);
    if (frameRate > 0)
        params.insert(QString::fromLatin1(OVEncodeParamFrameRateKey), frameRate);
    return params;
}

QString extensionFor(const std::optional<QString>& format) {
    // "MOV" becomes "mov", and no format gives "mp4".
    return format.value_or(QStringLiteral("MP4")).toLower();
}

QString outputPath(const QString& folder, const QString& baseName, const QString& extension) {
    return folder + QLatin1Char('/') + baseName + QLatin1Char('.') + extension;
}

int64_t sizeEstimate(double bitsPerSecond, double seconds) {
    // Example: 8000000 bits per second for 10 s gives 96000000 bits, and 96000000 / 8000000 = 12
    // MB.
    const double product = bitsPerSecond * seconds * 1.2;
    // 2^63 is the first double beyond int64_t; converting anything from there on is undefined.
    constexpr double kLimit = 9223372036854775808.0;
    int64_t bits = 0;
    if (std::isnan(product))
        bits = 0;
    else if (product >= kLimit)
        bits = std::numeric_limits<int64_t>::max();
    else if (product <= -kLimit)
        bits = std::numeric_limits<int64_t>::min();
    else
        bits = static_cast<int64_t>(product);
    // Integer division truncates toward zero, so anything under 8000000 bits gives 0.
    return bits / 8000000;
}

std::optional<int64_t> sizeEstimate(const std::optional<QVariantMap>& info) {
    if (!info)
        return std::nullopt;
    const std::optional<double> bitrate = numberAt(*info, SourceCodecBitrateKey);
    const std::optional<double> duration = numberAt(*info, SourceCodecDurationKey);
    if (!bitrate || !duration)
        return std::nullopt;
    return sizeEstimate(*bitrate, *duration);
}

bool isEnoughSpace(int64_t estimateMB, float freeMiB) {
    // Above 2^24 MB the float conversion may round, so near the limit the comparison is
    // approximate.
    return static_cast<float>(estimateMB) <= freeMiB;
}

QString resolutionText(const QSizeF& chosen, const QSizeF& clipResolution) {
    const QSizeF size = chosen == QSizeF(0, 0) ? clipResolution : chosen;
    // Each side is truncated, so 1920.7 x 1080.2 gives "1920*1080".
    return QString::asprintf("%d*%d", static_cast<int>(size.width()),
                             static_cast<int>(size.height()));
}

QString frameRateText(double frameRate) {
    // Output is always two decimals: 29.97 gives "29.97" and 30 gives "30.00".
    return QString::asprintf("%.2f", frameRate);
}

double durationSeconds(const std::optional<QVariantMap>& info) {
    if (!info)
        return 0;
    return numberAt(*info, SourceCodecDurationKey).value_or(0);
}

}  // namespace ExportPlan
