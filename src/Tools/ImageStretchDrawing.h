#pragma once

#include <QImage>
#include <QMarginsF>
#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <vector>

// Drawing a small image over a larger rectangle by stretching only its one-point centre column
// and/or row, caps and corners keeping their natural size.
//
// The geometry functions are pure and work in y-up coordinates, in points: source rectangles in
// the image's own space (origin bottom-left), destination rectangles in the view's. The drawing
// functions convert once with YUpGeometry and skip every piece whose source or destination is
// empty. Main thread for the drawing; the geometry anywhere.

struct StretchPiece {
    QRectF source;
    QRectF destination;
};

// Caps of a length: the low cap is trunc(len) - 1 halved, the high cap the rest after the
// one-point middle (11 gives 5 and 5, 10 gives 4 and 5).
double stretchLowCap(double length);
double stretchHighCap(double length);

// The pieces of the nine-part drawing in drawing order: one piece (the whole image into the
// bounds) when the image is at least as wide or as tall as the bounds, else nine, edges and
// centre clipped to the visible rectangle (a piece may come out empty).
std::vector<StretchPiece> ninePartPieces(const QSizeF& imageSize, const QRectF& visibleRect,
                                         const QRectF& bounds);

// The pieces of the three-part drawing along x (`horizontal`) or y, first cap, middle (clipped
// to the visible rectangle), last cap; one piece when the image already covers that axis.
std::vector<StretchPiece> threePartPieces(const QSizeF& imageSize, const QRectF& visibleRect,
                                          const QRectF& bounds, bool horizontal);

// The three pieces with which stretchableImageForThreePart draws a source of `sourceSize` into
// a new image of `targetSize`; empty for a zero target size.
std::vector<StretchPiece> threePartMakerPieces(const QSizeF& sourceSize, const QSizeF& targetSize,
                                               bool horizontal, double middleWidth);

// The nine source or destination rectangles of a rectangle and insets, in the order top-left,
// top, top-right, left, centre, right, bottom-left, bottom, bottom-right.
std::vector<QRectF> ninePartInsetRects(const QRectF& rect, const QMarginsF& insets);

// Draws part `source` (y-up, image space) of `image` into `destination` (y-up, in a view
// `viewHeight` tall): source-over at `opacity` unless `mode` says otherwise. Skipped when the
// image is null or either rectangle is empty.
void drawImagePiece(QPainter& painter, qreal viewHeight, const QImage& image, const QRectF& source,
                    const QRectF& destination, qreal opacity = 1.0,
                    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver);

// The image's size in points.
QSizeF imagePointSize(const QImage& image);

// The drawing functions: the painter paints a view `viewHeight` points tall; rectangles y-up.
void drawImage9PartInVisibleRect(QPainter& painter, qreal viewHeight, const QRectF& visibleRect,
                                 const QRectF& ofViewBounds, const QImage& withImage);
void drawImage3PartInVisibleRect(QPainter& painter, qreal viewHeight, const QRectF& visibleRect,
                                 const QRectF& ofViewBounds, const QImage& withImage,
                                 bool isHorizial);

// A new image of `withSize` made from a three-part image; nothing for a zero size or when the
// image cannot be made.
std::optional<QImage> stretchableImageForThreePart(const QImage& orgImage, const QSizeF& withSize,
                                                   bool isHorizial, double withMiddleWidth);

// A nine-part stretched copy of `image` at `size`, with insets (top, left, bottom, right) kept
// unscaled; `insets` as QMarginsF(left, top, right, bottom).
QImage stretchableImageWithSize(const QImage& image, const QSizeF& size, const QMarginsF& insets);
