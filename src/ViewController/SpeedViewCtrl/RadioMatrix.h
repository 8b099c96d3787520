#pragma once

#include <QButtonGroup>
#include <QStringList>
#include <QWidget>
#include <vector>

class QLCustomRadioCell;

// One column of radio cells, exactly one selected, 22 points a row. A click on a cell selects
// its row and emits `action`. Main thread.
class RadioMatrix : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kRowHeight = 22;

    RadioMatrix(const QStringList& titles, QWidget* parent = nullptr);

    int numberOfRows() const { return int(cells_.size()); }
    QLCustomRadioCell* cellAtRow(int row) const;  // null outside the rows
    // The selected row; -1 when none is.
    int selectedRow() const;
    // Selects the row without emitting; a row outside the rows changes nothing.
    void selectCellAtRow(int row);

  signals:
    void action();

  private:
    QButtonGroup group_;
    std::vector<QLCustomRadioCell*> cells_;
};
