#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "Kest/Runtime/IKestMediaEncoder.h"
#include "Modal/NRBaseConverter.h"

class SerialQueue;

// Encode-parameter keys (each key's text is its own name). A missing key takes the source
// clip's value.
//   OVEncodeParamResolutionKey  QSizeF: output picture size
//   OVEncodeParamFrameRateKey   number: output frames per second
inline constexpr const char* OVEncodeParamResolutionKey = "OVEncodeParamResolutionKey";
inline constexpr const char* OVEncodeParamFrameRateKey = "OVEncodeParamFrameRateKey";

// Keys of sourceCodecInfo():
//   SourceCodecBitrateKey   int: the clip's video bits per second, 0 when the engine has none
//   SourceCodecDurationKey  double: the clip's rendered duration in seconds
inline constexpr const char* SourceCodecBitrateKey = "SourceCodecBitrateKey";
inline constexpr const char* SourceCodecDurationKey = "SourceCodecDurationKey";

// The four-character codes of an output file (first character in the lowest byte).
struct OVFourccInfo {
    uint32_t fileFourcc = 0;  // container
    uint32_t videoFourcc = 0;
    uint32_t audioFourcc = 0;
    bool operator==(const OVFourccInfo&) const = default;
};

// The converter: imports files into clips one after another on its own serial queue, and
// exports clip 0 of the latest import through the engine's media encoder.
//
// Import: addFiles places one job on the import queue; the job reports progress per file to
// the import delegate (on the queue), opens each path into an NRTimelineObject, collects the
// refused paths, stops before the next file when cancelled, and sends one end report on the
// main thread with copies of both lists.
//
// Export: start configures the encoder from the output path's extension, the encode parameters
// and the clip, locks the clip's render size and starts; the engine's progress and end move to
// the main thread. converterFinished reaches the export delegate only for a complete file; an
// engine failure, an encoder that cannot be made, a refused start or a start without a clip
// sends converterFailed.
// The render size is unlocked and the encoder released at the end and by stop.
//
// Threads: every public method on the main thread.
class OVTimelineConverter : public NRBaseConverter {
  public:
    OVTimelineConverter();
    ~OVTimelineConverter() override;

    // ---- Import ----
    void addFiles(const QStringList& files, const QStringList& filterFileTypes) override;
    // Empties the clip list (the failed list stays). Not while an import runs.
    void clearObject();
    // Any thread: whether the converter is being destroyed (its import stops before the next
    // file and sends no end report).
    bool isClosing() const { return closing_.load(); }
    // The clips of the latest import (element 0 is the one export encodes) and its refused
    // paths. Read after the import's end report.
    std::vector<std::shared_ptr<NRTimelineObject>> importedObjects() const { return filesInfo(); }
    QStringList importFailedFiles() const { return failedFiles(); }

    // ---- Export ----
    void start() override;
    void pause() override;
    void resume() override;
    void stop() override;
    void setOutput(const QString& path) override;
    void setEncodeParams(const QVariantMap& params) override;
    // Bit rate and rendered duration of clip 0; nothing without a clip or an encoder.
    std::optional<QVariantMap> sourceCodecInfo();

    void createMediaEncode();
    void recreateMediaEncode();
    void releaseMediaEncode();
    // The encoder, made first when there is none; null only when none can be made.
    IKestMediaEncoder* mediaEncodePointer();

    // The codes for the output path's extension ("mp4" without a path) at `size`.
    OVFourccInfo fouccInfoWithSize(const QSizeF& size) const;
    // Configures the encoder for clip 0, the output and the parameters, and locks the clip's
    // render size. Nothing without an encoder or a clip.
    void initEncoderParams();

    // The video bit rate the encoder is given: the source's for an H.264 source with a known
    // rate, else by the output's pixel count.
    static int32_t videoBitrateFor(int32_t width, int32_t height, int32_t sourceBitrate,
                                   uint32_t sourceVideoFourcc);
    // The frame rate rounded to six decimals as the encoder takes it.
    static float roundedFrameRate(double fps);

    // Offered helpers, not used by the export.
    static double getAbsolutevalue(double value);
    // Each value replaced by the nearest supported one (channels {1, 2}, sample rate
    // {44100, 48000}, bit rate {96000, 128000, 192000}); the first of equally near wins.
    static void sortAudioEncodeParamsWithSystemEncoder(int32_t* channels, int32_t* sampleRate,
                                                       int32_t* bitrate);

    // Main-thread halves of the engine callback.
    void converterProgressChanged(int percent);
    void converterFinished();
    void converterFailed();

  private:
    struct EncoderSession;
    static int32_t mediaEncoderCallback(KestEncoderCallbackType type,
                                        const KestEncoderCallbackData* data, void* context);
    void runImport(const QStringList& files);
    void endExport(bool completed);
    // converterFailed on the main queue, for a start that cannot begin.
    void reportFailedStart();
    void unlockRenderSize();

    QString strOutputFile_;
    // The clip whose render size the running export locked (clip 0 when it started).
    std::shared_ptr<NRTimelineObject> exportClip_;
    QVariantMap dicEncodeParams_;
    // One per encoder: the callback's context. Reports queued for an encoder that has since been
    // released find their session gone and are dropped.
    std::shared_ptr<EncoderSession> session_;
    // The converter itself, for main-thread work queued by the converter (a refused start).
    std::shared_ptr<EncoderSession> lifetime_;
    std::atomic<bool> closing_{false};
    std::unique_ptr<SerialQueue> importQueue_;
};

// The code's four characters, lowest byte first.
QString FourCCToString(uint32_t fourcc);
