#pragma once

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <cstdint>

#include "ViewController/TuningColor/VekKnob.h"

// The two ranges of an integer slider.
enum class SliderRangeType { kSliderMax100ToMin0 = 0, kSliderMax100ToMin_100 = 1 };

// A horizontal slider of whole values in 0..100 or -100..100, drawn from a track image with a
// separate knob (VekKnob). The knob's position is the state: every move of the knob that the
// slider's value setter did not make (a drag, a click on the track, a range change) is read back
// into intValue and announced with intValueWillChange / intValueDidChange, the "intValue"
// change notices observers follow. Values set by code (setIntValue) are not announced; the
// arrow keys set the value and then announce it. While isEnable is false the slider ignores
// presses, drags and keys and refuses the keyboard focus (the widget itself stays enabled).
//
// Geometry (y-up, in points): W x H the slider's bounds, kw the knob's width, T = W - kw the
// knob's travel, c = T / 2 its middle in the -100..100 range. Main thread.
class VekSilderView : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kKnobSize = 12;
    static constexpr int kRightArrowKeyCode = 124;
    static constexpr int kLeftArrowKeyCode = 123;

    // Builds the slider at `frame` (its parent's coordinates) with its knob at (0, (H - 12) / 2),
    // in the 0..100 range at value 0.
    explicit VekSilderView(const QRect& frame, QWidget* parent = nullptr);

    int64_t intValue() const { return _intValue; }
    // The value setter: limits v to the range, stores it and moves the knob there; silent.
    void setIntValue(int64_t v);
    SliderRangeType valueRangeType() const { return _valueRangeType; }
    // Stores the range and moves the knob to the position of 0 in it, centred vertically; the
    // move is read back and announced (value 0).
    void setValueRangeType(SliderRangeType type);
    bool isEnable() const { return _isEnable; }
    void setIsEnable(bool isEnable);
    // Reads the value back from the knob's x and announces it; nothing when T <= 0.
    void calculateIntValue();

    bool acceptsFirstResponder() const { return _isEnable; }
    bool becomeFirstResponder();
    bool resignFirstResponder() { return true; }
    // Handles a key by its platform key code: right (124) and left (123) arrows step the value
    // while enabled; every key is consumed.
    void keyDownWithKeyCode(int keyCode);

    VekKnob* knobView() const { return _knobView; }
    // The design's identifier (the colour panel stores its edit key here).
    QString identifier() const { return objectName(); }
    void setIdentifier(const QString& identifier) { setObjectName(identifier); }
    QColor startColor() const { return _startColor; }
    QColor endColor() const { return _endColor; }

    // --- pure geometry ---
    static int64_t limitValue(int64_t v, SliderRangeType type);
    // The knob's x for value v with travel T.
    static double positionOfValue(double v, SliderRangeType type, double travel);
    // The value at knob x with travel T: truncated toward zero, then limited.
    static int64_t valueAtPosition(double x, SliderRangeType type, double travel);
    // The track rectangle (y-up) for bounds W x H and a track image h tall.
    static QRectF trackRect(const QSizeF& bounds, double imageHeight);

  signals:
    void intValueWillChange();
    void intValueDidChange();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

  private:
    void knobMoved();
    double travel() const;

    int64_t _intValue = 0;
    bool _noNotify = false;
    double _sliderKnobWidth = kKnobSize;
    double _sliderKnobHeight = kKnobSize;
    SliderRangeType _valueRangeType = SliderRangeType::kSliderMax100ToMin0;
    QColor _startColor{51, 125, 255};  // stored only, as the design keeps it
    QColor _endColor{253, 168, 57};
    QPointer<VekKnob> _knobView;
    bool _isEnable = true;
    // Drag tracking after a press on the track.
    bool tracking_ = false;
    QPointF trackOrigin_;
    double trackScreenX_ = 0;
};
