// The main window's answers to the filmstrip: the clip's speed marks and freeze frames, counted in
// source frames, turned into pixel records with their drag limits; dragged edges written back as
// frames; the playhead and freeze presses turned into seeks; the Delete key.
#include <QPointer>
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "Modal/KestCommonFunc.h"
#include "Modal/NRFreezeObject.h"
#include "Modal/NRMarkInfoObject.h"
#include "Modal/NRTimelineObject.h"
#include "Modal/TimelineRuler.h"
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"
#include "Platform/L10n.h"
#include "Platform/MainQueue.h"
#include "ViewController/FilmStripViewCtrl/TimeScaleView.h"
#include "ViewController/OVPlayViewCtrl/OVPlayViewCtrl.h"
#include "ViewController/SpeedViewCtrl/SpeedViewController.h"

namespace {

constexpr int32_t kMinEdgeGapPixels = 20;
constexpr int64_t kTicksPerMillisecond = 10'000;
constexpr double kTicksPerSecond = 10'000'000.0;

// A frame computed in 64 bits, or none when it leaves the 32-bit range the engine counts in.
std::optional<int32_t> frame32(int64_t frame) {
    if (frame < std::numeric_limits<int32_t>::min() || frame > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(frame);
}

// Frames, ticks and pixels of one clip at one ruler's zoom.
struct Conversions {
    const TimelineRuler& ruler;
    double fps;

    int64_t pts(int32_t frame) const { return KestCommonFunc::frameNumberToPTS(frame, fps); }
    int32_t px(int32_t frame) const { return ruler.timeToPixel(pts(frame) / kTicksPerMillisecond); }
    double seconds(int32_t frame) const { return double(pts(frame)) / kTicksPerSecond; }
    // The tick count of a pixel, or none when it leaves the 64-bit range.
    std::optional<int64_t> ticks(int32_t pixel) const {
        const int64_t ms = ruler.pixelToTime(pixel);
        if (ms > std::numeric_limits<int64_t>::max() / kTicksPerMillisecond ||
            ms < std::numeric_limits<int64_t>::min() / kTicksPerMillisecond)
            return std::nullopt;
        return ms * kTicksPerMillisecond;
    }
    int32_t frameOfTicks(int64_t ticks) const {
        return KestCommonFunc::PTSToFrameNumber(ticks, fps);
    }
};

// The clip's last source frame, or none when the clip has none or more than 32 bits count.
std::optional<int32_t> lastFrame(const NRTimelineObject& clip) {
    return frame32(clip.markDownDuration() - 1);
}

// The record list, or none when a frame leaves the 32-bit range on the way.
std::optional<std::vector<MarkInfo>> buildRecords(const NRTimelineObject& clip,
                                                  const Conversions& c) {
    const std::optional<int32_t> last = lastFrame(clip);
    if (!last)
        return std::nullopt;
    std::vector<MarkInfo> records;
    const int32_t markCount = clip.markInfoCount();
    for (int32_t i = 0; i < markCount; ++i) {
        const std::shared_ptr<NRMarkInfoObject> mark = clip.markInfoAtIndex(i);
        if (!mark)
            continue;
        const int32_t s = mark->startFrameIndex();
        const int32_t e = mark->endFrameIndex();
        const int32_t d = mark->minFrameIndexsDuration();
        const std::optional<int32_t> eMinusD = frame32(int64_t(e) - d);
        const std::optional<int32_t> sPlusD = frame32(int64_t(s) + d);
        std::optional<int32_t> maxEndFrame = last;
        if (i + 1 < markCount)
            if (const std::shared_ptr<NRMarkInfoObject> next = clip.markInfoAtIndex(i + 1))
                maxEndFrame = frame32(int64_t(next->startFrameIndex()) - 1);
        if (!eMinusD || !sPlusD || !maxEndFrame)
            return std::nullopt;

        MarkInfo r;
        r.markType = MarkType::Trim;
        r.startPos = c.px(s);
        r.endPos = c.px(e);
        r.minStartPos = records.empty() ? 0 : records.back().endPos;
        r.maxStartPos = std::min(r.endPos - kMinEdgeGapPixels, c.px(*eMinusD));
        r.minEndPos = std::max(r.startPos + kMinEdgeGapPixels, c.px(*sPlusD));
        r.maxEndPos = c.px(*maxEndFrame);
        r.bSpeed = mark->enabledSpeed();
        r.speedValue = mark->speedValue();
        r.bReverse = mark->enabledReverse();
        r.bReplay = mark->enableReplay();
        r.replayTimes = mark->replayTimes();
        r.presentObj = mark;
        records.push_back(std::move(r));
    }
    const int32_t freezeCount = clip.freezeCount();
    for (int32_t i = 0; i < freezeCount; ++i) {
        const std::shared_ptr<NRFreezeObject> freeze = clip.freezeAtIndex(i);
        if (!freeze)
            continue;
        const int32_t p = c.px(freeze->freezePosition());
        MarkInfo r;
        r.markType = MarkType::Freeze;
        r.startPos = r.endPos = r.minStartPos = r.maxStartPos = r.minEndPos = r.maxEndPos = p;
        r.speedValue = 1.0;
        r.replayTimes = 0;
        r.presentObj = freeze;
        records.push_back(std::move(r));
    }
    return records;
}

}  // namespace

// ---- Conversions ----

int32_t OrvaneMainWndCtrl::pixelFrom(int32_t frameIndex) {
    if (!_timelineOject || !_filmStripCtrl || !_filmStripCtrl->timescaleView())
        return 0;
    return Conversions{_filmStripCtrl->timescaleView()->ruler, double(_timelineOject->frameRate())}
        .px(frameIndex);
}

double OrvaneMainWndCtrl::timeFrom(int32_t frameIndex) {
    if (!_timelineOject)
        return 0.0;
    return double(
               KestCommonFunc::frameNumberToPTS(frameIndex, double(_timelineOject->frameRate()))) /
           kTicksPerSecond;
}

// ---- Records ----

std::optional<std::vector<MarkInfo>> OrvaneMainWndCtrl::filmViewMarkInfomation() {
    if (!_timelineOject || !_filmStripCtrl || !_filmStripCtrl->timescaleView())
        return std::nullopt;
    const Conversions c{_filmStripCtrl->timescaleView()->ruler,
                        double(_timelineOject->frameRate())};
    return buildRecords(*_timelineOject, c);
}

std::pair<int32_t, double> OrvaneMainWndCtrl::filmViewMarkInfoChanged(const MarkInfo& markInfo,
                                                                      bool isSyncData) {
    const auto* held = std::get_if<std::shared_ptr<NRMarkInfoObject>>(&markInfo.presentObj);
    if (!held || !*held || !_timelineOject || !_filmStripCtrl || !_filmStripCtrl->timescaleView())
        return {0, 0.0};
    const std::shared_ptr<NRMarkInfoObject> mark = *held;
    const Conversions c{_filmStripCtrl->timescaleView()->ruler,
                        double(_timelineOject->frameRate())};
    const std::optional<std::vector<MarkInfo>> records = buildRecords(*_timelineOject, c);
    const std::optional<int32_t> last = lastFrame(*_timelineOject);
    if (!records || !last)
        return {0, 0.0};
    // A negative edge was not sent. A sent edge still on its frame's pixel did not move and keeps
    // that frame: zoomed out, one pixel spans several frames and the pixel's own frame is seldom
    // the mark's (a press released without a drag sends the edges as they are).
    const bool startSent = markInfo.startPos >= 0;
    const bool endSent = markInfo.endPos >= 0;
    const bool startMoved = startSent && markInfo.startPos != c.px(mark->startFrameIndex());
    const bool endMoved = endSent && markInfo.endPos != c.px(mark->endFrameIndex());
    auto answer = [&c](int32_t frame) {
        return std::pair<int32_t, double>{c.px(frame), c.seconds(frame)};
    };

    // An edge dropped on a neighbour's or a freeze frame's pixel takes that frame exactly.
    for (const MarkInfo& r : *records) {
        if (r.markType == MarkType::Trim) {
            const auto* other = std::get_if<std::shared_ptr<NRMarkInfoObject>>(&r.presentObj);
            if (!other || !*other || (*other)->pointerValue() == mark->pointerValue())
                continue;
            // A start only snaps behind a neighbour's end: at a coarse zoom a neighbour's start
            // pixel can be the moved start's own, and snapping before it would overlap the two.
            if (startMoved && markInfo.startPos == r.endPos) {
                const std::optional<int32_t> f = frame32(int64_t((*other)->endFrameIndex()) + 1);
                if (!f)
                    return {0, 0.0};
                mark->setStartFrameIndex(*f, isSyncData);
                return answer(mark->startFrameIndex());
            }
            if (endMoved && (markInfo.endPos == r.startPos || markInfo.endPos == r.endPos)) {
                const int64_t f = markInfo.endPos == r.startPos
                                      ? int64_t((*other)->startFrameIndex()) - 1
                                      : int64_t((*other)->endFrameIndex()) + 1;
                if (!frame32(f))
                    return {0, 0.0};
                mark->setEndFrameIndex(int32_t(f), isSyncData);
                return answer(mark->endFrameIndex());
            }
        } else if (r.markType == MarkType::Freeze) {
            const auto* freeze = std::get_if<std::shared_ptr<NRFreezeObject>>(&r.presentObj);
            if (!freeze || !*freeze)
                continue;
            const int32_t q = (*freeze)->freezePosition();
            if (startMoved && markInfo.startPos == r.startPos) {
                mark->setStartFrameIndex(q, isSyncData);
                return answer(q);
            }
            if (endMoved && markInfo.endPos == r.startPos) {
                mark->setEndFrameIndex(q, isSyncData);
                return answer(q);
            }
        }
    }

    // Otherwise each moved edge takes the frame of its pixel; an end never passes the last frame.
    // An unmoved edge is written only at a release, where its frame (cached while dragging) goes
    // to the engine.
    bool startWritten = false;
    bool endWritten = false;
    if (startSent && !startMoved) {
        if (isSyncData)
            mark->setStartFrameIndex(mark->startFrameIndex(), true);
        startWritten = true;
    }
    if (endSent && !endMoved) {
        if (isSyncData)
            mark->setEndFrameIndex(mark->endFrameIndex(), true);
        endWritten = true;
    }
    if (startMoved)
        if (const std::optional<int64_t> t = c.ticks(markInfo.startPos); t && *t >= 0) {
            mark->setStartFrameIndex(c.frameOfTicks(*t), isSyncData);
            startWritten = true;
        }
    if (endMoved)
        if (const std::optional<int64_t> t = c.ticks(markInfo.endPos); t && *t >= 0) {
            mark->setEndFrameIndex(std::min(c.frameOfTicks(*t), *last), isSyncData);
            endWritten = true;
        }
    if (endWritten)
        return answer(mark->endFrameIndex());
    if (startWritten)
        return answer(mark->startFrameIndex());
    return {0, 0.0};
}

// ---- Playhead and focus ----

void OrvaneMainWndCtrl::filmStripVernierPositionChanged(double time) {
    int64_t frame = 0;
    if (_timelineOject) {
        frame = _timelineOject->timeToFrameIndexs(time);
        // The playhead lands on a freeze frame it is dropped near: freeze marks are drawn wider
        // than a frame, and a press on one should mean that frame.
        if (_filmStripCtrl && _filmStripCtrl->timescaleView()) {
            const int64_t tolerance =
                _timelineOject->timeToFrameIndexs(_filmStripCtrl->freezeMarkTimesWidth());
            const int32_t count = _timelineOject->freezeCount();
            for (int32_t i = 0; i < count; ++i) {
                const std::shared_ptr<NRFreezeObject> freeze = _timelineOject->freezeAtIndex(i);
                if (freeze && std::llabs(frame - freeze->freezePosition()) < tolerance) {
                    frame = freeze->freezePosition();
                    break;
                }
            }
        }
    }
    if (!frame32(frame))
        return;
    if (_playCtrl && _playCtrl->_player)
        _playCtrl->_player->seek(double(frame));
}

void OrvaneMainWndCtrl::filmStripVernierPositionChangedEx(const MarkPresentObject& obj) {
    const auto* freeze = std::get_if<std::shared_ptr<NRFreezeObject>>(&obj);
    if (!freeze || !*freeze)
        return;
    // Takes the focus from any text field, so that Delete acts on the strip.
    if (_filmStripCtrl && _filmStripCtrl->view())
        _filmStripCtrl->view()->setFocus();
    if (_playCtrl && _playCtrl->_player)
        _playCtrl->_player->seek(double((*freeze)->freezePosition()));
}

bool OrvaneMainWndCtrl::markInfoIsFocus(const MarkInfo& markInfo) {
    if (!_playCtrl || !_playCtrl->_player)
        return false;
    const auto frame = static_cast<int32_t>(_playCtrl->_player->progress());
    if (const auto* mark = std::get_if<std::shared_ptr<NRMarkInfoObject>>(&markInfo.presentObj))
        return *mark && (*mark)->startFrameIndex() <= frame && frame <= (*mark)->endFrameIndex();
    if (const auto* freeze = std::get_if<std::shared_ptr<NRFreezeObject>>(&markInfo.presentObj))
        return *freeze && (*freeze)->freezePosition() == frame;
    return false;
}

// ---- Drawing defaults and permissions ----

bool OrvaneMainWndCtrl::defaultDrawDash() {
    return false;
}

std::optional<QString> OrvaneMainWndCtrl::defaultDrawBkText() {
    return L10n::tr("Import an Orvane Video");
}

std::optional<QColor> OrvaneMainWndCtrl::defaultDrawTextColor() {
    return QColor::fromRgbF(159 / 255.0, 159 / 255.0, 159 / 255.0, 1.0);
}

QImage OrvaneMainWndCtrl::defaultDrawTipImage() {
    return {};
}

QImage OrvaneMainWndCtrl::defaultDrawBkImage() {
    return {};
}

std::optional<QColor> OrvaneMainWndCtrl::defaultDrawBkColor() {
    return QColor::fromRgbF(235 / 255.0, 235 / 255.0, 235 / 255.0, 1.0);
}

bool OrvaneMainWndCtrl::filmViewCanOperation() {
    return true;
}

bool OrvaneMainWndCtrl::filmstripViewCanTrim() {
    return !isPlaying();
}

bool OrvaneMainWndCtrl::filmViewCanAddMultiFiles() {
    return false;
}

// ---- Files and the clip ----

void OrvaneMainWndCtrl::filmViewWillAddFile(const QStringList& paths) {
    QPointer<OrvaneMainWndCtrl> self(this);
    MainQueue::async([self, paths] {
        if (self)
            self->importLocalFiles(paths);
    });
}

void OrvaneMainWndCtrl::fileViewMediaObjectChanged(const std::shared_ptr<NRMediaObject>& obj) {
    importFinishInitNRTimelineObjct(std::dynamic_pointer_cast<NRTimelineObject>(obj));
}

// ---- Delete ----

// Removes the speed panel's current freeze frame when one stands at the player's frame, else its
// current mark when one holds that frame. The panel's current objects may be unset (the panel
// follows the player's reports), so each is checked before the clip is asked to remove it.
bool OrvaneMainWndCtrl::filmViewDeleteKeyDown() {
    if (!_timelineOject || !_playCtrl || !_playCtrl->_player)
        return false;
    const auto frame = static_cast<int32_t>(_playCtrl->_player->progress());
    SpeedViewController* panel = _speedViewCtr.get();
    if (_timelineOject->freezeFromFrameIndex(frame)) {
        if (panel) {
            if (panel->_timelineObj && panel->_freezeObj)
                panel->_timelineObj->removeFreezeObject(panel->_freezeObj);
            panel->_freezeObj.reset();
            panel->getAboutFreezeFrameValue();
        }
        return true;
    }
    if (_timelineOject->markInfoFromFrameIndex(frame)) {
        if (panel) {
            if (panel->_timelineObj && panel->_markInfoObj)
                panel->_timelineObj->removeMarkInfo(panel->_markInfoObj);
            panel->_markInfoObj.reset();
            panel->getAboutSpeedValue();
        }
        return true;
    }
    return false;
}
