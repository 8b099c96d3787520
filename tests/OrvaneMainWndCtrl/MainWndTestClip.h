#pragma once

#include <QString>

#include "support/FrameCodedClip.h"

// The clip the main window's flow tests edit: 100 frames of 320 x 180 at 25 fps, each frame's
// number coded in its pixels. Empty when it could not be made.
inline QString mainWindowTestClip() {
    FrameCodedClip::Options options;
    options.width = 320;
    options.height = 180;
    options.frames = 100;
    options.rateNum = 25;
    options.rateDen = 1;
    return QString::fromStdString(FrameCodedClip::make(options));
}
