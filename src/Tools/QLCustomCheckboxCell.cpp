/*
 * Passes StateImageButton the on and off artwork names and the box primitive.
 */
#include "Tools/QLCustomCheckboxCell.h"

QLCustomCheckboxCell::QLCustomCheckboxCell(QWidget* parent)
    : StateImageButton(parent, "custom_chk_on", "custom_chk_off", QStyle::PE_IndicatorCheckBox) {}
