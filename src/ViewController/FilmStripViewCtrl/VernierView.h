#pragma once

#include <QRectF>

#include "Tools/CustomStretchView.h"

// The playhead: a thin full-height view whose top vernerHeadHeight points are its head, drawn
// from "time_vernier.png" stretched along y (filled red by its base when the image is missing).
// Presses pass through to the ruler. Main thread.
class VernierView : public CustomStretchView {
    Q_OBJECT
  public:
    explicit VernierView(QWidget* parent = nullptr);

    // The head, in its own y-up coordinates.
    QRectF acceptRect() const;
};
