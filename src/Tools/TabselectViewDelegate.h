#pragma once

#include <cstdint>
#include <optional>

class TabCheckButtom;
class TabSelectButton;
class TabSelectView;

// Told of header clicks, check-box clicks and hover, and may restyle headers and check boxes
// while the list builds them. Every method is optional. A delegate may call reloadData from
// inside any of them. Main thread.
class TabselectViewDelegate {
  public:
    virtual ~TabselectViewDelegate() = default;

    // A header was clicked; `buttonState` is the new expanded flag.
    virtual void tabSelectViewIsNeedChangeExpandOrNotStateIndex(TabSelectView*, int64_t index,
                                                                bool buttonState) {
        (void)index, (void)buttonState;
    }
    // A header check box was clicked; `buttonState` is the box's state after the click.
    virtual void tabSelectViewIsNeedChangeEnableOrNotEffectIndex(TabSelectView*, int64_t index,
                                                                 bool buttonState) {
        (void)index, (void)buttonState;
    }
    // The pointer entered or moved over a header (repeated on every move).
    virtual void tabSelectViewTrackingMouseMoveEnterTabButton(TabSelectView*, TabSelectButton*) {}
    // The pointer left the list; the button is always null.
    virtual void tabSelectViewTrackingMouseMoveExitTabButton(TabSelectView*, TabSelectButton*) {}
    // A header was built, before it is laid out.
    virtual void tabSelectViewUpdataTabButton(TabSelectView*, TabSelectButton*, int64_t) {}
    // A header check box was built, before its width and state are applied.
    virtual void tabSelectViewUpdateCheckBoxButton(TabSelectView*, TabCheckButtom*, int64_t) {}
    // A header check box was clicked; false turns it off again. Unanswered: no change.
    virtual std::optional<bool> tabSelectViewCheckBoxCanChangeOnState(TabSelectView*) {
        return std::nullopt;
    }
};
