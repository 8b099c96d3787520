/*
 * Builds one radio cell per title, stacked kRowHeight apart in an exclusive QButtonGroup. The
 * first cell starts checked.
 */
#include "ViewController/SpeedViewCtrl/RadioMatrix.h"

#include "Tools/QLCustomRadioCell.h"

RadioMatrix::RadioMatrix(const QStringList& titles, QWidget* parent) : QWidget(parent) {
    group_.setExclusive(true);
    int row = 0;
    for (const QString& title : titles) {
        auto* cell = new QLCustomRadioCell(this);
        cell->setText(title);
        cell->setCheckable(true);
        cell->setGeometry(0, row * kRowHeight, 200, kRowHeight);
        // The button id is the row, so checkedId() answers the selected row directly, or -1 when
        // none is checked.
        group_.addButton(cell, row);
        cells_.push_back(cell);
        ++row;
    }
    if (!cells_.empty())
        cells_.front()->setChecked(true);
    // idClicked comes from clicks only, not from setChecked, which is why selectCellAtRow stays
    // silent.
    connect(&group_, &QButtonGroup::idClicked, this, [this] { emit action(); });
}

QLCustomRadioCell* RadioMatrix::cellAtRow(int row) const {
    return row >= 0 && row < numberOfRows() ? cells_[size_t(row)] : nullptr;
}

int RadioMatrix::selectedRow() const {
    return group_.checkedId();
}

void RadioMatrix::selectCellAtRow(int row) {
    if (QLCustomRadioCell* cell = cellAtRow(row))
        cell->setChecked(true);
}
