/*
 * Gives the playhead its head: the top vernerHeadHeight points, full width, in y-up coordinates.
 */
#include "ViewController/FilmStripViewCtrl/VernierView.h"

#include "ViewController/FilmStripViewCtrl/TimeScaleModel.h"

VernierView::VernierView(QWidget* parent) : CustomStretchView(parent) {}

QRectF VernierView::acceptRect() const {
    return QRectF(0, height() - vernerHeadHeight, width(), vernerHeadHeight);
}
