#include "Tools/SectionListPanel.h"

#include <QApplication>
#include <QEvent>
#include <QScrollArea>

#include "Tools/TabSelectButton.h"
#include "Tools/TabSelectView.h"

namespace SectionListPanel {

namespace {
constexpr int kTitleFontSize = 13;
}

QFont systemFont(int pixelSize) {
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    return font;
}

void setTextColor(QWidget* w, const QColor& color) {
    if (!w)
        return;
    QPalette p = w->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive})
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(group, role, color);
    w->setPalette(p);
}

void setEnabled(QWidget* w, bool enabled) {
    if (!w)
        return;
    // A control disabled while it holds the keyboard (a field being typed into) gives it back
    // to the window, where Qt would pass it on to the next control of the tab chain: the
    // window's keys, the frame steps among them, work again.
    if (!enabled) {
        QWidget* focus = w->window()->focusWidget();
        if (focus && (focus == w || w->isAncestorOf(focus)))
            focus->clearFocus();
    }
    w->setEnabled(enabled);
}

SectionList makeSectionList(QWidget* view, const QString& name, QObject* filter, int width,
                            int height) {
    view->setObjectName(name);
    view->resize(width, height);
    view->installEventFilter(filter);
    SectionList made;
    made.scrollArea = new QScrollArea(view);
    made.scrollArea->setFrameShape(QFrame::NoFrame);
    made.scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Like the controls in it, the area takes no focus from a click on them.
    made.scrollArea->setFocusPolicy(Qt::NoFocus);
    made.scrollArea->setGeometry(view->rect());
    made.scrollArea->viewport()->installEventFilter(filter);
    made.list = new TabSelectView;
    made.list->resize(width, height);
    made.scrollArea->setWidget(made.list);
    return made;
}

void followResize(QObject* watched, const QEvent* event, QWidget* view, QScrollArea* scrollArea,
                  const std::vector<QWidget*>& contents) {
    if (event->type() != QEvent::Resize || !scrollArea)
        return;
    if (view && watched == view)
        scrollArea->setGeometry(view->rect());
    if (watched == scrollArea->viewport()) {
        const int w = scrollArea->viewport()->width();
        for (QWidget* content : contents)
            if (content)
                content->resize(w, content->height());
    }
}

void styleHeader(TabSelectButton* button) {
    button->cell()->titleColor = Qt::black;
    button->setFont(systemFont(kTitleFontSize));
}

void reloadKeepingHeader(TabSelectView* list, const QWidget* content, bool expanded) {
    const double y0 = list->visibleRect().y();
    list->reloadData();
    if (content) {
        const double h = content->height();
        list->scrollPoint(QPointF(0, y0 + (expanded ? h : -h)));
    }
}

}  // namespace SectionListPanel
