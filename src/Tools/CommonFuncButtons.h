#pragma once

#include <QColor>

class ImageButton;

// Gives a button's title `color` and the 13-point system font; the text stays as it is.
// Main thread.
void setBtnTitleColor(ImageButton* button, const QColor& color);
