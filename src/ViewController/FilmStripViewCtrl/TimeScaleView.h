#pragma once

#include <QColor>
#include <QPointer>
#include <QSizeF>
#include <QStringList>
#include <QWidget>

#include "Modal/TimelineRuler.h"
#include "ViewController/FilmStripViewCtrl/TimeScaleModel.h"
#include "ViewController/FilmStripViewCtrl/TimeScaleViewDelegate.h"
#include "ViewController/FilmStripViewCtrl/VernierView.h"

// The filmstrip's time ruler: a background (colour and nine-part image from the delegate), the
// playhead, and behind it the filmstrip view, which the controller adds. Its own TimelineRuler
// converts between pixels and milliseconds at the filmstrip's zoom. Mouse input in the top
// strip moves the playhead: dragging its head reports every step, a click elsewhere in the
// strip reports once, at the release. While no clip is open it takes the drop of one clip file.
//
// Like the strip, the ruler may be wider than a widget can be: the widget is a viewport-sized
// canvas showing the ruler from `scrollOffset` on; its "bounds" are the whole ruler,
// (0, 0, boundsWidth, height), y-up. Main thread.
class TimeScaleView : public QWidget {
    Q_OBJECT
  public:
    using MoveType = TimeScaleMoveMoveType;

    explicit TimeScaleView(QWidget* parent = nullptr);

    TimelineRuler ruler;
    bool enableScale = false;  // drag-to-zoom; nothing turns it on
    double startPosOfZeroTime = 0;
    double endPosMarginToRight = 0;
    double maxWidthOfMaxTime = 0;  // the whole clip's width at the current zoom
    // Extensions (lower case, no dot) accepted for a single dropped file.
    QStringList supportFileTypes;
    // Not owned; its owner clears it before it goes.
    TimeScaleViewDelegate* delegate = nullptr;

    VernierView* vernierView() const { return vernierView_; }

    // The whole ruler's width and the x of its first shown point.
    double boundsWidth() const { return boundsWidth_; }
    void setBoundsWidth(double width);
    double scrollOffset() const { return scrollOffset_; }
    void setScrollOffset(double offset);
    QRectF bounds() const { return QRectF(0, 0, boundsWidth_, height()); }
    QRectF visibleRect() const;

    // The playhead's frame in ruler coordinates (y-up).
    QRectF vernierFrame() const;
    // Places the playhead at pixel `pos` from time zero; reports nothing.
    void changeVernierViewPosition(int32_t pos);
    bool acceptChangeVernierPos() const { return true; }

    MoveType moveType() const { return moveType_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    QPointF toRuler(const QPointF& widgetPoint) const;
    void placeVernier();
    bool acceptsDrag(const class QMimeData* mime);

    QPointer<VernierView> vernierView_;
    double vernierX_ = 0;  // the playhead's origin x, ruler coordinates
    double boundsWidth_ = 0;
    double scrollOffset_ = 0;
    QColor fillColor_{Qt::black};
    QPointF mouseDownPt_;
    MoveType moveType_ = MoveType::MoveNone;
};
