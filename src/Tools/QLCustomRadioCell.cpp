/*
 * Builds the image radio on StateImageButton and makes sibling radios mutually exclusive.
 */
#include "Tools/QLCustomRadioCell.h"

QLCustomRadioCell::QLCustomRadioCell(QWidget* parent)
    : StateImageButton(parent, "custom_radio_on", "custom_radio_off",
                       QStyle::PE_IndicatorRadioButton) {
    setAutoExclusive(true);
}
