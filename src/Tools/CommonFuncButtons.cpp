/*
 * Styles an ImageButton's title with the given colour and the application font set to 13 pixels. A
 * null button is ignored.
 */
#include "Tools/CommonFuncButtons.h"

#include <QApplication>

#include "Tools/ImageButton.h"

namespace {
constexpr int kTitleFontSize = 13;
}

void setBtnTitleColor(ImageButton* button, const QColor& color) {
    if (!button)
        return;
    QFont font = QApplication::font();
    font.setPixelSize(kTitleFontSize);
    button->setTitleColor(color);
    button->setTitleFont(font);
}
