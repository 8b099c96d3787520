/*
 * Keeps a flat list of ended sheet/parent pairs. Each ended or begun call prunes records whose
 * widgets were destroyed (their QPointers read null), and find matches a sheet by its native
 * window handle.
 */
#include "Platform/EndedSheets.h"

#include <QWindow>

void EndedSheets::ended(QWidget* sheet, QWidget* parent) {
    // Dropping the sheet's own record before appending keeps one record per sheet; a null argument
    // only prunes.
    std::erase_if(entries_,
                  [sheet](const Entry& e) { return !e.sheet || !e.parent || e.sheet == sheet; });
    if (sheet && parent)
        entries_.push_back({sheet, parent});
}

void EndedSheets::begun(QWidget* sheet) {
    std::erase_if(entries_, [sheet](const Entry& e) { return !e.sheet || e.sheet == sheet; });
}

std::optional<EndedSheets::Entry> EndedSheets::find(const QWindow* focused) const {
    if (!focused)
        return std::nullopt;
    for (const Entry& e : entries_) {
        if (e.sheet && e.parent && e.sheet->windowHandle() == focused)
            return e;
    }
    return std::nullopt;
}
