#pragma once

#include <cstdint>

// The arithmetic of the filmstrip's time ruler: the zoom picks one of six bands, each with a time
// unit (milliseconds per ruler unit) and a pixel unit (base minus zoom). The scale in px/ms is
// continuous across band limits. Zoom 0 is the finest, 780 the coarsest in use. Main thread.
class TimelineRuler {
  public:
    static constexpr double kInitialZoom = 304;
    static constexpr double kMaxZoom = 780;

    // A process-wide instance at zoom 304, made on first use.
    static TimelineRuler& timelineRuler();

    double zoom() const { return zoom_; }
    void setZoom(double zoom) { zoom_ = zoom; }  // unchecked, as its owners rely on

    // The band's time unit in ms; 0 above zoom 780.
    int64_t timeUnit() const;
    // The band's pixel unit; 0 above zoom 780.
    double rulerUnit() const;

    // Halves rounded away from zero. 0 above zoom 780 (no band, nothing to divide by).
    int64_t pixelToTime(int32_t pixels) const;
    // Halves rounded to even. 0 above zoom 780.
    int32_t timeToPixel(int64_t milliseconds) const;

    // The zoom at which `milliseconds` exactly fill `pixels`, or -1 when no band can.
    static double findZoomWithTime(int64_t milliseconds, int32_t pixels);

  private:
    double zoom_ = kInitialZoom;
};
