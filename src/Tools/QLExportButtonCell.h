#pragma once

#include "Tools/ImageButton.h"

// A button whose title turns white while it is disabled, so that a disabled button keeps a light
// title on its dark face. Main thread.
class QLExportButtonCell : public ImageButton {
    Q_OBJECT
  public:
    explicit QLExportButtonCell(QWidget* parent = nullptr);

  protected:
    QColor titleColorForDrawing() const override;
};
