#pragma once

#include <QImage>
#include <QSlider>
#include <vector>

#include "Tools/ImageStretchDrawing.h"
#include "Tools/PointerControl.h"

// A slider drawn from images: a track stretched three-part, a filled track from the track's start
// to the knob's centre, and a knob (its own image while pressed). The control is flipped, like
// the platform's sliders: the geometry below is in the widget's y-down coordinates, and source
// rectangles are in the image's own y-down pixels. Main thread.
class QLCustomSliderCell : public PointerControl<QSlider> {
    Q_OBJECT
  public:
    // The platform's knob width at the small control size (the knob rectangle's width).
    static constexpr double kKnobWidth = 15;
    enum class ControlSize { Regular = 0, Small = 1, Mini = 2 };
    enum class TickMarkPosition { Below = 0, Above = 1 };

    // Geometry of one draw. `track` is T, `knob` is K (the knob rectangle handed to the knob
    // drawing), `knobWidth` the plain knob rectangle's width, `cellHeight` H (for a vertical
    // slider the cell's width plays no part).
    struct Metrics {
        QRectF track;
        QRectF knob;
        double knobWidth = kKnobWidth;
        double cellHeight = 0;
    };

    explicit QLCustomSliderCell(QWidget* parent = nullptr);
    explicit QLCustomSliderCell(Qt::Orientation orientation, QWidget* parent = nullptr);

    QImage sliderTrackImage() const { return sliderTrackImage_; }
    void setSliderTrackImage(const QImage& image) { sliderTrackImage_ = image; }
    QImage sliderTrackPosImage() const { return sliderTrackPosImage_; }
    void setSliderTrackPosImage(const QImage& image) { sliderTrackPosImage_ = image; }
    QImage knobNormalImage() const { return knobNormalImage_; }
    void setKnobNormalImage(const QImage& image) { knobNormalImage_ = image; }
    QImage knobFocusImage() const { return knobFocusImage_; }
    void setKnobFocusImage(const QImage& image) { knobFocusImage_ = image; }

    // Fixed answers: always the small size, tick marks always below.
    ControlSize controlSize() const { return ControlSize::Small; }
    void setControlSize(ControlSize) {}
    TickMarkPosition tickMarkPosition() const { return TickMarkPosition::Below; }
    void setTickMarkPosition(TickMarkPosition) {}
    int numberOfTickMarks() const { return numberOfTickMarks_; }
    void setNumberOfTickMarks(int count);

    bool isPressed() const { return isPressed_; }
    Metrics metrics() const;
    // The knob as drawn (y-down): the knob image where the drawing puts it, or the knob
    // rectangle without an image. A press inside it drags the knob from where it stands.
    virtual QRectF drawnKnobRect() const;
    // The value whose knob centre stands at `point` along the slider's axis, within the range.
    int valueAtKnobCentre(const QPointF& point) const;
    std::vector<QRectF> tickMarkRects() const;

    // --- pure geometry (y-down) ---
    // v rounded to the nearest whole number, halves away from zero, in single precision.
    static double nearest(double v);
    // The knob rectangle: 2 points taller and 2 points lower with tick marks.
    static QRectF knobRectFlipped(const QRectF& plainKnob, bool hasTickMarks);
    // The horizontal track strip for a track image `imageHeight` tall and a knob image `kiw` wide.
    static QRectF horizontalTrackStrip(const Metrics& m, double kiw, double imageHeight);
    // The vertical track strip for a track image `imageWidth` wide and a knob image `kih` tall.
    static QRectF verticalTrackStrip(const Metrics& m, double kih, double imageWidth);
    // An image stretched three-part into a strip around its centre column (or row).
    static std::vector<StretchPiece> stripPieces(const QSizeF& image, const QRectF& strip,
                                                 bool horizontal);
    // The filled track: left cap and stretched column up to the knob's centre (horizontal), or
    // end cap at the strip's far end and stretched row up to the knob image's centre (vertical).
    static std::vector<StretchPiece> horizontalFillPieces(const Metrics& m, double kiw,
                                                          const QSizeF& fillImage);
    static std::vector<StretchPiece> verticalFillPieces(const Metrics& m, double kih,
                                                        const QSizeF& fillImage,
                                                        const QRectF& trackStrip);
    // The knob image's top-left corner: centred across K and vertically in the cell.
    static QPointF horizontalKnobOrigin(const Metrics& m, const QSizeF& knobImage);
    static QPointF verticalKnobOrigin(const Metrics& m, const QSizeF& knobImage);

  protected:
    void paintEvent(QPaintEvent* event) override;
    // The primary button only: a press on the track jumps the knob to the pointer, a press on
    // the drawn knob keeps it; either way the knob then follows the drag until the release.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    void drawBar(QPainter& painter, const Metrics& m);
    virtual void drawKnob(QPainter& painter, const Metrics& m);
    // Draws `source` of `image` into `target`, both y-down; skips empty ones.
    void drawFlipped(QPainter& painter, const QImage& image, const QRectF& source,
                     const QRectF& target, qreal opacity = 1.0);

    QImage sliderTrackImage_;
    QImage sliderTrackPosImage_;
    QImage knobNormalImage_;
    QImage knobFocusImage_;

  private:
    void initDefaultParam();

    double along(const QPointF& point) const;
    double knobCentreAlong() const;
    // Where the knob's centre goes for the pointer at `pointer` during a drag.
    QPointF grabbedKnobCentre(const QPointF& pointer) const;

    bool isPressed_ = false;
    // The pointer's position along the axis less the knob centre's, fixed at the press, so that a
    // knob taken off its centre does not jump.
    double grabOffset_ = 0;
    int numberOfTickMarks_ = 0;
};
