/*
 * Wraps one KestPlayerViewWidget as an IPlayerView. Construction places and shows the widget and
 * attaches it to the player's frame hand-off; destruction detaches and deletes it. A QPointer
 * tracks the widget, so a widget deleted along with its parent is seen as null and no longer
 * touched.
 */
#include "Kest/Playback/KestPlayerView.h"

#include "Kest/Edit/KestRenderSource.h"
#include "Kest/Playback/KestFrameHandOff.h"
#include "Kest/Playback/KestPlayerViewWidget.h"

namespace kest {

KestPlayerView::KestPlayerView(std::shared_ptr<KestFrameHandOff> handOff, QWidget* parent,
                               const KestRect& box)
    : handOff_(std::move(handOff)), widget_(new KestPlayerViewWidget(parent)) {
    // The box is in parent coordinates, with right and bottom exclusive. For example, left 10 and
    // right 330 give a width of 320.
    widget_->setGeometry(box.left, box.top, box.right - box.left, box.bottom - box.top);
    widget_->show();
    handOff_->attach(widget_);
}

KestPlayerView::~KestPlayerView() {
    // The QPointer is null if the parent already deleted the widget. Detach and delete are then
    // skipped.
    if (widget_) {
        handOff_->detach(widget_);
        delete widget_.data();
    }
}

HRESULT KestPlayerView::SetSource(IUnknown* renderSource, int32_t mode) {
    // Mode 0 draws at the picture's own size and mode 1 scales with the aspect kept, as the widget
    // does.
    if (mode != 0 && mode != 1)
        return E_INVALIDARG;
    if (renderSource && !timelineStateOf(renderSource))
        return E_INVALIDARG;
    // Holds a reference to the source. The view draws whatever its player hands off, so the source
    // only switches showing on or off.
    source_ = KestComPtr<IUnknown>(renderSource);
    if (widget_)
        widget_->setShowing(renderSource != nullptr, mode);
    return S_OK;
}

QWidget* KestPlayerView::GetNativeView() {
    return widget_.data();
}

KestPlayerViewWidget* KestPlayerView::widget() const {
    return widget_.data();
}

}  // namespace kest
