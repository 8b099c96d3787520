#pragma once

#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "ViewController/FilmStripViewCtrl/MarkInfo.h"

// What the filmstrip view asks of its content source and reports to it (the filmstrip
// controller implements it). Every requirement is required. The view keeps no model: records,
// thumbnails, images, the tip and the colours are asked for afresh at every draw and press.
// Main thread.
class FilmStripViewDelegate {
  public:
    virtual ~FilmStripViewDelegate() = default;

    // False: presses only report a position and the cursor is left alone.
    virtual bool canTrimFilmStripView() = 0;
    // The records in order; none counts as empty.
    virtual std::optional<std::vector<MarkInfo>> markInfomation() = 0;
    // A press on no edge and no freeze frame: the press x minus the time-zero offset, truncated.
    virtual void mouseDownAtPosition(int32_t pos) = 0;
    // A press on a freeze frame, with that record's presentObj.
    virtual void mouseDownAtFreezeObject(const MarkPresentObject& obj) = 0;
    // Declared for the content source; the view never sends it.
    virtual void mouseDraggingToChangeMarkInfoPos(int32_t pos) = 0;
    // An edited copy of the held record: unsynced while dragging, synced at the release.
    virtual void markInfoChanged(const MarkInfo& markInfo, bool isSyncData) = 0;

    // Empty-strip tip and background.
    virtual bool defaultDash() = 0;
    virtual std::optional<QColor> defaultBKColor() = 0;
    virtual QImage defaultBKImage() = 0;
    virtual QImage defaultTipImage() = 0;
    virtual std::optional<QString> defaultDrawText() = 0;
    virtual std::optional<QColor> defaultTextColor() = 0;
    // True: thumbnails and marks; false: the tip.
    virtual bool drawThumbImage() = 0;

    // The thumbnail of the tile at `position` pixels from time zero; null when not ready.
    virtual QImage image(double position, const QSizeF& imageSize) = 0;
    // Images of a record; a null image leaves that part out (no frame image: not drawn).
    virtual QImage markImage(const MarkInfo& markInfo) = 0;
    virtual QImage speedMarkBackgroundImage(const MarkInfo& markInfo) = 0;
    virtual QImage speedMarkImage(const MarkInfo& markInfo) = 0;
    virtual QImage reverseMarkImage(const MarkInfo& markInfo) = 0;
    virtual QImage replayMarkImage(const MarkInfo& markInfo) = 0;
};
