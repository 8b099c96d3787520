/*
 * Draws a filmstrip area showing the open clip's file name and a playhead, and routes file drops
 * to the controller's delegate. The controller builds the view on first use and wires its drop
 * callbacks to acceptsDrop and to the delegate. The playhead's pixel offset is recomputed when the
 * time or the left margin changes. A drop is taken only while a delegate is set, no clip is open
 * and exactly one local file with a listed extension is offered.
 */
#include "OrvaneMainWndCtrl/StandIns/FilmStripViewCtrlStandIn.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>

#include "Modal/NRMediaObject.h"
#include "Modal/OrvaneSupportFileTypes.h"
#include "OrvaneMainWndCtrl/StandIns/StandInCallLog.h"

namespace {
// Non-local URLs are skipped, and a null mime gives an empty list.
QStringList localPaths(const QMimeData* mime) {
    QStringList paths;
    if (mime)
        for (const QUrl& url : mime->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
    return paths;
}
}  // namespace

FilmStripViewStandIn::FilmStripViewStandIn(QWidget* parent) : QWidget(parent) {
    setAcceptDrops(true);
}

void FilmStripViewStandIn::dragEnterEvent(QDragEnterEvent* event) {
    // Without an acceptsFiles callback, or when it answers false, the drag is left unaccepted and
    // is refused.
    if (acceptsFiles && acceptsFiles(localPaths(event->mimeData())))
        event->acceptProposedAction();
}

void FilmStripViewStandIn::dropEvent(QDropEvent* event) {
    const QStringList paths = localPaths(event->mimeData());
    // Both callbacks are required; a refused drop leaves the event unaccepted.
    if (!acceptsFiles || !acceptsFiles(paths) || !filesDropped)
        return;
    event->acceptProposedAction();
    filesDropped(paths);
}

void FilmStripViewStandIn::setNeedsDisplayInRect(const QRectF& rect) {
    ++redrawRequests_;
    StandInCallLog::record(QStringLiteral("FilmStrip.filmView.setNeedsDisplayInRect"));
    update(rect.toAlignedRect());
}

void FilmStripViewStandIn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(235, 235, 235));
    // The strip is inset by timeZeroX on both sides, 24 px from the top and 10 px from the bottom;
    // e.g. a 400x100 widget with timeZeroX 20 gives (20, 24, 360, 66).
    const QRect strip(int(timeZeroX), 24, width() - 2 * int(timeZeroX), height() - 34);
    if (strip.width() <= 0 || strip.height() <= 0)
        return;
    p.fillRect(strip, caption.isEmpty() ? QColor(220, 220, 220) : QColor(90, 90, 90));
    if (!caption.isEmpty()) {
        p.setPen(Qt::white);
        p.drawText(strip.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, caption);
        p.setPen(QColor(63, 154, 160));
        // The playhead is drawn only when there is a caption, that is, while a clip with a file
        // name is open.
        const int x = int(timeZeroX + playheadX);
        p.fillRect(QRect(x - 1, 4, 3, height() - 8), QColor(63, 154, 160));
    }
}

FilmStripViewCtrlStandIn::FilmStripViewCtrlStandIn(const QString& nibName) : nibName_(nibName) {}

// The QPointer is null if the view was already destroyed, which makes this delete a no-op.
FilmStripViewCtrlStandIn::~FilmStripViewCtrlStandIn() {
    delete filmView.data();
}

void FilmStripViewCtrlStandIn::loadView() {
    if (filmView)
        return;
    StandInCallLog::record(QStringLiteral("FilmStrip.loadView()"));
    filmView = new FilmStripViewStandIn;
    filmView->setObjectName(nibName_);
    filmView->acceptsFiles = [this](const QStringList& paths) { return acceptsDrop(paths); };
    filmView->filesDropped = [this](const QStringList& paths) {
        if (delegate)
            delegate->filmViewWillAddFile(paths);
    };
}

QWidget* FilmStripViewCtrlStandIn::view() {
    loadView();
    return filmView;
}

void FilmStripViewCtrlStandIn::setAutoFitTimescale(bool fit) {
    autoFitTimescale_ = fit;
}

void FilmStripViewCtrlStandIn::setFilmStripMarginDist(double left, double, double, double) {
    loadView();
    filmView->timeZeroX = left;
    // Recomputes the playhead with the new margin, using the last time that was stored.
    changeVernierPosition(currentTime_);
}

void FilmStripViewCtrlStandIn::setMediaObj(const std::shared_ptr<NRMediaObject>& obj) {
    StandInCallLog::record(QStringLiteral("FilmStrip.mediaObj(%1)")
                               .arg(obj ? QStringLiteral("clip") : QStringLiteral("none")));
    mediaObj_ = obj;
    loadView();
    // The caption is the last '/'-separated part of the path, e.g. "/v/a.mp4" gives "a.mp4".
    filmView->caption = obj ? obj->filePath().section(QLatin1Char('/'), -1) : QString();
    filmView->update();
}

void FilmStripViewCtrlStandIn::changeVernierPosition(double time) {
    currentTime_ = time;
    if (!filmView)
        return;
    // The time is stored even with no view yet; e.g. a 10 s clip, a 360 px strip and 2.5 s give 90
    // px, and no clip or a zero length gives 0.
    const double length = mediaObj_ ? mediaObj_->orignSourceLength() : 0;
    const double width = filmView->width() - 2 * filmView->timeZeroX;
    filmView->playheadX = length > 0 ? time / length * width : 0;
    filmView->update();
}

bool FilmStripViewCtrlStandIn::acceptsDrop(const QStringList& paths) const {
    if (!delegate || mediaObj_ || paths.size() != 1)
        return false;
    const QString name = QFileInfo(paths.front()).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A name without a dot is used whole as the extension; the result is lower-cased, e.g.
    // "Clip.MP4" gives "mp4".
    const QString extension = (dot < 0 ? name : name.mid(dot + 1)).toLower();
    return g_orvaneSupportFileTypes().contains(extension);
}
