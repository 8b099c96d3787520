#pragma once

#include <QAbstractButton>
#include <QColor>
#include <memory>

#include "Tools/PIPTriangleButtonCell.h"
#include "Tools/PointerControl.h"

// A section header: background fill, a split line along its top edge, then its cell's
// triangle and title. Main thread.
class TabSelectButton : public PointerControl<QAbstractButton> {
    Q_OBJECT
  public:
    static inline const QColor kDefaultBackgroundColor{234, 234, 234};
    static inline const QColor kDefaultSplitLineColor{208, 207, 206};

    explicit TabSelectButton(QWidget* parent = nullptr);
    ~TabSelectButton() override;

    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& color);  // invalid: the default grey
    QColor splitLineColor() const { return splitLineColor_; }
    void setSplitLineColor(const QColor& color);  // invalid: the default

    PIPTriangleButtonCell* cell() const { return cell_.get(); }
    void setCell(std::unique_ptr<PIPTriangleButtonCell> cell);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor backgroundColor_;
    QColor splitLineColor_;
    std::unique_ptr<PIPTriangleButtonCell> cell_;
};
