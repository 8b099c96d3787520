#pragma once

#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <optional>

// The export flow's arithmetic: what the user's choices become. Pure; any thread.
namespace ExportPlan {

// The encode parameters for a chosen frame rate and size: the rate when above 0, the size when
// not (0, 0). Neither chosen: an empty dictionary, so that the converter falls back to the
// source's values instead of keeping the previous export's.
QVariantMap encodeParams(double frameRate, const QSizeF& size);

// "mp4" or "mov": the chosen format in lower case, "mp4" when none is chosen.
QString extensionFor(const std::optional<QString>& format);
// folder + "/" + base + "." + extension; the folder text is used unchanged ("a/" gives "a//b").
QString outputPath(const QString& folder, const QString& baseName, const QString& extension);

// The output size estimate in megabytes (1,000,000 bytes): bits per second x seconds x 1.2,
// truncated, then divided by 8,000,000. A product beyond the 64-bit range (or not a number) is
// clamped instead of overflowing: the largest value, or 0.
int64_t sizeEstimate(double bitsPerSecond, double seconds);
// The estimate from the converter's sourceCodecInfo: nothing without the dictionary or without a
// number under either key.
std::optional<int64_t> sizeEstimate(const std::optional<QVariantMap>& sourceCodecInfo);
// Enough space exactly when the estimate, in single precision, is at most the free MiB.
bool isEnoughSpace(int64_t estimateMB, float freeMiB);

// The usage report's texts: "%d*%d" of the chosen size (the clip's when the chosen one is
// (0, 0)), and "%.2f" of the chosen rate.
QString resolutionText(const QSizeF& chosen, const QSizeF& clipResolution);
QString frameRateText(double frameRate);
// The duration under SourceCodecDurationKey; 0 without it.
double durationSeconds(const std::optional<QVariantMap>& sourceCodecInfo);

}  // namespace ExportPlan
