#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

class QWidget;
class TabSelectView;

// Supplies the sections of a TabSelectView. The content views belong to the data source: the
// list shows them and takes them back out, and never deletes them. Optional questions answer
// std::nullopt when the data source leaves them unanswered. Main thread.
class TabSelectViewDataSource {
  public:
    virtual ~TabSelectViewDataSource() = default;

    // Required: the section count, and each section's content view (may be null).
    virtual int64_t numberOfTabs(TabSelectView* list) = 0;
    virtual QWidget* tabSelectViewObjectAtIndex(TabSelectView* list, int64_t index) = 0;

    // False hides every header; the headers keep their space.
    virtual std::optional<bool> needShowAllTabs(TabSelectView*) { return std::nullopt; }
    // Whether the section is expanded. Unanswered, a section counts as expanded.
    virtual std::optional<bool> tabSelectViewIsExpandIndex(TabSelectView*, int64_t) {
        return std::nullopt;
    }
    // Whether the header carries a check box instead of a title. Unanswered: no check box.
    virtual std::optional<bool> needCheckBox(TabSelectView*, int64_t) { return std::nullopt; }
    // The check box's state (1 on, 0 off; unanswered: 1) and title (unanswered: "").
    virtual std::optional<int32_t> checkBoxState(TabSelectView*, int64_t) { return std::nullopt; }
    virtual std::optional<QString> checkBoxTitle(TabSelectView*, int64_t) { return std::nullopt; }
    // Declared for data sources; the list never asks it.
    virtual std::optional<QList<int64_t>> defaultShowTabIndex(TabSelectView*) {
        return std::nullopt;
    }
    // The title of a header without a check box; nothing: no title.
    virtual std::optional<QString> tabTitleObjectAtIndex(int64_t) { return std::nullopt; }
};
