/*
 * Holds the pure conversions behind the export settings window: which frame-rate texts to offer
 * for a picture size, how resolution and rate menu texts become numbers, and which rate to
 * preselect for a source. It also gives the standard output folders and a free output base name.
 * Menu texts are parsed with two private helpers: wholeNumber, which accepts digit-only numbers,
 * and upToLastDigit, which cuts off a unit suffix. Unreadable input never fails; it yields a zero
 * size or the fallback rate.
 */
#include "ViewController/ExportWindowCtrl/ExportSettingsRules.h"

#include <QFileInfo>

#include "Platform/Folders.h"
#include "Platform/LaunchArguments.h"
#include "ViewController/ExportWindowCtrl/VideoConvertMode.h"

namespace ExportSettingsRules {

namespace {

// The pixel counts of 3840 x 2160, 2704 x 2028, 1920 x 1440 and 1280 x 960 open the bands.
struct RateBand {
    double minimumPixels;
    int highestRate;
};
// Ordered from the largest threshold down; the first band a size reaches sets the highest rate,
// and the 0 band catches every other non-negative size.
constexpr RateBand kRateBands[] = {
    {8'294'400, 30}, {5'483'712, 60}, {2'764'800, 80}, {1'228'800, 120}, {0, 240},
};
constexpr int kRates[] = {12, 15, 24, 25, 30, 48, 50, 60, 80, 90, 100, 120, 240};

// A whole decimal number made of digits only.
std::optional<qlonglong> wholeNumber(const QString& text) {
    // Empty text, signs, spaces and decimal points all fail, so "+60", " 60" and "29.97" give
    // nothing.
    if (text.isEmpty())
        return std::nullopt;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    // Digits alone can still overflow qlonglong; toLongLong then reports failure and nothing is
    // returned.
    const qlonglong value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qlonglong>(value) : std::nullopt;
}

// The text up to and including its last decimal digit; nothing when it has no digit.
std::optional<QString> upToLastDigit(const QString& text) {
    // Scans from the end: "60 fps" gives "60", and "fps" gives nothing.
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))
            return text.left(i + 1);
    }
    return std::nullopt;
}

}  // namespace

QStringList framerateTextsForPixels(double pixels) {
    // Stays 240 only for negative or NaN pixels, since the 0 band matches everything else.
    int highest = 240;
    for (const RateBand& band : kRateBands) {
        if (pixels >= band.minimumPixels) {
            highest = band.highestRate;
            break;
        }
    }
    QStringList texts;
    // 1920 x 1080 is 2,073,600 pixels, below 2,764,800 but above 1,228,800, so highest is 120 and
    // the 12 rates from "12 fps" to "120 fps" are offered.
    for (int rate : kRates) {
        if (rate <= highest)
            texts << QStringLiteral("%1 fps").arg(rate);
    }
    return texts;
}

QStringList framerateArrWithResolution(const std::optional<QString>& resolution,
                                       const std::optional<QSizeF>& sourceResolution) {
    QStringList texts;
    QSizeF size;
    if (resolution && *resolution == QLatin1String(kSameAsSource)) {
        texts << QString::fromLatin1(kSameAsSource);
        size = sourceResolution.value_or(kAbsentSourceResolution);
    } else {
        // An absent resolution becomes an empty string, which converts to a zero size; the 0 band
        // then offers all 13 rates, without the leading same-as-source item.
        size = resolutionStringToSize(resolution.value_or(QString()), sourceResolution);
    }
    texts << framerateTextsForPixels(size.width() * size.height());
    return texts;
}

QSizeF resolutionStringToSize(const QString& value, const std::optional<QSizeF>& sourceResolution) {
    // Splits on lower-case "x" only, and parts past the second are ignored: "1920x1080x2" reads as
    // 1920 x 1080, while "1920 x 1080" fails on its spaces.
    const QStringList parts = value.split(QLatin1Char('x'));
    if (parts.size() < 2) {
        if (value == QLatin1String(kSameAsSource))
            return sourceResolution.value_or(kAbsentSourceResolution);
        return QSizeF(0, 0);
    }
    const auto width = wholeNumber(parts[0]);
    const auto height = wholeNumber(parts[1]);
    if (!width || !height)
        return QSizeF(0, 0);
    return QSizeF(double(*width), double(*height));
}

double frameRateStringToDouble(const QString& value, const std::optional<double>& sourceFramerate) {
    if (value == QLatin1String(kSameAsSource))
        return sourceFramerate.value_or(kAbsentSourceFramerate);
    const auto head = upToLastDigit(value);
    const auto rate = head ? wholeNumber(head->trimmed()) : std::nullopt;
    // The head must be a whole number: "29.97 fps" gives "29.97", which fails, and 30 is returned.
    return rate ? double(*rate) : kFallbackFramerate;
}

QString appropriateFrameRate(const QStringList& titles,
                             const std::optional<double>& sourceFramerate) {
    const double reference = sourceFramerate.value_or(kAbsentSourceFramerate);
    for (const QString& title : titles) {
        const auto head = upToLastDigit(title);
        if (!head)
            continue;
        bool ok = false;
        // Unlike frameRateStringToDouble, this reads decimals: with a source of 29.97, "24 fps" is
        // passed over and "30 fps" is returned.
        double number = head->trimmed().toDouble(&ok);
        if (!ok)
            number = kFallbackFramerate;
        if (number >= reference)
            return title;
    }
    // Also returned for an empty list or for a source above every title.
    return QString::fromLatin1(kFallbackFramerateText);
}

QString ParentProductName() {
    return LaunchArguments::editorFolderName();
}

QString DefaultOutputFolder() {
    return Folders::movies() + QStringLiteral("/%1/Output").arg(ParentProductName());
}

QString DefaultQuickTimeFormatOutputFolder() {
    return DefaultOutputFolder();
}

QString DefaultMoviesOutputFolder() {
    return Folders::movies();
}

QString DefaultDocumentsOutputFolder() {
    return Folders::documents();
}

QString DefaultDownloadsOutputFolder() {
    return Folders::downloads();
}

QString DefaultDesktopOutputFolder() {
    return Folders::desktop();
}

bool isAcceptableFileName(const QString& name) {
    // An empty name passes both checks.
    return !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool isOutputPathTaken(const QString& path) {
    const QFileInfo info(path);
    // QFileInfo::exists follows a link, so a dangling one reads as absent; isSymLink still counts
    // it.
    return info.exists() || info.isSymLink();
}

QString freeExportBaseName(const std::optional<QString>& folder, const QString& name,
                           const QString& extension) {
    if (!folder)
        return name;
    if (!isOutputPathTaken(QStringLiteral("%1/%2.%3").arg(*folder, name, extension)))
        return name;
    // Counts up with no limit until a name is free: with clip.mov and clip-1.mov taken, "clip-2"
    // is returned.
    for (int n = 1;; ++n) {
        // One arg call: a name holding "%1" or "%2" is not read as a placeholder.
        const QString candidate = QStringLiteral("%1-%2").arg(name, QString::number(n));
        if (!isOutputPathTaken(QStringLiteral("%1/%2.%3").arg(*folder, candidate, extension)))
            return candidate;
    }
}

}  // namespace ExportSettingsRules
