#pragma once

// The speed slider's scale: piecewise linear, with speed 1.0 at m = (maximum - minimum) / 2
// (1.0 for the range 0.1 .. 2.1), so that the travel below m covers the speeds 0.1 .. 1.0 and
// the travel above it 1.0 .. 20.0. The two mappings are inverse to each other; values are kept
// as exact doubles, so a speed shown on the slider and read back stores the same tenth. Pure.
class SpeedSliderMapping {
  public:
    // The slider value for a speed. Speeds outside 0.1 .. 20.0 (and NaN) give m; the result is
    // at most `maximum`, and a result below 0.1 gives 0.1.
    static double sliderValueFromSpeed(double speed, double minimum, double maximum);
    // The speed for a slider value, within 0.1 .. 20.0; a value outside the range gives 1.0.
    static double speedFromSliderValue(double sliderValue, double minimum, double maximum);
};
