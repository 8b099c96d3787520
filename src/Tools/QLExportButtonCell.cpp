/*
 * Draws the title white when disabled, else in the button's shown title colour.
 */
#include "Tools/QLExportButtonCell.h"

QLExportButtonCell::QLExportButtonCell(QWidget* parent) : ImageButton(parent) {}

QColor QLExportButtonCell::titleColorForDrawing() const {
    return isEnabled() ? shownTitleColor() : QColor(Qt::white);
}
