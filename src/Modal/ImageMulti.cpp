#include "Modal/ImageMulti.h"

#include <cstring>

namespace ImageMulti {

namespace {
// Largest side accepted; keeps width x height x 4 far inside the integer range.
constexpr int32_t kMaxSide = 32768;
}  // namespace

QImage imageWithHeader(const KestBitmapInfoHeader* header, const uint8_t* data) {
    if (!header || !data)
        return {};
    const int32_t width = header->width;
    const int32_t height = header->height;
    if (header->bitCount != 32 || width <= 0 || height <= 0 || width > kMaxSide ||
        height > kMaxSide) {
        return {};
    }
    const size_t bytesPerRow = size_t(header->bitCount / 8) * size_t(width);
    if (size_t(header->sizeImage) < bytesPerRow * size_t(height))
        return {};
    // Little-endian 0xAARRGGBB words: in memory B, G, R, A.
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    for (int32_t y = 0; y < height; ++y) {
        std::memcpy(image.scanLine(y), data + size_t(height - 1 - y) * bytesPerRow, bytesPerRow);
    }
    return image;
}

QImage nsImageFromCGImageRef(const QImage& bitmap) {
    if (bitmap.isNull())
        return {};
    return bitmap.convertToFormat(QImage::Format_ARGB32).copy();
}

}  // namespace ImageMulti
