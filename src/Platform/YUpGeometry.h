#pragma once

#include <QPointF>
#include <QRectF>

// Our geometry is computed y-up (origin bottom-left); Qt paints y-down (origin top-left). Custom
// views compute their rectangles y-up and convert them here, once, at paint time. The same
// mapping turns a y-up source rectangle of an image into the image's own pixel rectangle when
// `height` is the image's height.
namespace YUpGeometry {

// A y-up rectangle inside a space `height` tall, as Qt's y-down rectangle (and back: the mapping
// is its own inverse).
inline QRectF toQt(const QRectF& r, qreal height) {
    return QRectF(r.x(), height - r.y() - r.height(), r.width(), r.height());
}
inline QRectF fromQt(const QRectF& r, qreal height) {
    return toQt(r, height);
}

inline QPointF toQt(const QPointF& p, qreal height) {
    return QPointF(p.x(), height - p.y());
}
inline QPointF fromQt(const QPointF& p, qreal height) {
    return toQt(p, height);
}

// Whether a rectangle covers any area. Qt draws an image into an empty target at the image's
// natural size, so every draw with an empty source or destination must be skipped.
inline bool isDrawable(const QRectF& r) {
    return r.width() > 0 && r.height() > 0;
}

// The common part of two rectangles; the zero rectangle when they do not overlap (touching
// edges do not overlap).
inline QRectF intersection(const QRectF& a, const QRectF& b) {
    const qreal left = qMax(a.left(), b.left());
    const qreal right = qMin(a.x() + a.width(), b.x() + b.width());
    const qreal bottom = qMax(a.y(), b.y());
    const qreal top = qMin(a.y() + a.height(), b.y() + b.height());
    if (right <= left || top <= bottom)
        return QRectF();
    return QRectF(left, bottom, right - left, top - bottom);
}

}  // namespace YUpGeometry
