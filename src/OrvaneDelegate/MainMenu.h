#pragma once

#include <QString>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;

// The main menu of the tool (what the platform's main interface file holds), built in code.
// Every item names the design's action selector in its "action" property, which validation and
// pruning read. Titles are the English keys of the localisation table. Main thread.
namespace MainMenu {

inline constexpr const char* kActionProperty = "action";

// The menu bar: the application menu (Quit), File (Open..., Export...), Window (Minimize) and
// Help (Online Help, Contact Customer Service).
void build(QMenuBar* bar);
// The selector an item carries; empty when none.
QString actionOf(const QAction* item);
// Adds an item carrying `selector` to `menu`.
QAction* addItem(QMenu* menu, const QString& title, const QString& selector);

// Replaces titles by `translate(title)` three levels deep: the bar's items, their menus' titles
// and items, and the titles and items of those items' submenus. Deeper items keep their titles.
void localize(QMenuBar* bar, const std::function<QString(const QString&)>& translate);

// Whether an item with `selector` is one the platform adds and the tool removes (tabs, window
// arrangement, dictation, character palette).
bool isPrunedSelector(const QString& selector);
// Removes the pruned items `menu` holds now (visiting a copy of its list).
void prune(QMenu* menu);

}  // namespace MainMenu
