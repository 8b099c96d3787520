/*
 * Builds and drives the filmstrip panel: a zoom row (slider, step buttons, fit button), a scroll
 * view holding the time ruler, and the FilmStripView stacked inside the ruler. view() builds
 * everything lazily, through loadView followed by awakeFromNib. The zoom itself lives in the
 * ruler. sliderValue_ mirrors it as kSliderMaximum minus zoom, kept between sliderMin_ (the fitted
 * zoom) and sliderMax_. Slider and button changes end in calAndChangeTimescaleViewSize, which
 * sizes the ruler, the scroll range and the strip from the clip's length. View resizes and key
 * presses reach this controller through event filters, and data notifications either redraw or
 * drop the clip.
 */
#include "ViewController/FilmStripViewCtrl/FilmStripViewCtrl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <limits>

#include "Modal/FilmStripStreamMgr.h"
#include "Modal/NRBaseConverter.h"
#include "Modal/NRMediaObject.h"
#include "Platform/ImageStore.h"
#include "Platform/L10n.h"
#include "Platform/NumberObject.h"
#include "Tools/ImageButton.h"
#include "Tools/QLBackgroundView.h"
#include "Tools/QLCustomSliderCell.h"
#include "Tools/QLUsefulFunctions.h"
#include "ViewController/FilmStripViewCtrl/FilmStripZoom.h"

namespace {

// The slider widget counts in hundredths; the controller keeps the exact value.
constexpr double kSliderSteps = 100;
constexpr int kButtonSize = 22;
constexpr int kSliderWidth = 140;
constexpr int kRowGap = 8;
constexpr int kRowRightMargin = 12;
const QColor kLineBoxColor(216, 218, 219);

// Truncates toward zero and saturates at the int32 limits. For example, 12.9 gives 12, -3.7 gives
// -3, and 1e12 gives the int32 maximum.
int32_t toPixel(double v) {
    return int32_t(std::clamp(std::trunc(v), double(std::numeric_limits<int32_t>::min()),
                              double(std::numeric_limits<int32_t>::max())));
}

}  // namespace

FilmStripViewCtrl::FilmStripViewCtrl(const QString& nibName, QObject* parent)
    : QObject(parent), nibName_(nibName) {
    // thumbImageWithTime takes the size through a pointer, so a mutable local copy of the const
    // argument is handed over.
    thumbnailLookup_ = [](const NRMediaObject& clip, int64_t timeMs, const QSizeF& size,
                          bool start) {
        QSizeF asked = size;
        return clip.thumbImageWithTime(timeMs, &asked, start);
    };
}

FilmStripViewCtrl::~FilmStripViewCtrl() {
    // The views keep raw pointers to this controller, so both delegates are cleared. The app-wide
    // filter is removed only if awakeFromNib installed it.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (monitorInstalled_ && qApp)
        qApp->removeEventFilter(this);
    if (timescaleView_)
        timescaleView_->delegate = nullptr;
    if (filmView_)
        filmView_->delegate = nullptr;
    // A view that was given a parent belongs to that parent; only a view that never got one is
    // deleted here.
    if (view_ && !view_->parent())
        delete view_;
}

QWidget* FilmStripViewCtrl::view() {
    // The first call builds and wires everything. setFilmStripMarginDist calls this just for that
    // effect.
    if (!view_) {
        loadView();
        awakeFromNib();
    }
    return view_;
}

// ---- Build ----

void FilmStripViewCtrl::loadView() {
    view_ = new QWidget;
    view_->setObjectName(nibName_);
    // This is only a starting size; ctrlViewFrameChanged lays out the children from the real size.
    view_->resize(834, 140);
    zoomRow_ = new QWidget(view_);
    sldFilmScale_ = new QLCustomSliderCell(Qt::Horizontal, zoomRow_);
    btnFitTimeline_ = new ImageButton(zoomRow_);
    btnIncTimelineScale_ = new ImageButton(zoomRow_);
    btnDecTimelineScale_ = new ImageButton(zoomRow_);
    lineBox_ = new QLBackgroundView(view_);
    scrollView_ = new FilmStripScrollView(view_);
    // The ruler lives in the scroll view's viewport. The strip view is created later, in
    // awakeFromNib, as the ruler's child.
    timescaleView_ = new TimeScaleView(scrollView_->viewport());

    // The step buttons' actions follow their look: the "incscale" button zooms out (a coarser
    // zoom), the "decscale" one zooms in.
    connect(btnIncTimelineScale_, &QAbstractButton::clicked, this, [this] { clickDecTimescale(); });
    connect(btnDecTimelineScale_, &QAbstractButton::clicked, this, [this] { clickIncTimescale(); });
    connect(btnFitTimeline_, &QAbstractButton::clicked, this, [this] { clickAutoFitTimescale(); });
    // The slider reports hundredths; for example, 4250 becomes 42.5.
    connect(sldFilmScale_, &QSlider::valueChanged, this,
            [this](int value) { setSliderValueByUser(value / kSliderSteps); });
    connect(scrollView_, &FilmStripScrollView::scrolled, this, [this](double x) { scrolled(x); });
    layoutZoomRow();
}

void FilmStripViewCtrl::awakeFromNib() {
    timescaleView_->delegate = this;
    sliderMax_ = kSliderMaximum;
    sliderMin_ = 0;
    // The slider runs opposite to the zoom number: a zoom of 3 gives a value of kSliderMaximum
    // minus 3, so a larger value means a smaller zoom.
    sliderValue_ = kSliderMaximum - timescaleView_->ruler.zoom();
    syncSlider();

    btnFitTimeline_->setImage(ImageStore::named(QStringLiteral("fit_timeline_normal")));
    btnFitTimeline_->setAlternateImage(ImageStore::named(QStringLiteral("fit_timeline_down")));
    btnFitTimeline_->setToolTip(L10n::tr("Zoom to Fit Timeline"));
    btnIncTimelineScale_->setImage(ImageStore::named(QStringLiteral("timeline_incscale_normal")));
    btnIncTimelineScale_->setAlternateImage(
        ImageStore::named(QStringLiteral("timeline_incscale_down")));
    btnIncTimelineScale_->setToolTip(L10n::tr("Zoom out"));
    btnDecTimelineScale_->setImage(ImageStore::named(QStringLiteral("timeline_decscale_normal")));
    btnDecTimelineScale_->setAlternateImage(
        ImageStore::named(QStringLiteral("timeline_decscale_down")));
    btnDecTimelineScale_->setToolTip(L10n::tr("Zoom in"));
    sldFilmScale_->setKnobNormalImage(
        ImageStore::named(QStringLiteral("timeline_sld_knob_normal")));
    sldFilmScale_->setKnobFocusImage(ImageStore::named(QStringLiteral("timeline_sld_knob_focus")));
    sldFilmScale_->setSliderTrackPosImage(
        ImageStore::named(QStringLiteral("timeline_sld_track_pos")));
    sldFilmScale_->setSliderTrackImage(ImageStore::named(QStringLiteral("timeline_sld_track_bk")));
    lineBox_->setBackgroundColor(kLineBoxColor);

    // The strip is a child of the ruler, and its height leaves room for the vernier head.
    filmView_ = new FilmStripView(timescaleView_);
    filmView_->delegate = this;
    filmView_->setBoundsSize(QSizeF(timescaleView_->boundsWidth(),
                                    std::max(0.0, timescaleView_->height() - vernerHeadHeight)));
    // With no clip, this sizes the ruler to the scroll width. It also sets the slider's minimum to
    // its current value and its maximum to kSliderMaximum.
    setMediaObj(nullptr);
    // This keeps the vernier drawn above the strip.
    filmView_->stackUnder(timescaleView_->vernierView());

    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, NRFilmstripDataChangedNotification, nullptr,
                       [this](const Notification& n) { filmstripDataChanged(n); });
    // The clip's clear request, posted by nobody today; a number 0 drops the clip.
    center.addObserver(this, NRMediaDrovikClipDataChangedNotification, nullptr,
                       [this](const Notification& n) { filmstripDataChanged(n); });
    // The filter on view_ catches its resizes. The filter on qApp sees key presses anywhere in the
    // application, which onMyKeydownEvent then screens.
    view_->installEventFilter(this);
    qApp->installEventFilter(this);
    monitorInstalled_ = true;
    ctrlViewFrameChanged();
}

void FilmStripViewCtrl::layoutZoomRow() {
    if (!view_)
        return;
    const int w = view_->width();
    zoomRow_->setGeometry(0, 0, w, int(kZoomRowHeight));
    // Centres the buttons vertically and places the row from right to left: fit, a double gap, the
    // decscale button, the slider, then the incscale button. For example, at width 834 these sit
    // at x 800, 762, 614 and 584.
    const int y = (int(kZoomRowHeight) - kButtonSize) / 2;
    int x = w - kRowRightMargin - kButtonSize;
    btnFitTimeline_->setGeometry(x, y, kButtonSize, kButtonSize);
    x -= 2 * kRowGap + kButtonSize;
    btnDecTimelineScale_->setGeometry(x, y, kButtonSize, kButtonSize);
    x -= kRowGap + kSliderWidth;
    sldFilmScale_->setGeometry(x, y, kSliderWidth, kButtonSize);
    x -= kRowGap + kButtonSize;
    btnIncTimelineScale_->setGeometry(x, y, kButtonSize, kButtonSize);
    // The line box is a one-point line along the bottom of the zoom row.
    lineBox_->setGeometry(0, int(kZoomRowHeight) - 1, w, 1);
}

bool FilmStripViewCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::Resize) {
        ctrlViewFrameChanged();
        // Returning false lets view_ still handle its own resize.
        return false;
    }
    // A key press travels from the focus widget up to its window; it is looked at once, where
    // it starts.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const QWidget* focus = QApplication::focusWidget();
        const QWidget* start = focus ? focus : QApplication::activeWindow();
        // Returning true from onMyKeydownEvent consumes the press, so it travels no further.
        if (watched == start)
            return onMyKeydownEvent(static_cast<QKeyEvent*>(event));
    }
    return false;
}

// ---- Zoom and geometry ----

int64_t FilmStripViewCtrl::clipMilliseconds() const {
    return mediaObj_ ? FilmStripZoom::clipMilliseconds(mediaObj_->orignSourceLength()) : 0;
}

double FilmStripViewCtrl::margins() const {
    // The total horizontal space the ruler keeps beside the time content: the gap before zero time
    // plus the margin on the right.
    return timescaleView_ ? timescaleView_->startPosOfZeroTime + timescaleView_->endPosMarginToRight
                          : 0;
}

double FilmStripViewCtrl::scrollWidth() const {
    return scrollView_ ? scrollView_->width() : 0;
}

void FilmStripViewCtrl::setRulerSize(double width, double height) {
    if (!timescaleView_ || !scrollView_)
        return;
    // Only the ruler's bounds width grows; the widget itself stays as wide as the viewport, and
    // the scroll view's document width follows the bounds width.
    timescaleView_->setBoundsWidth(width);
    timescaleView_->resize(scrollView_->viewport()->width(), int(height));
    scrollView_->setDocumentWidth(width);
    if (filmView_)
        filmView_->placeInParent();
}

void FilmStripViewCtrl::setStripSize(double width, double height) {
    if (filmView_)
        filmView_->setBoundsSize(QSizeF(width, height));
}

void FilmStripViewCtrl::syncSlider() {
    if (!sldFilmScale_)
        return;
    const QSignalBlocker block(sldFilmScale_);
    sldFilmScale_->setRange(int(std::lround(sliderMin_ * kSliderSteps)),
                            int(std::lround(sliderMax_ * kSliderSteps)));
    sldFilmScale_->setValue(int(std::lround(sliderValue_ * kSliderSteps)));
}

void FilmStripViewCtrl::setSliderValueByUser(double value) {
    // The value is clamped to the slider's range. changeTimescale then applies it as a zoom of
    // sliderMax_ minus the value.
    sliderValue_ = std::clamp(value, sliderMin_, sliderMax_);
    changeTimescale();
}

void FilmStripViewCtrl::changeTimescale() {
    if (!timescaleView_)
        return;
    timescaleView_->ruler.setZoom(sliderMax_ - sliderValue_);
    refreshView();
    // In auto-fit mode, the zoom just set is replaced by the fitted one.
    if (autoFitTimescale_)
        fitTimescale();
    else
        calAndChangeTimescaleViewSize();
}

void FilmStripViewCtrl::clickIncTimescale() {
    // At the slider's maximum, no finer zoom is taken, and the step buttons do nothing in auto-fit
    // mode.
    if (autoFitTimescale_ || !timescaleView_ || sliderValue_ == sliderMax_)
        return;
    // Never finer than the slider's maximum allows.
    const double zoom = timescaleView_->ruler.zoom() - 1;
    timescaleView_->ruler.setZoom(std::max(zoom, kSliderMaximum - sliderMax_));
    refreshView();
    calAndChangeTimescaleViewSize();
}

void FilmStripViewCtrl::clickDecTimescale() {
    if (autoFitTimescale_ || !timescaleView_ || sliderValue_ == sliderMin_)
        return;
    // Never coarser than the fitted zoom, the slider's minimum.
    const double zoom = timescaleView_->ruler.zoom() + 1;
    timescaleView_->ruler.setZoom(std::min(zoom, kSliderMaximum - sliderMin_));
    refreshView();
    calAndChangeTimescaleViewSize();
}

void FilmStripViewCtrl::fitTimescale() {
    if (!timescaleView_ || !scrollView_)
        return;
    const int64_t ms = clipMilliseconds();
    // Fitting needs a clip with a non-zero length. fitZoom picks a zoom for the scroll width minus
    // the margins, and that zoom becomes the slider's minimum, so the user can only zoom in from
    // the fit.
    if (mediaObj_ && ms != 0) {
        const int32_t available = toPixel(scrollWidth() - margins());
        const double zoom = FilmStripZoom::fitZoom(ms, available, timescaleView_->ruler.zoom());
        timescaleView_->ruler.setZoom(zoom);
        sliderMin_ = sliderValue_ = kSliderMaximum - zoom;
        syncSlider();
        setRulerSize(scrollWidth(), timescaleView_->height());
        calAndChangeTimescaleViewSize();
        return;
    }
    // With no clip, the vernier goes to 0, and the ruler and the strip take the scroll view's
    // width.
    changeVernierPosition(0);
    setRulerSize(scrollWidth(), timescaleView_->height());
    if (filmView_)
        setStripSize(timescaleView_->boundsWidth(), filmView_->boundsSize().height());
    refreshView();
}

void FilmStripViewCtrl::calAndChangeTimescaleViewSize() {
    if (!timescaleView_ || !scrollView_)
        return;
    const int64_t ms = clipMilliseconds();
    const double stripHeight = filmView_ ? filmView_->boundsSize().height() : 0;
    if (mediaObj_ && ms != 0) {
        // This is the clip's full pixel width at the current zoom. The ruler is at least as wide
        // as the scroll view, while the strip is only as wide as the content. For example, content
        // 500 and scroll width 834 give a ruler of 834 and a strip of 500.
        timescaleView_->maxWidthOfMaxTime = timescaleView_->ruler.timeToPixel(ms);
        const double content = timescaleView_->maxWidthOfMaxTime + margins();
        setRulerSize(std::max(scrollWidth(), content), timescaleView_->height());
        setStripSize(content, stripHeight);
        // This keeps the slider in step after a step button changed the zoom directly.
        sliderValue_ = kSliderMaximum - timescaleView_->ruler.zoom();
        syncSlider();
        refreshView();
        // Pixel positions change with the zoom, so the vernier is placed again for the current
        // time.
        changeVernierPosition(curPlayerTime_);
        return;
    }
    changeVernierPosition(0);
    setStripSize(timescaleView_->boundsWidth(), stripHeight);
    refreshView();
}

void FilmStripViewCtrl::setMediaObj(std::shared_ptr<NRMediaObject> obj) {
    mediaObj_ = std::move(obj);
    // The thumbnail size is taken from the clip, and it is left as it was when the clip is null.
    if (mediaObj_ && filmView_)
        filmView_->thumbSize = mediaObj_->sortSizeKeepResoulutionScale(filmViewThumbSize);
    fitTimescale();
    // With a clip, fitTimescale has just set sliderValue_ to the fit, so the fit becomes the
    // minimum and the slider starts fully zoomed out.
    sliderMin_ = sliderValue_;
    sliderMax_ = kSliderMaximum;
    syncSlider();
    refreshView();
}

void FilmStripViewCtrl::setAutoFitTimescale(bool autoFit) {
    autoFitTimescale_ = autoFit;
    if (!view_)
        return;
    // Auto-fit hides the zoom controls and the scroller, and gives the scroll view the whole view.
    zoomRow_->setVisible(!autoFit);
    lineBox_->setVisible(!autoFit);
    scrollView_->setHasHorizontalScroller(!autoFit);
    if (autoFit)
        scrollView_->setGeometry(0, 0, view_->width(), view_->height());
}

void FilmStripViewCtrl::ctrlViewFrameChanged() {
    if (!view_ || !scrollView_ || !timescaleView_)
        return;
    layoutZoomRow();
    const double w = view_->width();
    double h = view_->height();
    const double rowHeight = autoFitTimescale_ ? 0 : kZoomRowHeight;
    h -= rowHeight;
    scrollView_->setGeometry(0, int(rowHeight), int(w), int(std::max(0.0, h)));
    if (!autoFitTimescale_)
        h -= FilmStripScrollView::kScrollerHeight;
    h = std::max(0.0, h);
    setRulerSize(w, h);
    // The strip's height leaves room for the vernier head above it.
    setStripSize(timescaleView_->boundsWidth(), std::max(0.0, h - vernerHeadHeight));
    if (!autoFitTimescale_) {
        // Keeps the slider's relative position across a resize. The fraction is read before the
        // refit moves sliderMin_, then the value is restored at the same fraction of the new
        // range, and changeTimescale applies it.
        const double fraction = FilmStripZoom::sliderFraction(sliderValue_, sliderMin_, sliderMax_);
        fitTimescale();
        sliderValue_ = FilmStripZoom::valueAtFraction(fraction, sliderMin_, sliderMax_);
        syncSlider();
        changeTimescale();
    } else {
        fitTimescale();
    }
    refreshView();
    changeVernierPosition(curPlayerTime_);
}

void FilmStripViewCtrl::changeVernierPosition(double time) {
    curPlayerTime_ = time;
    if (!timescaleView_)
        return;
    // While a speed-mark edge is being trimmed, the vernier stays where it is, but curPlayerTime_
    // is still recorded.
    if (filmView_ && (filmView_->mouseType() == FilmStripMouseType::TrimLeft ||
                      filmView_->mouseType() == FilmStripMouseType::TrimRight))
        return;
    timescaleView_->changeVernierViewPosition(
        timescaleView_->ruler.timeToPixel(FilmStripZoom::clipMilliseconds(time)));
    if (scrollView_) {
        const QRectF visible = timescaleView_->visibleRect();
        const double vw = scrollView_->viewport()->width();
        // scrollTarget yields a new scroll x only when the vernier needs bringing into view;
        // otherwise the scroll position is kept.
        if (const std::optional<double> x = FilmStripZoom::scrollTarget(
                timescaleView_->vernierFrame().x(), visible.x(), vw, timescaleView_->boundsWidth()))
            scrollView_->scrollToX(*x);
    }
    refreshView();
}

void FilmStripViewCtrl::setFilmStripMarginDist(double left, double right, double top,
                                               double bottom) {
    // Ensures that the views exist before their margins are written.
    view();
    filmView_->topMargin = top;
    filmView_->bottomMargin = bottom;
    filmView_->startPosOfZeroTime = left;
    filmView_->endPosMarginToRight = right;
    timescaleView_->startPosOfZeroTime = left;
    timescaleView_->endPosMarginToRight = right;
    // The margins move where zero time sits, so the vernier is placed again.
    timescaleView_->changeVernierViewPosition(
        timescaleView_->ruler.timeToPixel(FilmStripZoom::clipMilliseconds(curPlayerTime_)));
}

double FilmStripViewCtrl::freezeMarkTimesWidth() const {
    if (!timescaleView_ || !filmView_)
        return 0;
    // freezeMarkWidth is turned into whole pixels, then into milliseconds by the ruler, then into
    // seconds.
    return timescaleView_->ruler.pixelToTime(toPixel(filmView_->freezeMarkWidth)) / 1000.0;
}

void FilmStripViewCtrl::refreshView() {
    if (filmView_)
        filmView_->setNeedsDisplayInVisibleRect();
}

void FilmStripViewCtrl::scrolled(double x) {
    // Live scrolling draws the ruler and the strip at once.
    if (timescaleView_) {
        timescaleView_->setScrollOffset(x);
        timescaleView_->repaint();
    }
    if (filmView_) {
        filmView_->setScrollOffset(x);
        filmView_->repaint();
    }
}

void FilmStripViewCtrl::filmstripDataChanged(const Notification& notification) {
    // A number object equal to 0 is a clear request and drops the clip. Any other notification
    // only redraws.
    if (isNumberObject(notification.object) && notification.object.toLongLong() == 0) {
        setMediaObj(nullptr);
        if (delegate)
            delegate->fileViewMediaObjectChanged(nullptr);
        return;
    }
    refreshView();
}

bool FilmStripViewCtrl::deleteKeyApplies(bool ownWindowIsActive, bool editingText, int key) {
    // Backspace or Delete counts only while this view's window is active and no text is being
    // edited.
    return ownWindowIsActive && !editingText && (key == Qt::Key_Backspace || key == Qt::Key_Delete);
}

bool FilmStripViewCtrl::onMyKeydownEvent(QKeyEvent* event) {
    if (!event || !view_)
        return false;
    const QWidget* window = view_->window();
    const bool active = QApplication::activeWindow() == window;
    const bool editing = isEditingText(window->focusWidget());
    if (!deleteKeyApplies(active, editing, event->key()))
        return false;
    // This is true only when the delegate handles the key, and eventFilter then consumes the
    // press.
    return delegate && delegate->filmViewDeleteKeyDown();
}
