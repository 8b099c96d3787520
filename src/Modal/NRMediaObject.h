#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <memory>
#include <optional>

// One source media file as the tool describes it: path, length, picture size, frame rate, codec
// tags and video bit rate, taken from a file-information dictionary (NRMediaFileInfoKeys.h).
// A plain media object opens nothing in the engine. It is the base of the open clip
// (NRTimelineObject), which fills the same fields from the engine and overrides the length and
// frame-rate operations.
//
// Threads: made on any thread; used on the main thread.
class NRMediaObject {
  public:
    // A new object from `fileInfo`; null for no dictionary. A missing key leaves its field 0, a
    // 0 x 0 size or no value.
    static std::shared_ptr<NRMediaObject> initWithFileInfo(
        const std::optional<QVariantMap>& fileInfo);

    NRMediaObject() = default;
    explicit NRMediaObject(const QVariantMap& fileInfo);
    virtual ~NRMediaObject() = default;
    NRMediaObject(const NRMediaObject&) = delete;
    NRMediaObject& operator=(const NRMediaObject&) = delete;

    const QString& filePath() const { return filePath_; }
    // The path's extension without the dot ("" when it has none).
    QString fileExtension() const;

    // Length as given by the file information; the open clip answers rendered frames.
    virtual double length() const { return mediaLength_; }
    virtual double orignSourceLength() const { return mediaLength_; }
    // Picture size; for the open clip the engine's source size.
    QSizeF resolution() const { return resolution_; }
    // Frames per second; the open clip answers the engine's render and source rates.
    virtual float frameRate() const { return frameRate_; }
    virtual float originFrameRate() const { return frameRate_; }

    // Four-character codes (first character in the lowest byte) and bits per second; no value
    // when none was given.
    std::optional<int64_t> videoFoucc() const { return videoFoucc_; }
    std::optional<int64_t> audioFoucc() const { return audioFoucc_; }
    std::optional<int64_t> videoBitrate() const { return videoBitrate_; }

    // The largest size of the picture's proportions that fits inside `size`, unrounded; `size`
    // itself when either size has a side of 0 or less.
    QSizeF sortSizeKeepResoulutionScale(const QSizeF& size) const;

    // The thumbnail of this file at `timeMs` milliseconds: null while it is not extracted yet,
    // in which case `startThreadToGetThumb` asks for background extraction. *thumbSize gives
    // the wanted size and receives the fitted one. Main thread.
    QImage thumbImageWithTime(int64_t timeMs, QSizeF* thumbSize, bool startThreadToGetThumb) const;

  protected:
    QString filePath_;
    double mediaLength_ = 0;
    QSizeF resolution_{0, 0};
    float frameRate_ = 0;
    std::optional<int64_t> videoFoucc_;
    std::optional<int64_t> audioFoucc_;
    std::optional<int64_t> videoBitrate_;
};
