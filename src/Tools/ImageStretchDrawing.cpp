/*
 * Stretches images over larger rectangles by cutting them into pieces, each pairing a source
 * rectangle in the image with a destination, both in y-up points. The nine-part and three-part
 * builders keep side caps at their size and stretch a single middle row or column of pixels; the
 * inset variant stretches the middles between given margins. The piece builders only compute
 * rectangles, and drawImagePiece does the drawing, flipping the source within the image's height
 * and the destination within the view's height. The stretchable* functions paint pieces into a new
 * transparent premultiplied ARGB image.
 */
#include "Tools/ImageStretchDrawing.h"

#include <cmath>

#include "Platform/YUpGeometry.h"

using YUpGeometry::intersection;

namespace {

// Integer division by 2 rounding toward zero, of a value already truncated.
double halved(double v) {
    // Both truncations make 7.9 act as 7, so it halves to 3.
    return std::trunc(std::trunc(v) / 2.0);
}

// The horizontal clipping of an edge strip: x and width limited to the visible rectangle.
QRectF clipX(const QRectF& d, const QRectF& v) {
    const double left = std::max(v.x(), d.x());
    const double right = std::min(d.x() + d.width(), v.x() + v.width());
    return QRectF(left, d.y(), right - left, d.height());
}

QRectF clipY(const QRectF& d, const QRectF& v) {
    const double bottom = std::max(v.y(), d.y());
    const double top = std::min(d.y() + d.height(), v.y() + v.height());
    return QRectF(d.x(), bottom, d.width(), top - bottom);
}

}  // namespace

// Example: a width of 15 gives a low cap of halved(14) = 7 and a high cap of 15 - 7 - 1 = 7,
// leaving the one-pixel column at x = 7; a width of 16 gives caps of 7 and 8.
double stretchLowCap(double length) {
    return halved(std::trunc(length) - 1);
}
double stretchHighCap(double length) {
    return length - stretchLowCap(length) - 1;
}

std::vector<StretchPiece> ninePartPieces(const QSizeF& imageSize, const QRectF& v,
                                         const QRectF& b) {
    const double W = imageSize.width(), H = imageSize.height();
    // An image at least as wide or as tall as the bounds is not split; it is drawn whole, scaled
    // into b.
    if (W >= b.width() || H >= b.height())
        return {{QRectF(0, 0, W, H), b}};
    const double cl = stretchLowCap(W), cr = stretchHighCap(W);
    const double cb = stretchLowCap(H), ct = stretchHighCap(H);
    // Example: a 15-wide image over bounds 100 wide gives caps of 7 and 7 and a middle of 86
    // points filled from one source column. Edge strips are clipped to the visible rectangle only
    // along their stretch direction, the centre by full intersection, and the corners not at all.
    const double mw = b.width() - cl - cr, mh = b.height() - cb - ct;
    const double bx = b.x(), by = b.y();
    return {
        {QRectF(0, 0, cl, cb), QRectF(bx, by, cl, cb)},
        {QRectF(cl, 0, 1, cb), clipX(QRectF(bx + cl, by, mw, cb), v)},
        {QRectF(cl + 1, 0, cr, cb), QRectF(bx + cl + mw, by, cr, cb)},
        {QRectF(0, cb, cl, 1), clipY(QRectF(bx, by + cb, cl, mh), v)},
        {QRectF(cl, cb, 1, 1), intersection(v, QRectF(bx + cl, by + cb, mw, mh))},
        {QRectF(cl + 1, cb, cr, 1), clipY(QRectF(bx + cl + mw, by + cb, cr, mh), v)},
        {QRectF(0, cb + 1, cl, ct), QRectF(bx, by + cb + mh, cl, ct)},
        {QRectF(cl, cb + 1, 1, ct), clipX(QRectF(bx + cl, by + cb + mh, mw, ct), v)},
        {QRectF(cl + 1, cb + 1, cr, ct), QRectF(bx + cl + mw, by + cb + mh, cr, ct)},
    };
}

std::vector<StretchPiece> threePartPieces(const QSizeF& imageSize, const QRectF& v, const QRectF& b,
                                          bool horizontal) {
    const double W = imageSize.width(), H = imageSize.height();
    const double bx = b.x(), by = b.y();
    if (horizontal) {
        if (W >= b.width())
            return {{QRectF(0, 0, W, H), b}};
        const double cl = stretchLowCap(W), cr = stretchHighCap(W);
        const double mw = b.width() - cl - cr;
        const QRectF middle(bx + cl, by, mw, H);
        // Only the x extent of the intersection is used; the middle keeps its own y and height.
        const QRectF i = intersection(v, middle);
        return {
            {QRectF(0, 0, cl, H), QRectF(bx, by, cl, H)},
            {QRectF(cl, 0, 1, H), QRectF(i.x(), middle.y(), i.width(), middle.height())},
            {QRectF(cl + 1, 0, cr, H), QRectF(bx + cl + mw, by, cr, H)},
        };
    }
    if (H >= b.height())
        return {{QRectF(0, 0, W, H), b}};
    const double cb = stretchLowCap(H), ct = stretchHighCap(H);
    const double mh = b.height() - cb - ct;
    const QRectF middle(bx, by + cb, W, mh);
    const QRectF i = intersection(v, middle);
    return {
        {QRectF(0, 0, W, cb), QRectF(bx, by, W, cb)},
        {QRectF(0, cb, W, 1), QRectF(middle.x(), i.y(), middle.width(), i.height())},
        {QRectF(0, cb + 1, W, ct), QRectF(bx, by + cb + mh, W, ct)},
    };
}

std::vector<StretchPiece> threePartMakerPieces(const QSizeF& source, const QSizeF& target,
                                               bool horizontal, double middleWidth) {
    // A target of zero size in both directions gives no pieces.
    if (target.width() == 0 && target.height() == 0)
        return {};
    const double m = std::trunc(middleWidth);
    const double w = source.width(), h = source.height();
    const double W = target.width(), H = target.height();
    if (horizontal) {
        // Example: a source 20 wide with a middle of 6 gives s = halved(14) = 7, so the source
        // splits at 7 and 13; a target 50 wide gets a left cap of 7, a middle at 7 that is 36 wide
        // and a right cap at 43 that is 7 wide.
        const double s = halved(std::trunc(w) - m);
        return {
            {QRectF(0, 0, s, h), QRectF(0, 0, s, H)},
            {QRectF(s, 0, m, h), QRectF(s, 0, W - 2 * s, H)},
            {QRectF(s + m, 0, std::trunc(w) - (s + m), h),
             QRectF(W - s, 0, std::trunc(W) - (W - s), H)},
        };
    }
    const double s = halved(std::trunc(h) - m);
    return {
        {QRectF(0, 0, w, s), QRectF(0, 0, W, s)},
        {QRectF(0, s, w, m), QRectF(0, s, W, H - 2 * s)},
        {QRectF(0, s + m, w, std::trunc(h) - (s + m)),
         QRectF(0, H - s, W, std::trunc(H) - (H - s))},
    };
}

// Because rectangles are y-up, the top row sits at y + h - t. The order runs along the top row,
// then the middle row, then the bottom row, each left to right, so source and target lists match
// index by index.
std::vector<QRectF> ninePartInsetRects(const QRectF& r, const QMarginsF& in) {
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    const double t = in.top(), l = in.left(), b = in.bottom(), rt = in.right();
    return {
        QRectF(x, y + h - t, l, t),
        QRectF(x + l, y + h - t, w - l - rt, t),
        QRectF(x + w - rt, y + h - t, rt, t),
        QRectF(x, y + b, l, h - t - b),
        QRectF(x + l, y + b, w - l - rt, h - t - b),
        QRectF(x + w - rt, y + b, rt, h - t - b),
        QRectF(x, y, l, b),
        QRectF(x + l, y, w - l - rt, b),
        QRectF(x + w - rt, y, rt, b),
    };
}

QSizeF imagePointSize(const QImage& image) {
    // A null image answers an empty size; otherwise the size is in device-independent points.
    return image.isNull() ? QSizeF() : image.deviceIndependentSize();
}

void drawImagePiece(QPainter& painter, qreal viewHeight, const QImage& image, const QRectF& source,
                    const QRectF& destination, qreal opacity, QPainter::CompositionMode mode) {
    // Nothing is drawn for a null image or a rectangle that YUpGeometry::isDrawable rejects.
    if (image.isNull() || !YUpGeometry::isDrawable(source) || !YUpGeometry::isDrawable(destination))
        return;
    const qreal ratio = image.devicePixelRatio();
    const QRectF src = YUpGeometry::toQt(source, imagePointSize(image).height());
    // Example: at ratio 2, source (7, 0, 1, 10) in a 10-point-high image flips to (7, 0, 1, 10)
    // and becomes pixels (14, 0, 2, 20).
    const QRectF pixels(src.x() * ratio, src.y() * ratio, src.width() * ratio,
                        src.height() * ratio);
    painter.save();
    // The opacity multiplies whatever opacity the painter already has.
    painter.setOpacity(painter.opacity() * opacity);
    painter.setCompositionMode(mode);
    painter.drawImage(YUpGeometry::toQt(destination, viewHeight), image, pixels);
    painter.restore();
}

namespace {

void drawPieces(QPainter& painter, qreal viewHeight, const QImage& image,
                const std::vector<StretchPiece>& pieces) {
    for (const StretchPiece& p : pieces)
        drawImagePiece(painter, viewHeight, image, p.source, p.destination);
}

}  // namespace

void drawImage9PartInVisibleRect(QPainter& painter, qreal viewHeight, const QRectF& visibleRect,
                                 const QRectF& ofViewBounds, const QImage& withImage) {
    if (withImage.isNull())
        return;
    drawPieces(painter, viewHeight, withImage,
               ninePartPieces(imagePointSize(withImage), visibleRect, ofViewBounds));
}

void drawImage3PartInVisibleRect(QPainter& painter, qreal viewHeight, const QRectF& visibleRect,
                                 const QRectF& ofViewBounds, const QImage& withImage,
                                 bool isHorizial) {
    if (withImage.isNull())
        return;
    drawPieces(painter, viewHeight, withImage,
               threePartPieces(imagePointSize(withImage), visibleRect, ofViewBounds, isHorizial));
}

std::optional<QImage> stretchableImageForThreePart(const QImage& orgImage, const QSizeF& withSize,
                                                   bool isHorizial, double withMiddleWidth) {
    if (withSize.width() == 0 && withSize.height() == 0)
        return std::nullopt;
    // A fractional size rounds up to whole pixels, so 14.2 by 9.5 makes a 15 by 10 image.
    const int pw = static_cast<int>(std::ceil(withSize.width()));
    const int ph = static_cast<int>(std::ceil(withSize.height()));
    if (pw <= 0 || ph <= 0)
        return std::nullopt;
    QImage result(pw, ph, QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return std::nullopt;
    result.fill(Qt::transparent);
    QPainter painter(&result);
    // The result's own pixel height serves as the view height for flipping the destinations.
    for (const StretchPiece& p :
         threePartMakerPieces(imagePointSize(orgImage), withSize, isHorizial, withMiddleWidth))
        drawImagePiece(painter, ph, orgImage, p.source, p.destination);
    return result;
}

QImage stretchableImageWithSize(const QImage& image, const QSizeF& size, const QMarginsF& insets) {
    const int pw = static_cast<int>(std::ceil(size.width()));
    const int ph = static_cast<int>(std::ceil(size.height()));
    // A zero or negative size in either direction answers a null image.
    if (pw <= 0 || ph <= 0)
        return {};
    QImage result(pw, ph, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    // The same insets are applied to source and target, so the corners keep their size and only
    // the edges and centre stretch.
    const auto sources = ninePartInsetRects(QRectF(QPointF(0, 0), imagePointSize(image)), insets);
    const auto targets = ninePartInsetRects(QRectF(QPointF(0, 0), size), insets);
    for (size_t i = 0; i < sources.size(); ++i)
        drawImagePiece(painter, ph, image, sources[i], targets[i]);
    return result;
}
