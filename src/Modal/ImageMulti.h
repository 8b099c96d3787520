#pragma once

// Images from the engine's raw snapshot bitmaps. Pure functions; any thread.

#include <QImage>
#include <cstdint>

#include "Kest/Runtime/ISnapshotStream.h"

namespace ImageMulti {

// An image that owns a copy of the pixels described by `header` at `data`: 32 bits per pixel
// (bytes B, G, R, A, alpha not premultiplied), width x 4 bytes per row without gaps, rows
// bottom-up (the first row in memory is the picture's bottom row). Null when either pointer is
// null, or when the header describes anything else (another bit count, a size of 0 or less, or
// fewer bytes of image than the rows need), so that nothing is read beyond the data.
QImage imageWithHeader(const KestBitmapInfoHeader* header, const uint8_t* data);

// An image of the bitmap's size with the bitmap drawn over its whole area; owns its pixels.
QImage nsImageFromCGImageRef(const QImage& bitmap);

}  // namespace ImageMulti
