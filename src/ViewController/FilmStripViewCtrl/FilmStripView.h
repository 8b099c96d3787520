#pragma once

#include <QSizeF>
#include <QWidget>
#include <optional>

#include "ViewController/FilmStripViewCtrl/FilmStripInteraction.h"
#include "ViewController/FilmStripViewCtrl/FilmStripLayout.h"
#include "ViewController/FilmStripViewCtrl/FilmStripViewDelegate.h"

// The strip under the time ruler: thumbnails tiled along the clip with its speed marks and
// freeze frames drawn over them, or, with nothing to show, a tip. Presses drag the edges of
// speed marks and press freeze frames; everything shown and every change goes through the
// delegate (FilmStripPaintPlan draws, FilmStripInteraction decides).
//
// The strip may be far wider than a widget can be: the widget is a canvas no wider than its
// parent (the ruler's viewport) showing the strip from `scrollOffset` on. Its "bounds" are the
// whole strip, (0, 0, boundsSize), y-up; the widget sits at the bottom of its parent.
//
// Main thread.
class FilmStripView : public QWidget, public FilmStripLayout {
    Q_OBJECT
  public:
    using MouseType = FilmStripMouseType;

    explicit FilmStripView(QWidget* parent = nullptr);

    // Not owned; its owner (the filmstrip controller) clears it before it goes.
    FilmStripViewDelegate* delegate = nullptr;

    MouseType mouseType() const { return interaction_.mouseType; }
    const std::optional<MarkInfo>& actionMarkInfo() const { return interaction_.actionMarkInfo; }

    // The strip's whole extent and the x of its first shown point; each places the canvas in
    // its parent again.
    QSizeF boundsSize() const { return boundsSize_; }
    void setBoundsSize(const QSizeF& size);
    double scrollOffset() const { return scrollOffset_; }
    void setScrollOffset(double offset);
    // Places the canvas: at the parent's bottom, as wide as the strip left from the offset but
    // no wider than the parent.
    void placeInParent();

    // The part of the strip on the canvas, y-up.
    QRectF visibleRect() const;
    // Marks the shown part for redrawing.
    void setNeedsDisplayInVisibleRect() { update(); }

    // A press that ends without its release (grab lost, window deactivated, view hidden):
    // a dragged edge is committed with sync.
    void endPressWithoutRelease();

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    QPointF toStrip(const QPointF& widgetPoint) const;
    std::vector<MarkInfo> records() const;
    void dispatch(const FilmStripMouseOutcome& outcome);
    void updateCursor(double x);

    FilmStripInteraction interaction_;
    QSizeF boundsSize_{0, 0};
    double scrollOffset_ = 0;
    bool tracking_ = false;
};
