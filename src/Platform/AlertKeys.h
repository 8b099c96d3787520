#pragma once

// The keys every alert of the tool answers, whichever window shows it (the sheet host's standard
// alert, the tool's own alert window): Return and Enter press its default button, Escape its
// escape button, each only while that button is shown and enabled. The escape button is the
// alert's last button shown: the alternate answer where there is one, OK where OK is the only
// answer. A key taken by the widget that has the keyboard (a focused push button answers Return
// itself) never reaches the alert.
//
// Main thread.

#include <QList>
#include <functional>

class QAbstractButton;
class QWidget;

namespace AlertKeys {

// The alert's buttons in their order, the default one first; hidden ones may be included.
using Buttons = std::function<QList<QAbstractButton*>()>;

// Makes `alert` (a window) answer the keys. The buttons are asked for at each key, so an alert
// refilled with other buttons keeps the rule. The keys go with the window.
void install(QWidget* alert, Buttons buttons);

// The button Escape presses among `buttons` (default first): the last one shown; null when
// none is shown.
QAbstractButton* escapeButton(const QList<QAbstractButton*>& buttons);

}  // namespace AlertKeys
