#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ViewController/FilmStripViewCtrl/MarkInfo.h"

class NRMediaObject;

// What the filmstrip controller asks of its owner (the main window's filmstrip adapter) and
// reports to it. Every requirement is required. Times are seconds from the clip's start;
// positions are pixels from the strip's time zero at the ruler's current zoom. Main thread.
class FilmStripViewCtrlDelegate {
  public:
    virtual ~FilmStripViewCtrlDelegate() = default;

    // The user chose a playhead time (ruler drag or click, click in the strip, after a mark
    // edit). The controller does not move the playhead: the owner seeks the player, whose
    // progress comes back through changeVernierPosition.
    virtual void filmStripVernierPositionChanged(double time) = 0;
    // A freeze frame was pressed; `obj` is the record's presentObj.
    virtual void filmStripVernierPositionChangedEx(const MarkPresentObject& obj) = 0;
    // The marks and freeze frames to draw; asked only while a clip is set.
    virtual std::optional<std::vector<MarkInfo>> filmViewMarkInfomation() = 0;
    // An edited record: the owner writes it into the clip and answers the pixel and the time
    // where the playhead is to stand.
    virtual std::pair<int32_t, double> filmViewMarkInfoChanged(const MarkInfo& markInfo,
                                                               bool isSyncData) = 0;
    // Drawing defaults of the empty strip and the ruler.
    virtual bool defaultDrawDash() = 0;
    virtual std::optional<QString> defaultDrawBkText() = 0;
    virtual std::optional<QColor> defaultDrawTextColor() = 0;
    virtual QImage defaultDrawTipImage() = 0;
    virtual QImage defaultDrawBkImage() = 0;
    virtual std::optional<QColor> defaultDrawBkColor() = 0;
    // Whether a record is the current mark or freeze frame (chooses the focus images).
    virtual bool markInfoIsFocus(const MarkInfo& markInfo) = 0;
    // Whether a file drop may be accepted while no clip is set.
    virtual bool filmViewCanOperation() = 0;
    // Whether mark edges may be dragged now.
    virtual bool filmstripViewCanTrim() = 0;
    // Whether a drop may carry several files of any extension.
    virtual bool filmViewCanAddMultiFiles() = 0;
    // Dropped files, to be imported.
    virtual void filmViewWillAddFile(const QStringList& paths) = 0;
    // The controller dropped its clip on its own (the clear notification); `obj` is none.
    virtual void fileViewMediaObjectChanged(const std::shared_ptr<NRMediaObject>& obj) = 0;
    // The Delete key was pressed in the controller's window; true consumes the key.
    virtual bool filmViewDeleteKeyDown() = 0;
};
