/*
 * Turns one export's facts and panel states into event hits on the shared GoogleAnalytics
 * instance. Each bucket function tests its thresholds from the top down, so the first match wins.
 * sendExportUsageReport sends the fact events first in a fixed order. It then sends one Edits
 * event for each edit that is on, and an unset optional counts as off.
 */
#include "GoogleAnalytics/ExportUsageReport.h"

#include "GoogleAnalytics/GoogleAnalytics.h"

namespace ExportUsageBuckets {

QString size(int64_t megabytes) {
    // Boundaries fall into the lower bucket: 2000 fails > 2000 and returns "500M~2G", while 2001
    // returns "2G~5G".
    if (megabytes > 5000)
        return ">5G";
    if (megabytes > 2000)
        return "2G~5G";
    if (megabytes > 500)
        return "500M~2G";
    if (megabytes > 100)
        return "100M~500M";
    return "0M~100M";
}

QString duration(double minutes) {
    // A value that is not a number fails every comparison and lands in the lowest bucket.
    if (minutes > 120)
        return ">120min";
    if (minutes > 60)
        return "60-120min";
    if (minutes > 30)
        return "30-60min";
    if (minutes > 15)
        return "15-30min";
    return "0~15min";
}

QString freezeCount(int count) {
    // Counts are compared with >=: 0, 1 and negatives give "0", 5 gives "1~5", 10 gives "5~10" and
    // 11 gives ">10".
    if (count >= 11)
        return ">10";
    if (count >= 6)
        return "5~10";
    if (count >= 2)
        return "1~5";
    return "0";
}

QString markCount(int count) {
    if (count >= 21)
        return ">20";
    if (count >= 11)
        return "10~20";
    if (count >= 6)
        return "5~10";
    if (count >= 2)
        return "1~5";
    return "0";
}

}  // namespace ExportUsageBuckets

void sendExportUsageReport(const ExportUsageFacts& f, const ExportUsageEdits& e) {
    GoogleAnalytics& ga = GoogleAnalytics::shared();
    const QString exp = "Orvane Export";
    const QString edits = "Orvane Edits";
    // Seconds become minutes before bucketing: 5400 s gives 90, which lands in "60-120min".
    const double minutes = f.destDuration / 60.0;
    ga.collectEventHit("Module Export", "ExportOrvaneTool", QString(), 0);
    // The count family shares the action "Export Fail"; the label tells start from the others.
    ga.collectEventHit(exp, "Export Fail", "ExportStartCount", 0);
    ga.collectEventHit(exp, "Export_FileName", f.destFileName, 0);
    ga.collectEventHit(exp, "Export_FilePath", f.destFilePath, 0);
    // The megabyte count is sent as an integer label, so 1234 becomes "1234 M".
    ga.collectEventHit(exp, "Export_FileSize", QString("%1 M").arg(qint64(f.destFilesize)), 0);
    ga.collectEventHit(exp, "Export_FileSizeRange", ExportUsageBuckets::size(f.destFilesize), 0);
    ga.collectEventHit(exp, "Export_FileFormat", f.destFormat, 0);
    ga.collectEventHit(exp, "Export_FileDuration", QString::asprintf("%.2f min", minutes), 0);
    ga.collectEventHit(exp, "Export_FileDurationRange", ExportUsageBuckets::duration(minutes), 0);
    ga.collectEventHit(exp, "Export_VideoResolution", f.destResilution, 0);
    ga.collectEventHit(exp, "Export_VideoFramerate", f.destFramerate, 0);
    ga.collectEventHit(exp, "FreezeFrameCount", ExportUsageBuckets::freezeCount(f.destFreezeCount),
                       0);
    ga.collectEventHit(exp, "SpeedRangeCount", ExportUsageBuckets::markCount(f.speedMarkCount), 0);
    if (e.lensCorrectionOn.value_or(false)) {
        // A null title becomes an empty non-null string, so the Model event carries an empty label
        // when no profile is selected.
        const QString model = e.cameraProfileTitle.isNull() ? QString("") : e.cameraProfileTitle;
        ga.collectEventHit(exp, "Model", model, 0);
        ga.collectEventHit(edits, "LensCorrection", QString(), 0);
    }
    if (e.stabilizationOn.value_or(false))
        ga.collectEventHit(edits, "Stabilization", QString(), 0);
    if (e.denoiseOn.value_or(false))
        ga.collectEventHit(edits, "AudioDenoise", QString(), 0);
    if (e.adjustedSpeed.value_or(false))
        ga.collectEventHit(edits, "SpeedChange", QString(), 0);
    // Only the on state counts; off (0), mixed (-1) and an absent panel send nothing.
    if (e.replayCheckState.value_or(0) == 1)
        ga.collectEventHit(edits, "Replay&Reverse", QString(), 0);
    // This event is driven by the facts rather than a panel, so it is sent whenever the export has
    // at least one freeze frame.
    if (f.destFreezeCount > 0)
        ga.collectEventHit(edits, "FreezeFrame", QString(), 0);
    if (e.adjustedColorTuning.value_or(false))
        ga.collectEventHit(edits, "ColorTuning", QString(), 0);
    // The event needs both a reported index and an index other than 0, the "None" entry.
    if (e.lutSelectedIndex && *e.lutSelectedIndex != 0)
        ga.collectEventHit(edits, "3DLUT", QString(), 0);
}
