#pragma once

// A player's view (IPlayerView): owns the widget that shows the player's pictures, a child of
// the parent given at creation. The widget goes with its parent; the view then answers null for
// its native view. Main thread only.

#include <QPointer>
#include <memory>

#include "Kest/Runtime/IPlayerView.h"
#include "Kest/Runtime/KestComPtr.h"
#include "Kest/Runtime/KestObject.h"

namespace kest {

class KestFrameHandOff;
class KestPlayerViewWidget;

class KestPlayerView final : public KestObject<IPlayerView> {
  public:
    KestPlayerView(std::shared_ptr<KestFrameHandOff> handOff, QWidget* parent, const KestRect& box);

    HRESULT SetSource(IUnknown* renderSource, int32_t mode) override;
    QWidget* GetNativeView() override;

    KestPlayerViewWidget* widget() const;

  private:
    ~KestPlayerView() override;

    std::shared_ptr<KestFrameHandOff> handOff_;
    QPointer<KestPlayerViewWidget> widget_;
    KestComPtr<IUnknown> source_;
};

}  // namespace kest
