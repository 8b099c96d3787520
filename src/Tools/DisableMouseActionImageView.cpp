/*
 * Only passes the parent to MouseSwallowing<QLabel>, which supplies the mouse handling.
 */
#include "Tools/DisableMouseActionImageView.h"

DisableMouseActionImageView::DisableMouseActionImageView(QWidget* parent)
    : MouseSwallowing<QLabel>(parent) {}
