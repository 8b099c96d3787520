// The filmstrip controller's answers to its two views: thumbnails, mark images, drawing
// defaults, presses turned into playhead times, edits and drops passed on.
#include <algorithm>
#include <limits>

#include "Modal/NRMediaObject.h"
#include "Platform/ImageStore.h"
#include "ViewController/FilmStripViewCtrl/FilmStripMarkImages.h"
#include "ViewController/FilmStripViewCtrl/FilmStripViewCtrl.h"

namespace {

// Clamps to the int32 range before the cast so that a far-off pixel cannot overflow it, and
// truncates toward zero; for example 3.0e9 becomes 2147483647 and 12.7 becomes 12.
int32_t pixelOf(double v) {
    return int32_t(std::clamp(v, double(std::numeric_limits<int32_t>::min()),
                              double(std::numeric_limits<int32_t>::max())));
}

}  // namespace

// ---- Ruler ----

std::optional<QColor> FilmStripViewCtrl::timeScaleBkColor() {
    return delegate ? delegate->defaultDrawBkColor() : std::nullopt;
}

QImage FilmStripViewCtrl::timeScaleBkImage() {
    return delegate ? delegate->defaultDrawBkImage() : QImage();
}

// The ruler drags in milliseconds. When the playhead's middle column reaches or passes the clip's
// end pixel, the full orignSourceLength is reported instead of the converted time. For example,
// with zero at 10 and the end at 500, a head at 506 of width 9 has its centre at 510 and reports
// the full length.
void FilmStripViewCtrl::timeScaleDraggingChangedPosition(int64_t time) {
    double seconds = time / 1000.0;
    if (mediaObj_ && timescaleView_) {
        const QRectF head = timescaleView_->vernierFrame();
        const double centre = head.x() + (head.width() - 1) / 2;
        if (centre >= timescaleView_->startPosOfZeroTime + timescaleView_->maxWidthOfMaxTime)
            seconds = mediaObj_->orignSourceLength();
    }
    reportTime(seconds);
}

// With no delegate every operation is allowed. While a clip is set the ruler refuses. With no
// clip, the delegate decides whether a drop may be taken.
bool FilmStripViewCtrl::timeScaleCanOperation() {
    if (!delegate)
        return true;
    if (mediaObj_)
        return false;
    return delegate->filmViewCanOperation();
}

bool FilmStripViewCtrl::timeScaleCanAddMultiFiles() {
    return delegate ? delegate->filmViewCanAddMultiFiles() : true;
}

void FilmStripViewCtrl::timeScaleWillAddFiles(const QStringList& paths) {
    if (delegate)
        delegate->filmViewWillAddFile(paths);
}

// ---- Strip ----

bool FilmStripViewCtrl::canTrimFilmStripView() {
    return delegate ? delegate->filmstripViewCanTrim() : true;
}

// Records are asked for only while both a clip and a delegate exist. Otherwise the answer is none,
// which the view counts as empty.
std::optional<std::vector<MarkInfo>> FilmStripViewCtrl::markInfomation() {
    if (!mediaObj_ || !delegate)
        return std::nullopt;
    return delegate->filmViewMarkInfomation();
}

void FilmStripViewCtrl::reportTime(double seconds) {
    if (delegate)
        delegate->filmStripVernierPositionChanged(seconds);
}

// A negative press is read at pixel 0. A press at or past the end pixel reports the clip's full
// source length; for example, with the end at 500, a press at 520 does.
void FilmStripViewCtrl::mouseDownAtPosition(int32_t pos) {
    if (!mediaObj_ || !timescaleView_)
        return;
    const int64_t ms = timescaleView_->ruler.pixelToTime(std::max(pos, 0));
    reportTime(pos < pixelOf(timescaleView_->maxWidthOfMaxTime) ? ms / 1000.0
                                                                : mediaObj_->orignSourceLength());
}

void FilmStripViewCtrl::mouseDownAtFreezeObject(const MarkPresentObject& obj) {
    if (delegate && !std::holds_alternative<std::monostate>(obj))
        delegate->filmStripVernierPositionChangedEx(obj);
}

// The playhead follows the drag even without a clip, but a time is reported only while one is set.
// The end test matches mouseDownAtPosition.
void FilmStripViewCtrl::mouseDraggingToChangeMarkInfoPos(int32_t pos) {
    if (!timescaleView_)
        return;
    timescaleView_->changeVernierViewPosition(pos);
    if (!mediaObj_)
        return;
    reportTime(pos >= pixelOf(timescaleView_->maxWidthOfMaxTime)
                   ? mediaObj_->orignSourceLength()
                   : timescaleView_->ruler.pixelToTime(pos) / 1000.0);
}

// The delegate writes the edit into the clip and answers the playhead's pixel and time. The strip
// is repainted so the changed record is drawn, and the time is then reported like a press.
void FilmStripViewCtrl::markInfoChanged(const MarkInfo& markInfo, bool isSyncData) {
    if (!delegate)
        return;
    const auto [pixel, seconds] = delegate->filmViewMarkInfoChanged(markInfo, isSyncData);
    if (filmView_)
        filmView_->update();
    // The playhead moves with the dragged edge, also while following the player is suspended.
    if (timescaleView_)
        timescaleView_->changeVernierViewPosition(pixel);
    reportTime(seconds);
}

bool FilmStripViewCtrl::defaultDash() {
    return delegate ? delegate->defaultDrawDash() : false;
}

QImage FilmStripViewCtrl::defaultTipImage() {
    return delegate ? delegate->defaultDrawTipImage() : QImage();
}

std::optional<QString> FilmStripViewCtrl::defaultDrawText() {
    return delegate ? delegate->defaultDrawBkText() : std::nullopt;
}

std::optional<QColor> FilmStripViewCtrl::defaultTextColor() {
    return delegate ? delegate->defaultDrawTextColor() : std::nullopt;
}

// The tile's pixel becomes milliseconds through the ruler. A first lookup only checks for a ready
// thumbnail; a miss triggers a second call that starts extraction, and a null image is returned.
QImage FilmStripViewCtrl::image(double position, const QSizeF& imageSize) {
    if (!mediaObj_ || !timescaleView_ || !thumbnailLookup_)
        return {};
    const int64_t t = timescaleView_->ruler.pixelToTime(pixelOf(position));
    QImage found = thumbnailLookup_(*mediaObj_, t, imageSize, false);
    if (!found.isNull())
        return found;
    // Never waits: start the background extraction and draw the previous tile meanwhile.
    thumbnailLookup_(*mediaObj_, t, imageSize, true);
    return {};
}

// The kind arrives as an int and is cast back. Without a delegate no image is made. When the
// helper gives no name, the result is a null image, and the view leaves that part out.
QImage FilmStripViewCtrl::markImageOfKind(int kind, const MarkInfo& markInfo) {
    using namespace FilmStripMarkImages;
    const Kind k = Kind(kind);
    if (!delegate)
        return {};
    // Icons test the record first and ask for focus only when one is due.
    if ((k == Kind::Speed || k == Kind::Reverse || k == Kind::Replay) && !iconDue(k, markInfo))
        return {};
    const bool focus = delegate->markInfoIsFocus(markInfo);
    const std::optional<QString> name = imageName(k, markInfo, focus);
    return name ? ImageStore::named(*name) : QImage();
}

QImage FilmStripViewCtrl::markImage(const MarkInfo& markInfo) {
    return markImageOfKind(int(FilmStripMarkImages::Kind::Mark), markInfo);
}

QImage FilmStripViewCtrl::speedMarkBackgroundImage(const MarkInfo& markInfo) {
    return markImageOfKind(int(FilmStripMarkImages::Kind::SpeedBackground), markInfo);
}

QImage FilmStripViewCtrl::speedMarkImage(const MarkInfo& markInfo) {
    return markImageOfKind(int(FilmStripMarkImages::Kind::Speed), markInfo);
}

QImage FilmStripViewCtrl::reverseMarkImage(const MarkInfo& markInfo) {
    return markImageOfKind(int(FilmStripMarkImages::Kind::Reverse), markInfo);
}

QImage FilmStripViewCtrl::replayMarkImage(const MarkInfo& markInfo) {
    return markImageOfKind(int(FilmStripMarkImages::Kind::Replay), markInfo);
}
