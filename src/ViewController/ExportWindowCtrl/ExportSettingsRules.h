#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>

// The export settings window's rules as pure functions: the choices it offers, the texts it
// turns into numbers, the standard output folders and the free output name. The window holds
// its choices as the untranslated menu texts and converts them only here.
namespace ExportSettingsRules {

// Stand-ins for an absent source size and rate (1080 x 720, not 1280 x 720).
inline const QSizeF kAbsentSourceResolution{1080, 720};
inline constexpr double kAbsentSourceFramerate = 30.0;
// The rate of a text that is not a rate, and the last resort of the appropriate rate.
inline constexpr double kFallbackFramerate = 30.0;
inline constexpr const char* kFallbackFramerateText = "30 fps";

// The frame rates offered for a picture of `pixels` pixels ("12 fps" ... ): the larger the
// picture, the fewer high rates. A size exactly at a band's threshold belongs to that band.
QStringList framerateTextsForPixels(double pixels);
// The frame-rate menu: for "Same as Source" (or nothing) that item first and the bands of the
// source size, otherwise the bands of the chosen size.
QStringList framerateArrWithResolution(const std::optional<QString>& resolution,
                                       const std::optional<QSizeF>& sourceResolution);

// "1920x1080" -> 1920 x 1080 (split at lower-case "x", the first two parts whole decimal
// numbers); "Same as Source" -> the source size (kAbsentSourceResolution when absent); anything
// else a zero size.
QSizeF resolutionStringToSize(const QString& value, const std::optional<QSizeF>& sourceResolution);
// "60 fps" -> 60 (the text up to its last decimal digit, a whole number); "Same as Source" -> the
// source rate (kAbsentSourceFramerate when absent); anything else kFallbackFramerate.
double frameRateStringToDouble(const QString& value, const std::optional<double>& sourceFramerate);

// The first title (in menu order, titles without a digit skipped) whose number reaches the
// source rate; kFallbackFramerateText when none does. A title's number is the text up to its
// last decimal digit read as a decimal number (kFallbackFramerate when unreadable).
QString appropriateFrameRate(const QStringList& titles,
                             const std::optional<double>& sourceFramerate);

// The standard folders (the XDG user folders). The output folder is named after the editor's
// bundle name as one safe path component, "Quenlow Vantrel" without one.
QString ParentProductName();
QString DefaultOutputFolder();  // <Movies>/<ParentProductName>/Output
QString DefaultQuickTimeFormatOutputFolder();
QString DefaultMoviesOutputFolder();
QString DefaultDocumentsOutputFolder();
QString DefaultDownloadsOutputFolder();
QString DefaultDesktopOutputFolder();

// Whether a typed file name can be one path component: no "/" and no NUL.
bool isAcceptableFileName(const QString& name);
// Whether anything (file, folder, link, even a dangling one) stands at `path`.
bool isOutputPathTaken(const QString& path);
// The base name under which <folder>/<name>.<extension> takes nothing's place: `name` itself when
// free, else "<name>-<n>" with the first free n from 1. Without a folder, `name` unchanged.
QString freeExportBaseName(const std::optional<QString>& folder, const QString& name,
                           const QString& extension);

}  // namespace ExportSettingsRules
