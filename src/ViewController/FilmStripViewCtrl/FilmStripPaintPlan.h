#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <functional>
#include <vector>

#include "ViewController/FilmStripViewCtrl/FilmStripLayout.h"

class FilmStripViewDelegate;
class QPainter;

// What the filmstrip draws, as a list of operations in the view's y-up coordinates: the paint
// plan asks the delegate for everything it shows and records the operations; the view replays
// them with a painter. The plan itself touches no widget (text is measured through the
// recorder), so its geometry is testable as it stands.

enum class FilmStripTextStyle {
    Tip,   // the empty strip's text: system font 12, left aligned, cut at the tail
    Mark,  // speed label and replay count: system font 11, white, centred, cut at the tail
};

// Which part of the picture an operation draws.
enum class FilmStripPaintPart {
    Background,       // the delegate's fill colour
    BackgroundImage,  // a piece of the nine-part background image
    Thumb,            // a thumbnail tile (black fill while none is known)
    Dim,              // the shade outside a speed mark
    TrimFrame,        // a piece of a speed mark's frame image
    TrimBackground,   // a piece of a speed mark's background image
    SpeedIcon,
    SpeedLabel,
    ReplayIcon,
    ReplayCount,
    ReverseIcon,
    Freeze,
    TipFrame,  // the dashed frame
    TipImage,
    TipText,
};

struct FilmStripPaintOp {
    enum class Kind { Fill, Image, DashedFrame, Text };
    Kind kind = Kind::Fill;
    FilmStripPaintPart part = FilmStripPaintPart::Background;
    QRectF rect;  // destination, y-up
    QColor color;
    QImage image;
    QRectF source;  // for images: y-up, in the image's own points
    QString text;
    FilmStripTextStyle style = FilmStripTextStyle::Mark;
};

class FilmStripPaintRecorder {
  public:
    using TextMeasure = std::function<QSizeF(const QString&, FilmStripTextStyle)>;

    // `measure` sizes a text in a style; the default measures with the styles' real fonts.
    explicit FilmStripPaintRecorder(TextMeasure measure = {});

    void fill(FilmStripPaintPart part, const QRectF& rect, const QColor& color);
    // An empty source or destination is not recorded (it would draw at natural size).
    void image(FilmStripPaintPart part, const QImage& image, const QRectF& source,
               const QRectF& destination);
    void dashedFrame(const QRectF& rect, const QColor& color);
    void text(FilmStripPaintPart part, const QString& text, const QRectF& rect,
              FilmStripTextStyle style, const QColor& color);
    QSizeF measure(const QString& text, FilmStripTextStyle style) const;

    const std::vector<FilmStripPaintOp>& ops() const { return ops_; }

  private:
    TextMeasure measure_;
    std::vector<FilmStripPaintOp> ops_;
};

// The fonts of the two text styles and a text's size in one of them.
QFont filmStripTextFont(FilmStripTextStyle style);
QSizeF measureFilmStripText(const QString& text, FilmStripTextStyle style);

// Records the whole strip: background, then thumbnails, speed marks and freeze frames, or the
// tip. `bounds` is the strip's whole extent, `visible` the part on screen (both y-up). Without a
// delegate only the tip branch runs, and draws nothing.
void paintFilmStrip(const FilmStripLayout& layout, const QRectF& bounds, const QRectF& visible,
                    FilmStripViewDelegate* delegate, FilmStripPaintRecorder& recorder);

// Replays the operations on a painter whose device is `viewHeight` tall, shifted left by
// `xOffset` (the canvas shows the strip from that x on).
void replayFilmStripPaint(QPainter& painter, const std::vector<FilmStripPaintOp>& ops,
                          double viewHeight, double xOffset);
