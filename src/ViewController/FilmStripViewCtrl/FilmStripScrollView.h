#pragma once

#include <QPointer>
#include <QScrollBar>
#include <QWidget>

// The filmstrip's horizontally scrolling area: a viewport that holds the time ruler (a
// viewport-sized canvas, so that no widget has to be as wide as the whole ruler) and a
// horizontal scroller under it. The document's width is a number, not a widget's width.
// Main thread.
class FilmStripScrollView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kScrollerHeight = 15;

    explicit FilmStripScrollView(QWidget* parent = nullptr);

    QWidget* viewport() const { return viewport_; }
    QScrollBar* horizontalScroller() const { return scroller_; }

    // Whether the scroller is shown (it takes the bottom kScrollerHeight points).
    bool hasHorizontalScroller() const { return hasScroller_; }
    void setHasHorizontalScroller(bool has);

    double documentWidth() const { return documentWidth_; }
    void setDocumentWidth(double width);
    // The document x shown at the viewport's left edge; clamped to 0 .. width - viewport width.
    double scrollX() const { return scrollX_; }
    void scrollToX(double x);

  signals:
    // The shown part moved, by the user or by scrollToX.
    void scrolled(double x);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void layoutChildren();
    void updateScroller();

    QPointer<QWidget> viewport_;
    QPointer<QScrollBar> scroller_;
    bool hasScroller_ = true;
    double documentWidth_ = 0;
    double scrollX_ = 0;
};
