#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The usage events of one export, sent through GoogleAnalytics in a fixed order before the encoder
// starts. The main window gathers the facts from the export flow and the panels and calls
// sendExportUsageReport(); main thread only.

// What the edit panels report at the moment of the export. An absent panel leaves its fields
// unset, which skips the events that read them.
struct ExportUsageEdits {
    std::optional<bool> lensCorrectionOn;
    QString cameraProfileTitle;  // the selected profile's title; null when none is selected
    std::optional<bool> stabilizationOn;
    std::optional<bool> denoiseOn;
    std::optional<bool> adjustedSpeed;
    // The Replay check box: 1 on, 0 off, -1 mixed.
    std::optional<int> replayCheckState;
    std::optional<bool> adjustedColorTuning;
    std::optional<int> lutSelectedIndex;  // 0 is "None"
};

struct ExportUsageFacts {
    QString destFileName;
    QString destFilePath;
    int64_t destFilesize = 0;  // megabytes of 1,000,000 bytes
    QString destFormat;        // lower case
    double destDuration = 0;   // seconds
    QString destResilution;    // "%d*%d"
    QString destFramerate;     // "%.2f"
    int destFreezeCount = 0;
    int speedMarkCount = 0;
};

void sendExportUsageReport(const ExportUsageFacts& facts, const ExportUsageEdits& edits);

namespace ExportUsageBuckets {
QString size(int64_t megabytes);
QString duration(double minutes);
QString freezeCount(int count);
QString markCount(int count);
}  // namespace ExportUsageBuckets
