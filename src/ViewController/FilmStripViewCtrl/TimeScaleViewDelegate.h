#pragma once

#include <QColor>
#include <QImage>
#include <QStringList>
#include <cstdint>
#include <optional>

// What the time ruler asks of its owner (the filmstrip controller) and reports to it. Every
// requirement is required. Main thread.
class TimeScaleViewDelegate {
  public:
    virtual ~TimeScaleViewDelegate() = default;

    // Asked at every drawing.
    virtual std::optional<QColor> timeScaleBkColor() = 0;
    virtual QImage timeScaleBkImage() = 0;  // nine-part; null for none
    // A press on the playhead's head.
    virtual void timeScaleDraggingStart() = 0;
    // Every drag while the playhead is held, and the release of a playhead drag or top-strip
    // click: the time in milliseconds.
    virtual void timeScaleDraggingChangedPosition(int64_t time) = 0;
    // Drag-to-zoom changed the zoom.
    virtual void timeScaleDraggingChangeScaleZoom(double zoom) = 0;
    // Declared; never sent.
    virtual void timeScaleDraggingEnd() = 0;
    // A drag of files over the ruler: whether to accept any, and whether several files of any
    // extension may be dropped.
    virtual bool timeScaleCanOperation() = 0;
    virtual bool timeScaleCanAddMultiFiles() = 0;
    // Files were dropped.
    virtual void timeScaleWillAddFiles(const QStringList& paths) = 0;
};
