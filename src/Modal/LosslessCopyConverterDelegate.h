#pragma once

#include <QString>

// The converter's export reports (OVTimelineConverter::start). Every method is optional: the
// default bodies do nothing. Only the last three are sent, always on the main thread; after
// converterFinished or converterFailed nothing more is sent for that export. The converter
// holds its delegate weakly.
class LosslessCopyConverterDelegate {
  public:
    virtual ~LosslessCopyConverterDelegate() = default;

    // Declared for the protocol; never sent.
    virtual void converterClipFileBegin(const QString& file, int clipIndex) {
        (void)file, (void)clipIndex;
    }
    virtual void converterClipFileEnd(const QString& file, int clipIndex) {
        (void)file, (void)clipIndex;
    }
    virtual void converterOutputFileBegin(const QString& file, int fileIndex) {
        (void)file, (void)fileIndex;
    }
    virtual void converterOutputFileEnd(const QString& file, int fileIndex) {
        (void)file, (void)fileIndex;
    }

    // Whole percent, 0 .. 100.
    virtual void converterProgressChanged(int percent) { (void)percent; }
    // The output file is complete and playable.
    virtual void converterFinished() {}
    // The export ended without a usable file (the engine failed, or the encoder could not be
    // made or started); no file is left at the output path.
    virtual void converterFailed() {}
};
