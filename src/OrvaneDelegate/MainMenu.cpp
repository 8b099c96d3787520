/*
 * Builds the main menu from QActions, each tagged with a selector text in a dynamic property.
 * build makes the four menus and their items through addItem, and localize rewrites their texts in
 * place. actionOf reads the tag back for pruning and for the delegate's dispatch. prune drops the
 * items whose selector is on a fixed list; items without a tag read as empty and stay.
 */
#include "OrvaneDelegate/MainMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace MainMenu {

QString actionOf(const QAction* item) {
    // A null item or a missing property both come back as an empty string, which matches no
    // selector.
    return item ? item->property(kActionProperty).toString() : QString();
}

QAction* addItem(QMenu* menu, const QString& title, const QString& selector) {
    // The menu owns the new action. The returned pointer lets callers chain a shortcut onto it.
    QAction* item = menu->addAction(title);
    item->setProperty(kActionProperty, selector);
    return item;
}

void build(QMenuBar* bar) {
    QMenu* app = bar->addMenu(QStringLiteral("Vantrel Orvane Tool"));
    addItem(app, QStringLiteral("Quit Vantrel Orvane Tool"), QStringLiteral("terminate:"))
        ->setShortcut(QKeySequence::Quit);
    QMenu* file = bar->addMenu(QStringLiteral("File"));
    addItem(file, QStringLiteral("Open..."), QStringLiteral("openLocalFileWithSender:"))
        ->setShortcut(QKeySequence::Open);
    addItem(file, QStringLiteral("Export..."), QStringLiteral("exportFileWithSender:"))
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    QMenu* window = bar->addMenu(QStringLiteral("Window"));
    addItem(window, QStringLiteral("Minimize"), QStringLiteral("performMiniaturize:"))
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+M")));
    QMenu* help = bar->addMenu(QStringLiteral("Help"));
    addItem(help, QStringLiteral("Online Help"), QStringLiteral("onlineHelpWithSender:"));
    addItem(help, QStringLiteral("Contact Customer Service"),
            QStringLiteral("contactServiceWithSender:"));
}

// Only the bar's items, their menus and one level of submenus are visited.
void localize(QMenuBar* bar, const std::function<QString(const QString&)>& translate) {
    if (!bar)
        return;
    // A menu's title and the item that opens it are one text in Qt: each is translated from the
    // text it had before, never twice.
    for (QAction* item : bar->actions()) {
        // The title is read before setText. The item's text and its menu's title are one text, so
        // reading it afterwards would translate the translation.
        QMenu* menu = item->menu();
        const QString menuTitle = menu ? menu->title() : QString();
        item->setText(translate(item->text()));
        if (!menu)
            continue;
        menu->setTitle(translate(menuTitle));
        for (QAction* second : menu->actions()) {
            QMenu* sub = second->menu();
            const QString subTitle = sub ? sub->title() : QString();
            second->setText(translate(second->text()));
            if (!sub)
                continue;
            sub->setTitle(translate(subTitle));
            for (QAction* third : sub->actions())
                third->setText(translate(third->text()));
        }
    }
}

bool isPrunedSelector(const QString& selector) {
    // This is built once, on first call. Comparison is exact and case-sensitive.
    static const QStringList pruned{
        "selectNextTab:",   "selectPreviousTab:",       "moveTabToNewWindow:",
        "arrangeInFront:",  "alternateArrangeInFront:", "toggleTabBar:",
        "mergeAllWindows:", "startDictation:",          "orderFrontCharacterPalette:"};
    return pruned.contains(selector);
}

void prune(QMenu* menu) {
    if (!menu)
        return;
    // The list is copied first, so removing actions does not disturb the loop. Removed actions
    // stay owned by the menu.
    const QList<QAction*> items = menu->actions();
    for (QAction* item : items)
        if (isPrunedSelector(actionOf(item)))
            menu->removeAction(item);
}

}  // namespace MainMenu
