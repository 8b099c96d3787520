/*
 * publish() stores the picture under the mutex and, when no delivery is pending, queues one on the
 * application object; deliver() clears the flag and hands the latest picture to every live view.
 * Setting and clearing scheduled_ under the mutex keeps at most one delivery queued.
 */
#include "Kest/Playback/KestFrameHandOff.h"

#include <QCoreApplication>

#include "Kest/Playback/KestPlayerViewWidget.h"

namespace kest {

void KestFrameHandOff::publish(std::shared_ptr<const KestPicture> picture) {
    std::lock_guard<std::mutex> lock(mutex_);
    latest_ = std::move(picture);
    // Without an application the picture is only stored; attach() picks it up later.
    if (scheduled_ || !QCoreApplication::instance())
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->deliver();
        },
        Qt::QueuedConnection);
}

std::shared_ptr<const KestPicture> KestFrameHandOff::latest() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return latest_;
}

void KestFrameHandOff::attach(KestPlayerViewWidget* view) {
    views_.append(view);
    view->setPicture(latest());
}

void KestFrameHandOff::detach(KestPlayerViewWidget* view) {
    views_.removeAll(view);
}

void KestFrameHandOff::deliver() {
    std::shared_ptr<const KestPicture> picture;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        picture = latest_;
        // Cleared before delivering, so a publish() arriving meanwhile schedules another delivery.
        scheduled_ = false;
    }
    // QPointer entries of destroyed views read null and are dropped.
    views_.removeAll(nullptr);
    for (const auto& view : views_)
        view->setPicture(picture);
}

}  // namespace kest
