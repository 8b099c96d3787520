#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

// The look of a section header: a disclosure triangle ("table_expand" while expanded,
// "table_shrink" otherwise) and an optional title. Drawn by the header button that owns it.
// Coordinates are the button's, which is flipped (y-down) like the platform's buttons.
// Main thread.
class PIPTriangleButtonCell {
  public:
    // The grey used for the title when no colour is set.
    static inline const QColor kDefaultTitleColor{103, 103, 103};

    PIPTriangleButtonCell();

    bool bExpanded = false;
    bool isNeedDrawTitle = true;
    QPointF btnOrigin{3, 2};
    QColor titleColor;  // invalid: kDefaultTitleColor
    QString title;

    // The triangle at btnOrigin, at its own size (nothing without the image).
    QRectF triangleRect() const;
    // The title's frame for a button frame: right by btnOrigin.x + 12, 18 narrower.
    QRectF titleFrame(const QRectF& frame) const;

    // Draws triangle and (when isNeedDrawTitle) title; answers the title's rectangle, or the
    // zero rectangle when no title is drawn.
    QRectF draw(QPainter& painter, const QRectF& frame, const QFont& font) const;

    static QImage expandImage();
    static QImage shrinkImage();
};
