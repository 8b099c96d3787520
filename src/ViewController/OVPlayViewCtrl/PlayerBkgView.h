#pragma once

#include <QWidget>

// The dark background of the preview, holding the engine's picture view and the two captions.
// Main thread.
class PlayerBkgView : public QWidget {
    Q_OBJECT
  public:
    static inline const QColor kBackgroundColor{50, 50, 50};

    explicit PlayerBkgView(QWidget* parent = nullptr) : QWidget(parent) {}

  protected:
    void paintEvent(QPaintEvent* event) override;
};
