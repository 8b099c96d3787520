/*
 * Turns the strip's state into painting and mouse handling for a canvas no wider than its parent.
 * Painting records operations through paintFilmStrip and replays them shifted by scrollOffset_.
 * Mouse positions are turned into y-up strip coordinates by toStrip and handed to interaction_.
 * The outcomes that interaction_ returns are forwarded to the delegate by dispatch. tracking_ is
 * set by a press whose outcome tracks. It is cleared either by the matching left release or by
 * endPressWithoutRelease, and each path calls the interaction once to close the press.
 */
#include "ViewController/FilmStripViewCtrl/FilmStripView.h"

#include <QCursor>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "ViewController/FilmStripViewCtrl/FilmStripPaintPlan.h"

FilmStripView::FilmStripView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
}

void FilmStripView::setBoundsSize(const QSizeF& size) {
    boundsSize_ = QSizeF(std::max(0.0, size.width()), std::max(0.0, size.height()));
    placeInParent();
}

void FilmStripView::setScrollOffset(double offset) {
    scrollOffset_ = std::max(0.0, offset);
    placeInParent();
}

void FilmStripView::placeInParent() {
    const QWidget* host = parentWidget();
    const double hostWidth = host ? host->width() : boundsSize_.width();
    const double hostHeight = host ? host->height() : boundsSize_.height();
    // The canvas width is what is left of the strip after the offset, capped by the host. For
    // example, strip 2000, offset 1500 and host 800 give 500, so the canvas ends where the strip
    // ends.
    const double w = std::clamp(boundsSize_.width() - scrollOffset_, 0.0, hostWidth);
    const int h = int(boundsSize_.height());
    // The y places the canvas's bottom on the host's bottom. Without a parent, the bounds size
    // serves as the host size.
    setGeometry(0, int(hostHeight) - h, int(w), h);
}

QRectF FilmStripView::visibleRect() const {
    const double w = std::clamp(boundsSize_.width() - scrollOffset_, 0.0, double(width()));
    return QRectF(scrollOffset_, 0, w, boundsSize_.height());
}

QPointF FilmStripView::toStrip(const QPointF& widgetPoint) const {
    // Widget y grows downward and strip y grows upward from the strip's bottom. For example, with
    // height 60, widget y 10 becomes strip y 50.
    return QPointF(widgetPoint.x() + scrollOffset_, boundsSize_.height() - widgetPoint.y());
}

std::vector<MarkInfo> FilmStripView::records() const {
    if (!delegate)
        return {};
    // When the delegate gives no marks, an empty list is used, so hit tests and interaction see no
    // speed marks.
    return delegate->markInfomation().value_or(std::vector<MarkInfo>{});
}

void FilmStripView::paintEvent(QPaintEvent*) {
    FilmStripPaintRecorder recorder;
    paintFilmStrip(*this, QRectF(QPointF(0, 0), boundsSize_), visibleRect(), delegate, recorder);
    QPainter painter(this);
    replayFilmStripPaint(painter, recorder.ops(), boundsSize_.height(), scrollOffset_);
}

void FilmStripView::dispatch(const FilmStripMouseOutcome& outcome) {
    if (!delegate)
        return;
    if (outcome.positionPressed)
        delegate->mouseDownAtPosition(*outcome.positionPressed);
    for (const MarkPresentObject& obj : outcome.freezesPressed)
        delegate->mouseDownAtFreezeObject(obj);
    if (outcome.markChanged)
        delegate->markInfoChanged(*outcome.markChanged, outcome.isSyncData);
}

void FilmStripView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Without a delegate, trimming counts as allowed.
    const bool canTrim = !delegate || delegate->canTrimFilmStripView();
    const FilmStripMouseOutcome outcome =
        interaction_.press(*this, toStrip(event->position()), canTrim, records());
    tracking_ = outcome.tracking;
    dispatch(outcome);
    if (outcome.tracking)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void FilmStripView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = toStrip(event->position());
    // Only a left-button drag that began with a tracked press goes to the interaction. Other moves
    // just refresh the cursor, and only when no button is held.
    if (tracking_ && (event->buttons() & Qt::LeftButton)) {
        dispatch(interaction_.drag(*this, p.x(), records()));
        return;
    }
    if (!event->buttons())
        updateCursor(p.x());
    QWidget::mouseMoveEvent(event);
}

void FilmStripView::mouseReleaseEvent(QMouseEvent* event) {
    // A release without a tracked left press is passed on untouched.
    if (!tracking_ || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    tracking_ = false;
    dispatch(interaction_.release(*this));
}

void FilmStripView::endPressWithoutRelease() {
    if (!tracking_)
        return;
    tracking_ = false;
    dispatch(interaction_.cancel(*this));
}

bool FilmStripView::event(QEvent* event) {
    // Losing the window, being hidden or losing the mouse grab all close a tracked press. Focus
    // loss closes it only when a popup takes the focus.
    switch (event->type()) {
        case QEvent::WindowDeactivate:
        case QEvent::Hide:
        case QEvent::UngrabMouse:
            endPressWithoutRelease();
            break;
        case QEvent::FocusOut:
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason)
                endPressWithoutRelease();
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

void FilmStripView::updateCursor(double x) {
    // When trimming is off, the cursor is left as it is, matching leaveEvent, which then also
    // leaves it alone.
    if (delegate && !delegate->canTrimFilmStripView())
        return;
    if (FilmStripHit::overAnyHandle(*this, records(), x))
        setCursor(Qt::SizeHorCursor);
    else
        setCursor(Qt::ArrowCursor);
}

void FilmStripView::leaveEvent(QEvent* event) {
    // The cursor is reset only in the case where updateCursor could have changed it.
    if (!delegate || delegate->canTrimFilmStripView())
        setCursor(Qt::ArrowCursor);
    QWidget::leaveEvent(event);
}
