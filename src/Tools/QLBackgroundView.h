#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

// A view that fills its bounds with a colour; without one, light grey 229. Main thread.
class QLBackgroundView : public QWidget {
    Q_OBJECT
  public:
    static inline const QColor kDefaultColor{229, 229, 229};

    explicit QLBackgroundView(QWidget* parent = nullptr);

    // The stored colour; nothing when none is set (not the default grey).
    std::optional<QColor> backgroundColor() const { return backgroundColor_; }
    // Stores the colour (nothing allowed) and repaints the whole view.
    void setBackgroundColor(std::optional<QColor> color);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<QColor> backgroundColor_;
};
