#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

class QWindow;

// The sheets that have ended, each with the window it was last attached to. The window system
// may hand a sheet shown only briefly the keyboard after it has ended and gone; its window then
// takes the keyboard back. Only a sheet's latest end matters, and only while it is not attached
// again and both it and its window exist: one record per sheet, so a sheet that lives on (the
// import sheet, a shared alert) and ends again and again keeps a single record. Main thread only.
class EndedSheets {
  public:
    struct Entry {
        QPointer<QWidget> sheet;
        QPointer<QWidget> parent;
    };

    // `sheet` has ended while attached to `parent`: replaces the sheet's earlier record.
    void ended(QWidget* sheet, QWidget* parent);
    // `sheet` is attached again: its record goes.
    void begun(QWidget* sheet);
    // The ended sheet whose window is `focused`, with the window it was last attached to; none
    // when `focused` is no ended sheet's window.
    std::optional<Entry> find(const QWindow* focused) const;
    // The records kept, those of destroyed widgets included until the next end.
    size_t size() const { return entries_.size(); }

  private:
    std::vector<Entry> entries_;
};
