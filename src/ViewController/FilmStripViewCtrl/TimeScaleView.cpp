/*
 * Draws the filmstrip ruler's background and keeps the playhead child placed over a viewport-sized
 * canvas, converting widget points to y-up ruler points through the scroll offset. A left press is
 * sorted by TimeScaleModel::classifyPress, and only a playhead drag or a strip click is kept. Each
 * drag step reports the time under the pointer to the delegate. The release snaps the playhead to
 * that time's pixel and reports it once more. The playhead's x is stored in ruler coordinates in
 * vernierX_, so both scrolling and repositioning end in placeVernier. File drags ask the delegate
 * and TimeScaleModel::acceptsDrop, and a drop hands local paths to the delegate.
 */
#include "ViewController/FilmStripViewCtrl/TimeScaleView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <algorithm>

#include "Platform/ImageStore.h"
#include "Tools/ImageStretchDrawing.h"

namespace {

constexpr double kDefaultVernierWidth = 9;  // when the playhead image is missing

// Gives nullopt only when there is no MIME data or no URLs. If every URL is remote, the list is
// empty but still present, so callers see "has paths".
std::optional<QStringList> filePaths(const QMimeData* mime) {
    if (!mime || !mime->hasUrls())
        return std::nullopt;
    QStringList paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

}  // namespace

TimeScaleView::TimeScaleView(QWidget* parent) : QWidget(parent) {
    ruler.setZoom(TimelineRuler::kInitialZoom);
    const QImage image = ImageStore::named(QStringLiteral("time_vernier.png"));
    // The playhead's width comes from the image's point size. The height follows the widget, here
    // and in resizeEvent.
    const double w = image.isNull() ? kDefaultVernierWidth : imagePointSize(image).width();
    vernierView_ = new VernierView(this);
    vernierView_->drawType = CustomStretchView::StretchType::VerticalThreePart;
    vernierView_->setImage(image);
    vernierView_->resize(int(w), height());
    vernierView_->raise();
    // Puts the playhead at pixel 0 from time zero, with whatever startPosOfZeroTime holds at
    // construction.
    changeVernierViewPosition(0);
    setAcceptDrops(true);
    setMouseTracking(true);
}

void TimeScaleView::setBoundsWidth(double width) {
    // A negative width is clamped to 0.
    boundsWidth_ = std::max(0.0, width);
}

void TimeScaleView::setScrollOffset(double offset) {
    // The playhead's widget x depends on the offset, so it is moved on every scroll.
    scrollOffset_ = std::max(0.0, offset);
    placeVernier();
}

QRectF TimeScaleView::visibleRect() const {
    // The visible width is the rest of the ruler past the offset, clamped to the widget. For
    // example, bounds 1000, offset 800 and width 300 give 200; offset 1200 gives 0.
    const double w = std::clamp(boundsWidth_ - scrollOffset_, 0.0, double(width()));
    return QRectF(scrollOffset_, 0, w, height());
}

QRectF TimeScaleView::vernierFrame() const {
    if (!vernierView_)
        return {};
    return QRectF(vernierX_, 0, vernierView_->width(), vernierView_->height());
}

void TimeScaleView::changeVernierViewPosition(int32_t pos) {
    if (!vernierView_)
        return;
    vernierX_ = TimeScaleModel::vernierOriginX(pos, startPosOfZeroTime, vernierView_->width());
    placeVernier();
}

void TimeScaleView::placeVernier() {
    if (!vernierView_)
        return;
    // Ruler x minus offset, floored to whole pixels. For example, vernierX_ 120.6 with offset 100
    // puts the playhead at widget x 20.
    vernierView_->move(int(std::floor(vernierX_ - scrollOffset_)), 0);
}

void TimeScaleView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The playhead is as high as the ruler.
    if (vernierView_)
        vernierView_->resize(vernierView_->width(), height());
}

QPointF TimeScaleView::toRuler(const QPointF& widgetPoint) const {
    // Flips y so the ruler is y-up. With height 40, widget y 5 becomes ruler y 35, so the top
    // strip has large y.
    return QPointF(widgetPoint.x() + scrollOffset_, height() - widgetPoint.y());
}

void TimeScaleView::paintEvent(QPaintEvent*) {
    // A colour from the delegate replaces the stored fill. nullopt keeps the last colour, which
    // starts as black.
    if (delegate) {
        if (const std::optional<QColor> color = delegate->timeScaleBkColor())
            fillColor_ = *color;
    }
    QPainter painter(this);
    painter.fillRect(rect(), fillColor_);
    const QImage image = delegate ? delegate->timeScaleBkImage() : QImage();
    if (!image.isNull()) {
        // After this shift, drawing at ruler x lands at widget x, because visibleRect starts at
        // scrollOffset_.
        painter.translate(-scrollOffset_, 0);
        drawImage9PartInVisibleRect(painter, height(), visibleRect(), bounds(), image);
    }
}

void TimeScaleView::mousePressEvent(QMouseEvent* event) {
    // Non-left presses, or a missing playhead, go to QWidget unchanged.
    if (event->button() != Qt::LeftButton || !vernierView_) {
        QWidget::mousePressEvent(event);
        return;
    }
    mouseDownPt_ = toRuler(event->position());
    moveType_ = TimeScaleModel::classifyPress(mouseDownPt_, vernierFrame(), bounds());
    switch (moveType_) {
        case MoveType::MoveVernier:
            if (delegate)
                delegate->timeScaleDraggingStart();
            event->accept();
            break;
        case MoveType::MovePostion:
            event->accept();
            break;
        // A zoom press is turned into MoveNone, so later moves and the release ignore it.
        case MoveType::MoveNone:
        case MoveType::MoveScale:
            moveType_ = MoveType::MoveNone;
            QWidget::mousePressEvent(event);
            break;
    }
}

void TimeScaleView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = toRuler(event->position());
    if (event->buttons() & Qt::LeftButton) {
        // Only the time is reported while the playhead is held; this code does not move the
        // playhead until the release.
        if (moveType_ == MoveType::MoveVernier && vernierView_) {
            if (delegate)
                delegate->timeScaleDraggingChangedPosition(TimeScaleModel::timeUnderX(
                    p.x(), ruler, startPosOfZeroTime, maxWidthOfMaxTime));
            return;
        }
        // Drag-to-zoom is not offered: nothing turns enableScale on.
        if (moveType_ == MoveType::MovePostion && enableScale)
            moveType_ = MoveType::MoveScale;
        QWidget::mouseMoveEvent(event);
        return;
    }
    // The pointer is over the canvas, which is the ruler's visible part.
    if (moveType_ == MoveType::MoveNone || moveType_ == MoveType::MovePostion) {
        // The cursor is chosen only while no button is down and no drag is active.
        if (TimeScaleModel::containsInclusive(TimeScaleModel::headRect(vernierFrame()), p))
            setCursor(Qt::PointingHandCursor);
        else if (enableScale &&
                 TimeScaleModel::containsInclusive(TimeScaleModel::topStrip(bounds()), p))
            setCursor(Qt::SizeHorCursor);
        else
            unsetCursor();
    }
    QWidget::mouseMoveEvent(event);
}

void TimeScaleView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const MoveType was = moveType_;
    // Cleared before any early return, so the next press always starts from MoveNone.
    moveType_ = MoveType::MoveNone;
    if ((was != MoveType::MoveVernier && was != MoveType::MovePostion) || !vernierView_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPointF p = toRuler(event->position());
    // Both a playhead drag and a strip click end here. The playhead lands on ruler.timeToPixel of
    // the time rather than on the raw pointer x, and that same time is reported.
    const int64_t t =
        TimeScaleModel::timeUnderX(p.x(), ruler, startPosOfZeroTime, maxWidthOfMaxTime);
    changeVernierViewPosition(ruler.timeToPixel(t));
    if (delegate)
        delegate->timeScaleDraggingChangedPosition(t);
}

void TimeScaleView::leaveEvent(QEvent* event) {
    unsetCursor();
    QWidget::leaveEvent(event);
}

bool TimeScaleView::acceptsDrag(const QMimeData* mime) {
    // With no delegate, operation counts as allowed. The multi-file question is asked only when
    // there is a delegate, operation is allowed and URL paths exist; otherwise it counts as true.
    const bool canOperation = delegate ? delegate->timeScaleCanOperation() : true;
    const std::optional<QStringList> paths = filePaths(mime);
    const bool canMulti =
        delegate && canOperation && paths ? delegate->timeScaleCanAddMultiFiles() : true;
    return TimeScaleModel::acceptsDrop(delegate != nullptr, canOperation, canMulti, paths,
                                       supportFileTypes);
}

void TimeScaleView::dragEnterEvent(QDragEnterEvent* event) {
    // Enter and move use the same test, and an accepted drag is always a copy.
    if (acceptsDrag(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TimeScaleView::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptsDrag(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TimeScaleView::dropEvent(QDropEvent* event) {
    const std::optional<QStringList> paths = filePaths(event->mimeData());
    // Acceptance was decided in dragEnterEvent and dragMoveEvent; here only the presence of URL
    // data is checked.
    if (!paths) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (delegate)
        delegate->timeScaleWillAddFiles(*paths);
}
