// What the export settings and progress windows are built from alike: the dialog that Escape
// closes, the font, labels, button faces and the title from the bundle.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>

#include "Tools/QLBackgroundView.h"

class ImageButton;
class QLabel;
class QWidget;

namespace ExportWindowParts {

constexpr int kFontPixels = 12;
inline const QColor kBackground(245, 245, 245);
inline const QColor kTextColor(51, 51, 51);

// The window: Escape asks it to close, as its title-bar button does.
class DialogWindow : public QLBackgroundView {
  public:
    DialogWindow();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

QFont windowFont();
QLabel* makeLabel(QWidget* parent, const QRect& frame, Qt::Alignment alignment);
// Stretches the named images over the button for its normal and pressed faces.
void setButtonFaces(ImageButton* button, const char* normal, const char* down);
// The application's name from the bundle's information dictionary, when there is one.
void setTitleFromBundle(QWidget* window);

}  // namespace ExportWindowParts
