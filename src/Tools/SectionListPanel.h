// What the side panels built over a section list (TabSelectView) share: their fonts and text
// colours, the scroll area holding the list, the header style, and keeping a clicked header in
// place when its section opens or closes.
#pragma once

#include <QColor>
#include <QFont>
#include <vector>

class QEvent;
class QObject;
class QString;
class QScrollArea;
class QWidget;
class TabSelectButton;
class TabSelectView;

namespace SectionListPanel {

// The application font at `pixelSize`.
QFont systemFont(int pixelSize);
// `color` for the widget's texts in the active and inactive groups.
void setTextColor(QWidget* w, const QColor& color);
// Disabling a control that holds the keyboard hands the keyboard to the window.
void setEnabled(QWidget* w, bool enabled);

struct SectionList {
    QScrollArea* scrollArea = nullptr;
    TabSelectView* list = nullptr;
};
// Names the panel's `view` and sizes it `width` x `height`, then fills it with a frameless,
// vertically scrolling area holding a section list of that size; `filter` sees the resizes of
// the view and of the area's viewport.
SectionList makeSectionList(QWidget* view, const QString& name, QObject* filter, int width,
                            int height);

// On a resize of the panel's view or of the scroll area's viewport: the area fills the view and
// the section contents span the viewport's width.
void followResize(QObject* watched, const QEvent* event, QWidget* view, QScrollArea* scrollArea,
                  const std::vector<QWidget*>& contents);

// The headers' black 13-pixel titles.
void styleHeader(TabSelectButton* button);

// Reloads the list after a section opened (`expanded`) or closed. The list is y-up: moving the
// visible bottom by the content's height keeps the clicked header where it was on screen.
void reloadKeepingHeader(TabSelectView* list, const QWidget* content, bool expanded);

}  // namespace SectionListPanel
