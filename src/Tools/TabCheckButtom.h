#pragma once

#include "Tools/QLCustomCheckboxCell.h"

// A header's check box. Only its first 20 points (the box) take a click; a press elsewhere, on
// its title, goes on to the header, whose click expands or collapses the section. Main thread.
class TabCheckButtom : public QLCustomCheckboxCell {
    Q_OBJECT
  public:
    explicit TabCheckButtom(QWidget* parent = nullptr);

    // Whether a press at `pos` (widget coordinates) belongs to the box.
    bool hitsBox(const QPointF& pos) const;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};
