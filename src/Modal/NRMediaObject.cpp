/*
 * Builds a media description from a file-information dictionary and answers values derived from
 * it: the path's extension, a size fitted to a box in the picture's proportions, and a thumbnail
 * fetched from the film-strip source by path. All fields are filled in the constructor.
 */
#include "Modal/NRMediaObject.h"

#include <QFileInfo>

#include "Modal/FilmStripThumbSource.h"
#include "Modal/NRMediaFileInfoKeys.h"

namespace {

// An absent key or an invalid QVariant gives no value, so a missing code stays apart from a code
// of 0; text that is not a number converts to 0.
std::optional<int64_t> numberOf(const QVariantMap& info, const char* key) {
    const auto it = info.constFind(QString::fromLatin1(key));
    if (it == info.cend() || !it->isValid())
        return std::nullopt;
    return it->toLongLong();
}

}  // namespace

std::shared_ptr<NRMediaObject> NRMediaObject::initWithFileInfo(
    const std::optional<QVariantMap>& fileInfo) {
    if (!fileInfo)
        return nullptr;
    return std::make_shared<NRMediaObject>(*fileInfo);
}

NRMediaObject::NRMediaObject(const QVariantMap& fileInfo)
    : filePath_(fileInfo.value(NROrignMediaFilePathKey).toString()),
      mediaLength_(fileInfo.value(NROrignMediaFileLengthKey).toDouble()),
      resolution_(fileInfo.value(NROrignMediaFileReslutionKey, QSizeF(0, 0)).toSizeF()),
      frameRate_(fileInfo.value(NROrignMediaFileFrameRateKey).toFloat()),
      videoFoucc_(numberOf(fileInfo, NROrignMediaFileVideoCodecKey)),
      audioFoucc_(numberOf(fileInfo, NROrignMediaFileAudioCodecKey)),
      videoBitrate_(numberOf(fileInfo, NROrignMediaFileVideoBiterateKey)) {}

QString NRMediaObject::fileExtension() const {
    return QFileInfo(filePath_).suffix();
}

QSizeF NRMediaObject::sortSizeKeepResoulutionScale(const QSizeF& size) const {
    const double w = resolution_.width(), h = resolution_.height();
    const double boxW = size.width(), boxH = size.height();
    if (w <= 0 || h <= 0 || boxW <= 0 || boxH <= 0)
        return size;
    // Cross-multiplying compares proportions without dividing: a 1920 x 1080 picture in a 400 x
    // 400 box gives 1920*400 > 1080*400, so the result is 400 x 225.
    if (w * boxH > h * boxW)  // wider than the box: full width
        return QSizeF(boxW, h * boxW / w);
    return QSizeF(w * boxH / h, boxH);
}

QImage NRMediaObject::thumbImageWithTime(int64_t timeMs, QSizeF* thumbSize,
                                         bool startThreadToGetThumb) const {
    return filmStripThumbImageOfFile(filePath_, timeMs, thumbSize, startThreadToGetThumb);
}
