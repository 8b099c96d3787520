#pragma once

// The hand-off of shown pictures from the player's engine thread to its views on the main
// thread: one slot holding the latest picture. publish() replaces what is in the slot (an older
// picture not yet drawn is dropped, never queued) and schedules at most one delivery on the main
// thread, which gives the latest picture to every attached view.
//
// Thread contract: publish() and latest() any thread; attach(), detach() main thread.

#include <QList>
#include <QPointer>
#include <memory>
#include <mutex>

#include "Kest/Media/KestPicture.h"

namespace kest {

class KestPlayerViewWidget;

class KestFrameHandOff : public std::enable_shared_from_this<KestFrameHandOff> {
  public:
    void publish(std::shared_ptr<const KestPicture> picture);
    std::shared_ptr<const KestPicture> latest() const;

    void attach(KestPlayerViewWidget* view);
    void detach(KestPlayerViewWidget* view);

  private:
    void deliver();

    mutable std::mutex mutex_;
    std::shared_ptr<const KestPicture> latest_;
    bool scheduled_ = false;
    QList<QPointer<KestPlayerViewWidget>> views_;  // main thread only
};

}  // namespace kest
