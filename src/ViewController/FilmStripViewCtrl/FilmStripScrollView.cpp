/*
 * Keeps a horizontal scroll position over a document whose width is only a number, and keeps it in
 * step with a scroll bar placed under a viewport child. User moves arrive through the bar's
 * valueChanged handler. Code moves arrive through scrollToX. Both store scrollX_ and emit scrolled
 * only when the value really changes. After any change of size or document width, layoutChildren
 * and updateScroller recompute the bar's range, so that the range stays at the document width
 * minus the viewport width.
 */
#include "ViewController/FilmStripViewCtrl/FilmStripScrollView.h"

#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <limits>

#include <QScrollBar>

FilmStripScrollView::FilmStripScrollView(QWidget* parent) : QWidget(parent) {
    viewport_ = new QWidget(this);
    scroller_ = new QScrollBar(Qt::Horizontal, this);
    scroller_->setOrientation(Qt::Horizontal);
    scroller_->setSingleStep(10);
    // This is the user path; the equality check drops values that scrollToX has already stored, so
    // no second signal is emitted.
    connect(scroller_, &QScrollBar::valueChanged, this, [this](int value) {
        if (double(value) == scrollX_)
            return;
        scrollX_ = value;
        emit scrolled(scrollX_);
    });
    layoutChildren();
}

void FilmStripScrollView::setHasHorizontalScroller(bool has) {
    hasScroller_ = has;
    layoutChildren();
}

void FilmStripScrollView::setDocumentWidth(double width) {
    documentWidth_ = std::max(0.0, width);
    updateScroller();
    scrollToX(scrollX_);
}

void FilmStripScrollView::scrollToX(double x) {
    const double maxX = std::max(0.0, documentWidth_ - viewport_->width());
    // Rounding keeps scrollX_ whole, to match the integer bar. For example, x 250.6 with document
    // 1000 and viewport 800 gives a maximum of 200, so the result is 200.
    const double clamped = std::clamp(std::round(x), 0.0, maxX);
    const bool moved = clamped != scrollX_;
    scrollX_ = clamped;
    {
        // The blocker keeps the lambda above from seeing this setValue, so scrolled is emitted at
        // most once, below.
        const QSignalBlocker block(scroller_);
        scroller_->setValue(int(std::min(clamped, double(std::numeric_limits<int>::max()))));
    }
    if (moved)
        emit scrolled(scrollX_);
}

void FilmStripScrollView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void FilmStripScrollView::layoutChildren() {
    const int scrollerHeight = hasScroller_ ? kScrollerHeight : 0;
    viewport_->setGeometry(0, 0, width(), std::max(0, height() - scrollerHeight));
    scroller_->setVisible(hasScroller_);
    scroller_->setGeometry(0, height() - scrollerHeight, width(), scrollerHeight);
    updateScroller();
}

void FilmStripScrollView::updateScroller() {
    const double maxX = std::max(0.0, documentWidth_ - viewport_->width());
    const QSignalBlocker block(scroller_);
    // Capping at int max keeps very wide documents from overflowing the bar's integer range.
    scroller_->setRange(0, int(std::min(maxX, double(std::numeric_limits<int>::max()))));
    scroller_->setPageStep(std::max(1, viewport_->width()));
}
