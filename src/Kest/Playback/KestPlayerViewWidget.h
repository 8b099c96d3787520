#pragma once

// The widget of a player view: paints the latest picture of its player scaled to fit its size
// keeping the aspect (mode 1) or at the picture's own size, centred (mode 0), on black; black
// while it has no source. Main thread only.

#include <QWidget>
#include <memory>

#include "Kest/Media/KestPicture.h"

namespace kest {

class KestPlayerViewWidget final : public QWidget {
  public:
    explicit KestPlayerViewWidget(QWidget* parent);

    void setPicture(std::shared_ptr<const KestPicture> picture);
    std::shared_ptr<const KestPicture> picture() const { return picture_; }
    void setShowing(bool showing, int mode);
    bool showing() const { return showing_; }

    // Where the picture is drawn in widget coordinates (empty when nothing is drawn).
    QRect pictureRect() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::shared_ptr<const KestPicture> picture_;
    bool showing_ = false;
    int mode_ = 1;
};

}  // namespace kest
