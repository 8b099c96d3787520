#pragma once

#include <QSizeF>

#include "ViewController/FilmStripViewCtrl/MarkInfo.h"

// The filmstrip view's geometry settings, shared by its paint plan and its interaction model.
// Positions are points in the view's y-up coordinates; a record pixel p lies at view x
// p + startPosOfZeroTime.
struct FilmStripLayout {
    QSizeF thumbSize{160, 90};  // one thumbnail tile
    double leftRightMarge = 0;  // first tile position and the tiling's right margin
    double startPosOfZeroTime = 0;
    double endPosMarginToRight = 0;  // nothing is drawn beyond bounds width minus this
    double topMargin = 0;
    double bottomMargin = 0;
    TrimMarkDrawType trimMarkDrawType = TrimMarkDrawType::OutSideDraw;
    double trimMarkDrawSideWidth = 10;  // handle width W
    bool fillTrimAlpha = false;         // dim the strip outside each speed mark
    double freezeMarkWidth = 13;        // width that hits and snaps onto freeze frames

    // The thumbnail row's bottom: centred between the two margins.
    double rowBottom(double boundsHeight) const {
        return (boundsHeight - topMargin - bottomMargin - thumbSize.height()) / 2 + bottomMargin;
    }
    double rowTop(double boundsHeight) const {
        return rowBottom(boundsHeight) + thumbSize.height();
    }
};
