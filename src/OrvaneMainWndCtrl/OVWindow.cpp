/*
 * Constructs the main window with an optional parent.
 */
#include "OrvaneMainWndCtrl/OVWindow.h"

OVWindow::OVWindow(QWidget* parent) : QMainWindow(parent) {}
