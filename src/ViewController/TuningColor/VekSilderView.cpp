/*
 * Implements the slider. Static functions map values to knob x and back for both ranges; the
 * knob's frameOriginChanged reaches knobMoved, which reads the value back and announces it unless
 * setIntValue raised _noNotify around its own move. A track click jumps the knob centred on the
 * pointer; a drag then shifts it by the screen-x change, clamped to 0..travel. Arrow keys step by
 * one through setIntValue and then announce.
 */
#include "ViewController/TuningColor/VekSilderView.h"

#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Platform/YUpGeometry.h"
#include "Tools/ControlArtwork.h"
#include "Tools/ImageStretchDrawing.h"
#include "Tools/ShellArtwork.h"

namespace {
constexpr int64_t kMax = 100;
}

VekSilderView::VekSilderView(const QRect& frame, QWidget* parent) : QWidget(parent) {
    ShellArtwork::registerImages();  // the disabled knob
    setGeometry(frame);
    const double h = frame.height();
    // The knob is centred vertically: a slider 40 high puts it at y 14.
    _knobView =
        new VekKnob(QRectF(0, (h - kKnobSize) / 2, _sliderKnobWidth, _sliderKnobHeight), this);
    // The knob's constructor only places itself and does not emit, so nothing is read back during
    // construction.
    connect(_knobView, &VekKnob::frameOriginChanged, this, &VekSilderView::knobMoved);
    setFocusPolicy(Qt::StrongFocus);
}

// ---- Pure geometry ---------------------------------------------------------------------------

int64_t VekSilderView::limitValue(int64_t v, SliderRangeType type) {
    const int64_t low = type == SliderRangeType::kSliderMax100ToMin_100 ? -kMax : 0;
    return std::clamp(v, low, kMax);
}

double VekSilderView::positionOfValue(double v, SliderRangeType type, double travel) {
    if (type == SliderRangeType::kSliderMax100ToMin_100) {
        const double c = travel / 2;
        // With travel 188 in -100..100, c is 94: -100 maps to 0, 0 to 94 and 100 to 188; in
        // 0..100, 50 maps to 94.
        return c * (1 + v / 100);
    }
    return v / 100 * travel;
}

int64_t VekSilderView::valueAtPosition(double x, SliderRangeType type, double travel) {
    double v = 0;
    if (type == SliderRangeType::kSliderMax100ToMin_100) {
        const double c = travel / 2;
        // With travel 188, x 47 gives 100 * (47 - 94) / 94 = -50.
        v = 100 * (x - c) / c;
    } else {
        v = 100 * x / travel;
    }
    // Truncation toward zero; the limit also keeps any overflow out.
    v = std::trunc(std::clamp(v, -1000.0, 1000.0));
    return limitValue(static_cast<int64_t>(v), type);
}

QRectF VekSilderView::trackRect(const QSizeF& bounds, double imageHeight) {
    // Bounds 40 high and an image 8 high give a track at y 16.
    return QRectF(0, (bounds.height() - imageHeight) / 2, bounds.width(), imageHeight);
}

double VekSilderView::travel() const {
    // Falls back to the stored knob width once the knob is gone.
    return width() - (_knobView ? _knobView->frameSize().width() : _sliderKnobWidth);
}

// ---- Value, range, enabling ------------------------------------------------------------------

void VekSilderView::setIntValue(int64_t v) {
    // Raised so that knobMoved neither rederives the value from the knob's x nor announces it.
    _noNotify = true;
    _intValue = limitValue(v, _valueRangeType);
    if (_knobView)
        _knobView->setFrameOrigin(
            QPointF(positionOfValue(double(_intValue), _valueRangeType, travel()),
                    _knobView->frameOrigin().y()));
    _noNotify = false;
}

void VekSilderView::setValueRangeType(SliderRangeType type) {
    _valueRangeType = type;
    if (_knobView)
        _knobView->setFrameOrigin(
            QPointF(positionOfValue(0, type, travel()), (height() - _sliderKnobHeight) / 2));
}

void VekSilderView::setIsEnable(bool isEnable) {
    _isEnable = isEnable;
    // Refusing focus also keeps arrow keys from reaching a disabled slider.
    setFocusPolicy(isEnable ? Qt::StrongFocus : Qt::NoFocus);
    if (_knobView)
        _knobView->setIsEnable(isEnable);
}

bool VekSilderView::becomeFirstResponder() {
    return _isEnable;
}

void VekSilderView::knobMoved() {
    if (!_noNotify)
        calculateIntValue();
}

void VekSilderView::calculateIntValue() {
    const double t = travel();
    // A travel of zero or less would divide by zero in valueAtPosition.
    if (!_knobView || t <= 0)
        return;
    const int64_t v = valueAtPosition(_knobView->frameOrigin().x(), _valueRangeType, t);
    emit intValueWillChange();
    _intValue = v;
    emit intValueDidChange();
}

void VekSilderView::keyDownWithKeyCode(int keyCode) {
    if (!_isEnable)
        return;
    if (keyCode != kRightArrowKeyCode && keyCode != kLeftArrowKeyCode)
        return;
    // setIntValue is silent, so the announcement follows; at 100 a right arrow keeps 100 and still
    // announces it.
    setIntValue(_intValue + (keyCode == kRightArrowKeyCode ? 1 : -1));
    // Announced also when the limit kept the value.
    emit intValueWillChange();
    emit intValueDidChange();
}

// ---- Events ----------------------------------------------------------------------------------

void VekSilderView::paintEvent(QPaintEvent*) {
    const QImage track = ControlArtwork::image(QStringLiteral("slider-track-image"));
    if (track.isNull())
        return;
    QPainter painter(this);
    const QRectF r = trackRect(QSizeF(size()), imagePointSize(track).height());
    drawImage3PartInVisibleRect(painter, height(), r, r, track, false);
}

void VekSilderView::mousePressEvent(QMouseEvent* event) {
    if (!_isEnable || event->button() != Qt::LeftButton || !_knobView)
        return;
    // Converted to y-up so it can be tested against the knob's frame.
    const QPointF p = YUpGeometry::fromQt(event->position(), height());
    const QRectF knob = _knobView->frame();
    if (!knob.contains(p)) {
        const double kw = _knobView->frameSize().width();
        // The knob is centred on the pointer: p.x 100 with a knob 12 wide gives 94, clamped to
        // 0..travel; the move is read back into the value.
        const double x = std::max(0.0, std::min(p.x() - kw / 2, travel()));
        _knobView->setFrameOrigin(QPointF(x, _knobView->frameOrigin().y()));
    }
    tracking_ = true;
    // Recorded after the jump, so the drag continues from the knob's new place.
    trackOrigin_ = _knobView->frameOrigin();
    trackScreenX_ = event->globalPosition().x();
}

void VekSilderView::mouseMoveEvent(QMouseEvent* event) {
    if (!tracking_ || !_knobView)
        return;
    double x = trackOrigin_.x() + (event->globalPosition().x() - trackScreenX_);
    x = std::max(0.0, std::min(x, travel()));
    _knobView->setFrameOrigin(QPointF(x, trackOrigin_.y()));
}

void VekSilderView::mouseReleaseEvent(QMouseEvent*) {
    tracking_ = false;
}

void VekSilderView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Right)
        keyDownWithKeyCode(kRightArrowKeyCode);
    else if (event->key() == Qt::Key_Left)
        keyDownWithKeyCode(kLeftArrowKeyCode);
    // Accepting every key keeps keys from passing on to the parent.
    event->accept();  // every other key is consumed
}

void VekSilderView::focusInEvent(QFocusEvent* event) {
    // setFocus can give focus regardless of the focus policy, so a disabled slider drops it here.
    if (!becomeFirstResponder()) {
        clearFocus();
        return;
    }
    QWidget::focusInEvent(event);
}
