/*
 * Lays out a vertical list of sections, each a header button and an optional content widget
 * supplied by a data source, in y-up geometry that is mapped to widget coordinates when widgets
 * are placed. reloadData drives rebuild, which clears the old headers, sizes the list with
 * totalHeightFor, creates one header per section with a check box or a title, and hands placement
 * to drawAllItems and layoutSections. Contents belong to the data source: the list adopts the
 * shown ones and hands them back in its destructor. Parent resizes trigger a rebuild, and clicks,
 * check-box changes and hover go to the delegate.
 */
#include "Tools/TabSelectView.h"

#include <QAbstractScrollArea>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <exception>

#include "Platform/YUpGeometry.h"
#include "Tools/MaskView.h"
#include "Tools/PIPTriangleButtonCell.h"
#include "Tools/TabCheckButtom.h"
#include "Tools/TabSelectButton.h"

namespace {

const QString kEmptyTitle = QStringLiteral("Nothing configurable");
const QString kEmptyDetail = QStringLiteral(
    "There is no parameter for this object, select a text box in the Previewer to continue.");
const QColor kEmptyTitleColor(103, 103, 103);
const QColor kEmptyDetailColor(144, 144, 144);

}  // namespace

QSizeF TabSelectView::AttributedTitle::size() const {
    return QFontMetricsF(font).size(0, string);
}

// Mouse tracking lets mouseMoveEvent see moves with no button held. With no parent yet,
// observeParent(true) only sets the flag; event() installs the filter when a ParentChange arrives.
TabSelectView::TabSelectView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    observeParent(true);
}

TabSelectView::~TabSelectView() {
    observeParent(false);
    // The contents are the data source's: hand back those still parented here.
    for (const QPointer<QWidget>& content : contentViews_) {
        // Qt deletes a widget's children with it, so each content still parented here is hidden
        // and unparented to survive. The QPointer skips contents already deleted, and contents now
        // under another parent are left alone.
        if (content && content->parentWidget() == this) {
            content->hide();
            content->setParent(nullptr);
        }
    }
}

void TabSelectView::setBackgroundColor(std::optional<QColor> color) {
    backgroundColor_ = color;
    update();
}

void TabSelectView::setIsEnable(bool enable) {
    isEnable_ = enable;
    // Without isUseMask_, only the flag is stored. rebuild calls this again with the stored flag,
    // so after each reload the mask reappears over the new headers and at the list's new size.
    if (!isUseMask_)
        return;
    // Any old mask is removed first, so at most one exists at a time; deleteLater frees it once
    // control returns to the event loop.
    if (maskView_) {
        maskView_->hide();
        maskView_->deleteLater();
        maskView_ = nullptr;
    }
    if (!enable) {
        // The list's own bounds (its frame rectangle would be offset by the list's origin).
        maskView_ = new MaskView(this);
        maskView_->setGeometry(rect());
        // The mask is raised over headers and contents so it takes their clicks, and watchForHover
        // keeps hover reporting working through it.
        watchForHover(maskView_);
        maskView_->raise();
        maskView_->show();
    }
}

// A linear search by pointer. It returns -1 when `object` is not a listed header, for example when
// a check box's parent has left buttonArray_.
qsizetype TabSelectView::tabButtonIndexOfObject(const QObject* object) const {
    for (qsizetype i = 0; i < buttonArray_.size(); ++i)
        if (buttonArray_[i] == object)
            return i;
    return -1;
}

int64_t TabSelectView::indexOfButton(const QObject* button) const {
    return static_cast<int64_t>(tabButtonIndexOfObject(button));
}

// Builds a centred, regular-weight Helvetica title with fontSize rounded to whole pixels and at
// least 1: 12.6 gives 13, and 0.3 gives 1.
TabSelectView::AttributedTitle TabSelectView::getTitleAttributedString(const QString& string,
                                                                       double fontSize,
                                                                       const QColor& fontColor) {
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(qMax(1, qRound(fontSize)));
    font.setWeight(QFont::Normal);
    font.setBold(false);
    return {string, font, fontColor, Qt::AlignHCenter};
}

float TabSelectView::totalHeightFor(const std::vector<SectionGeometry>& sections,
                                    double scrollHeight) {
    // Each section adds one header height, plus its content height only while expanded. For
    // example, a 100-high expanded section and a 50-high collapsed one give 100 + 2 *
    // kHeaderHeight. The result is at least scrollHeight, so a short list still fills the viewport
    // with its sections at the top.
    float total = 0;
    for (const SectionGeometry& s : sections) {
        if (s.expanded)
            total += s.contentHeight;
        total += kHeaderHeight;
    }
    return std::max(total, static_cast<float>(scrollHeight));
}

std::vector<TabSelectView::SectionLayout> TabSelectView::layoutSections(
    float listHeight, double width, const std::vector<SectionGeometry>& sections) {
    std::vector<SectionLayout> out;
    // Walks down from the list's top (y = listHeight in y-up terms): each header takes the next
    // kHeaderHeight, and an expanded content sits just below its header. A collapsed content gets
    // a rectangle at the header's own y, with contentShown false. Content widths are 0 because
    // only y is used. For example, with listHeight 300 and an expanded first section of 100, the
    // header is at 300 - kHeaderHeight and the content at 200 - kHeaderHeight.
    float y = listHeight;
    for (const SectionGeometry& s : sections) {
        SectionLayout l;
        y -= kHeaderHeight;
        l.header = QRectF(0, y, width, kHeaderHeight);
        if (!s.expanded) {
            l.content = QRectF(0, y, 0, s.contentHeight);
        } else {
            y -= s.contentHeight;
            l.content = QRectF(0, y, 0, s.contentHeight);
            l.contentShown = true;
        }
        out.push_back(l);
    }
    return out;
}

std::pair<QRectF, QRectF> TabSelectView::emptyStateRects(const QSizeF& b, const QSizeF& t) {
    const double W = b.width(), H = b.height();
    // In y-up terms, the title is centred horizontally with its centre at three quarters of the
    // height. The detail box is 20 from the left, 200 wide and W - 40 high, with its top 15 below
    // the title. For example, W 240, H 400 and a 100 by 16 title give first (70, 292, 100, 16) and
    // second (20, 77, 200, 200).
    const QRectF first(W / 2 - t.width() / 2, 3 * H / 4 - t.height() / 2, t.width(), t.height());
    const double h2 = W - 40;
    const QRectF second(20, first.y() - 15 - h2, 200, h2);
    return {first, second};
}

// A data source that gives no answer counts the section as expanded. Both callers check
// dataSource_ before calling this.
bool TabSelectView::isExpanded(int64_t index) {
    return dataSource_->tabSelectViewIsExpandIndex(this, index).value_or(true);
}

QAbstractScrollArea* TabSelectView::enclosingScrollView() const {
    // Only the layout that QScrollArea::setWidget builds counts: the parent must be the viewport
    // of the QAbstractScrollArea above it. Otherwise the result is null, and scrolling and the
    // viewport-height minimum are skipped.
    QWidget* viewport = parentWidget();
    if (!viewport)
        return nullptr;
    auto* area = qobject_cast<QAbstractScrollArea*>(viewport->parentWidget());
    return area && area->viewport() == viewport ? area : nullptr;
}

void TabSelectView::removeAllSubviews() {
    const QObjectList children = this->children();
    // Walks a copy of the child list in reverse, so hiding and scheduling deletions does not
    // disturb the walk.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* widget = qobject_cast<QWidget*>(*it);
        if (!widget)
            continue;
        if (auto* header = qobject_cast<TabSelectButton*>(widget)) {
            header->hide();
            // Disconnecting first keeps a header that is only scheduled for deletion from calling
            // clickExpandListBtn again.
            header->disconnect(this);
            header->deleteLater();  // may be the sender of the click being handled
        } else if (widget == maskView_) {
            widget->hide();
            widget->deleteLater();
            maskView_ = nullptr;
        } else {
            widget->hide();  // a content view: taken out, never deleted
        }
    }
    // The header pointers are dropped now, although the widgets live until the event loop deletes
    // them.
    buttonArray_.clear();
}

void TabSelectView::reloadData() {
    // Asked again from inside a rebuild (a delegate restyling a header): run once more after it.
    if (rebuilding_) {
        rebuildRequested_ = true;
        return;
    }
    // A request made during a rebuild only sets rebuildRequested_, and this loop serves it with
    // one more pass once the current pass ends.
    rebuilding_ = true;
    do {
        rebuildRequested_ = false;
        rebuild();
    } while (rebuildRequested_);
    rebuilding_ = false;
}

void TabSelectView::rebuild() {
    // Parent resizes are ignored until the end of the rebuild, so a resize of the parent during it
    // does not start a nested reload.
    observeParent(false);
    try {
        removeAllSubviews();
        if (dataSource_) {
            const int64_t n = dataSource_->numberOfTabs(this);
            std::vector<SectionGeometry> sections;
            // Content heights are read before any layout; collapsed sections report theirs too.
            for (int64_t i = 0; i < n; ++i) {
                QWidget* content = dataSource_->tabSelectViewObjectAtIndex(this, i);
                sections.push_back({content ? double(content->height()) : 0.0, isExpanded(i)});
            }
            const QAbstractScrollArea* area = enclosingScrollView();
            // Outside a scroll area the minimum is 0, so the list is exactly as tall as its
            // sections, with a fractional total rounded up (120.5 becomes 121).
            totalHeight_ = totalHeightFor(sections, area ? area->viewport()->height() : 0);
            resize(width(), qCeil(totalHeight_));

            for (int64_t i = 0; i < n; ++i) {
                const bool checkBox = dataSource_->needCheckBox(this, i).value_or(false);
                auto* header = new TabSelectButton(this);
                // Headers start hidden at the top; drawAllItems moves each one into place and
                // decides its visibility.
                header->hide();
                header->setGeometry(0, 0, width(), int(kHeaderHeight));
                auto cell = std::make_unique<PIPTriangleButtonCell>();
                cell->isNeedDrawTitle = false;
                cell->titleColor = Qt::black;
                cell->btnOrigin = kTriangleOrigin;
                // The triangle shows the data source's answer, so a state toggled by a click is
                // replaced on every reload.
                cell->bExpanded = isExpanded(i);
                header->setCell(std::move(cell));
                connect(header, &QAbstractButton::clicked, this,
                        [this, header] { clickExpandListBtn(header); });
                watchForHover(header);
                if (checkBox) {
                    auto* box = new TabCheckButtom(header);
                    box->setGeometry(kCheckBoxFrame.toRect());
                    box->setText(dataSource_->checkBoxTitle(this, i).value_or(QString()));
                    connect(box, &QAbstractButton::clicked, this,
                            [this, box] { clickEnable(box); });
                    // A missing state counts as 1, and any non-zero state checks the box.
                    const int state = dataSource_->checkBoxState(this, i).value_or(1);
                    // Measured before the delegate restyles the box.
                    const double measured = QFontMetricsF(box->font()).size(0, box->text()).width();
                    if (delegate_)
                        delegate_->tabSelectViewUpdateCheckBoxButton(this, box, i);
                    // The width is the title width measured above plus kCheckBoxExtraWidth,
                    // whatever font the delegate applied.
                    box->resize(int(measured + kCheckBoxExtraWidth), box->height());
                    box->setChecked(state != 0);
                    watchForHover(box);
                } else if (auto title = dataSource_->tabTitleObjectAtIndex(i)) {
                    header->cell()->title = *title;
                    header->cell()->isNeedDrawTitle = true;
                }
                // The delegate styles each header after its cell and box are set, and before the
                // header joins buttonArray_.
                if (delegate_)
                    delegate_->tabSelectViewUpdataTabButton(this, header, i);
                buttonArray_.append(header);
            }
            drawAllItems();
            // The empty-state text is shown only when the data source reports no sections; with no
            // data source, the previous value stays.
            isNeedDrawTip_ = n <= 0;
            update();
            setIsEnable(isEnable_);
        }
    } catch (const std::exception&) {
        // A failing data source ends the rebuild where it got; the list stays usable.
    }
    observeParent(true);
}

void TabSelectView::drawAllItems() {
    if (!dataSource_)
        return;
    // The list's current height, set by rebuild from totalHeightFor, is the base of the y-up
    // layout.
    const double listHeight = height();
    std::vector<QWidget*> contents;
    std::vector<SectionGeometry> sections;
    for (qsizetype i = 0; i < buttonArray_.size(); ++i) {
        // Contents are asked for again by index, one per header.
        QWidget* content = dataSource_->tabSelectViewObjectAtIndex(this, i);
        contents.push_back(content);
        sections.push_back({content ? double(content->height()) : 0.0, isExpanded(i)});
    }
    const std::vector<SectionLayout> layout =
        layoutSections(static_cast<float>(listHeight), width(), sections);
    const std::optional<bool> showAll = dataSource_->needShowAllTabs(this);
    for (qsizetype i = 0; i < buttonArray_.size(); ++i) {
        TabSelectButton* header = buttonArray_[i];
        const SectionLayout& l = layout[size_t(i)];
        // Only y is converted; headers stay at x 0 with the width set when they were created.
        header->move(0, qRound(YUpGeometry::toQt(l.header, listHeight).y()));
        if (QWidget* content = contents[size_t(i)]) {
            const int top = qRound(YUpGeometry::toQt(l.content, listHeight).y());
            // A collapsed content is parked at its header's place and hidden, but it is moved only
            // while it is still parented here.
            if (!l.contentShown) {
                if (content->parentWidget() == this)
                    content->move(0, top);
                content->hide();
            } else {
                // A shown content is adopted as a child and recorded in contentViews_ so the
                // destructor can hand it back; contains() keeps each widget listed once.
                if (content->parentWidget() != this)
                    content->setParent(this);
                if (!contentViews_.contains(content))
                    contentViews_.append(content);
                content->move(0, top);
                content->show();
            }
        }
        // Headers are raised over contents so a content never covers a header.
        header->raise();
        // With no answer, all headers are shown; with false, all are hidden. Contents are placed
        // either way.
        header->setVisible(!showAll.has_value() || *showAll);
    }
}

void TabSelectView::clickExpandListBtn(TabSelectButton* sender) {
    if (!sender)
        return;
    PIPTriangleButtonCell* cell = sender->cell();
    // Only the header's own triangle flips here. The layout changes on the next reloadData, where
    // isExpanded asks the data source again.
    cell->bExpanded = !cell->bExpanded;
    sender->update();
    const bool expanded = cell->bExpanded;
    // The index is the header's place in buttonArray_, or -1 for a header no longer listed.
    const int64_t index = indexOfButton(sender);
    if (delegate_)
        delegate_->tabSelectViewIsNeedChangeExpandOrNotStateIndex(this, index, expanded);
}

void TabSelectView::clickEnable(TabCheckButtom* sender) {
    if (!sender || !sender->parentWidget())
        return;
    const int64_t index = indexOfButton(sender->parentWidget());
    if (delegate_) {
        const std::optional<bool> canChange =
            delegate_->tabSelectViewCheckBoxCanChangeOnState(this);
        // When the delegate says the state cannot change, the box is forced off before the state
        // is reported, so it cannot be turned on. Without a delegate, the toggle stands and
        // nothing is reported.
        if (canChange.has_value() && !*canChange)
            sender->setChecked(false);
        delegate_->tabSelectViewIsNeedChangeEnableOrNotEffectIndex(this, index,
                                                                   sender->isChecked());
    }
}

void TabSelectView::doTabViewBoundsChanged(QObject* object) {
    // Only a resize of the current parent rebuilds the list.
    if (!object || object != parentWidget())
        return;
    // Stand-in for the panels' resizing rules: inside a scroll area the list keeps the
    // viewport's width.
    if (const QAbstractScrollArea* area = enclosingScrollView())
        resize(area->viewport()->width(), height());
    // Reloading recomputes the total height against the new viewport height and lays everything
    // out again.
    reloadData();
}

QRectF TabSelectView::visibleRect() const {
    // Clips the list's rect by each ancestor's rect, up to the window, in the list's own
    // coordinates. For example, a list 800 high at y -120 in a 300-high viewport gives origin (0,
    // -120), and the viewport rect becomes (0, 120, w, 300). The shown band is then y 120 to 420,
    // whose y-up y is 800 - 420 = 380.
    QRect shown = rect();
    QPoint origin;  // this list's origin in the coordinates of `w`'s parent
    for (const QWidget* w = this; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        origin += w->pos();
        shown &= w->parentWidget()->rect().translated(-origin);
    }
    // A fully hidden list gives a null rectangle.
    if (shown.isEmpty())
        return QRectF();
    return YUpGeometry::fromQt(QRectF(shown), height());
}

void TabSelectView::scrollPoint(const QPointF& point) {
    QAbstractScrollArea* area = enclosingScrollView();
    if (!area)
        return;
    // The visible part's top edge, y-down, is the vertical scroll value.
    const qreal top = height() - point.y() - area->viewport()->height();
    // In visibleRect's example, point.y 380 gives 800 - 380 - 300 = 120, the same scroll value, so
    // scrolling to visibleRect().topLeft() leaves the view where it is.
    area->horizontalScrollBar()->setValue(qRound(point.x()));
    area->verticalScrollBar()->setValue(qRound(top));
}

void TabSelectView::trackingMouseMoveInButton(const QPointF& listPos) {
    // The first header containing the point is reported. A move from a header onto a content
    // reports nothing, and the delegate hears an exit only from leaveEvent, with nullptr.
    for (TabSelectButton* header : std::as_const(buttonArray_)) {
        if (header->geometry().contains(listPos.toPoint())) {
            if (delegate_)
                delegate_->tabSelectViewTrackingMouseMoveEnterTabButton(this, header);
            return;
        }
    }
}

void TabSelectView::enterEvent(QEnterEvent* event) {
    trackingMouseMoveInButton(event->position());
}

void TabSelectView::mouseMoveEvent(QMouseEvent* event) {
    trackingMouseMoveInButton(event->position());
}

void TabSelectView::leaveEvent(QEvent*) {
    if (delegate_)
        delegate_->tabSelectViewTrackingMouseMoveExitTabButton(this, nullptr);
}

void TabSelectView::watchForHover(QWidget* child) {
    // Mouse tracking on the child is needed for MouseMove events without a button held;
    // eventFilter then maps those moves into list coordinates.
    child->setMouseTracking(true);
    child->installEventFilter(this);
}

bool TabSelectView::eventFilter(QObject* watched, QEvent* event) {
    // The parent's resizes count only while observingFrames_ is set, and returning false lets the
    // parent handle the resize as well.
    if (watched == observedParent_ && event->type() == QEvent::Resize && observingFrames_) {
        doTabViewBoundsChanged(watched);
        return false;
    }
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        // Headers, check boxes and the mask take the pointer's moves; hover follows them too.
        auto* widget = qobject_cast<QWidget*>(watched);
        // Only descendants are mapped, so moves on the observed parent are not passed on as hover.
        if (widget && widget != this && isAncestorOf(widget)) {
            const QPointF local = event->type() == QEvent::MouseMove
                                      ? static_cast<QMouseEvent*>(event)->position()
                                      : static_cast<QEnterEvent*>(event)->position();
            trackingMouseMoveInButton(widget->mapTo(this, local));
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TabSelectView::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        // The filter moves from the old parent to the new one, and resize handling is re-armed
        // only when it was on before the change.
        const bool was = observingFrames_;
        observeParent(false);
        if (was)
            observeParent(true);
    }
    return QWidget::event(event);
}

void TabSelectView::observeParent(bool observe) {
    // A filter on a parent this list has left is removed first. With observe false and the same
    // parent, the filter stays installed and only observingFrames_ turns off, which eventFilter
    // checks.
    if (observedParent_ && observedParent_ != parentWidget()) {
        observedParent_->removeEventFilter(this);
        observedParent_ = nullptr;
    }
    if (observe && parentWidget() && !observedParent_) {
        observedParent_ = parentWidget();
        observedParent_->installEventFilter(this);
    }
    observingFrames_ = observe;
}

void TabSelectView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // With no colour set, nothing is filled, so the parent shows through.
    if (backgroundColor_)
        painter.fillRect(rect(), *backgroundColor_);
    if (!isNeedDrawTip_)
        return;
    const AttributedTitle title = getTitleAttributedString(kEmptyTitle, 13, kEmptyTitleColor);
    const AttributedTitle detail = getTitleAttributedString(kEmptyDetail, 11, kEmptyDetailColor);
    // The rectangles are laid out y-up from the title's measured size and mapped to widget
    // coordinates with the list's height. The detail text wraps within its 200-wide box.
    const auto [first, second] = emptyStateRects(QSizeF(size()), title.size());
    const qreal h = height();
    painter.setFont(title.font);
    painter.setPen(title.color);
    painter.drawText(YUpGeometry::toQt(first, h), Qt::AlignHCenter | Qt::AlignVCenter,
                     title.string);
    painter.setFont(detail.font);
    painter.setPen(detail.color);
    painter.drawText(YUpGeometry::toQt(second, h),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, detail.string);
}
