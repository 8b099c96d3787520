#pragma once

// The X server's keyboard, past Qt: for the window beneath an ended sheet, which Qt may go on
// taking for unfocused after a late focus-in for the sheet (SheetHost), and for the tests that
// send such a late focus-in themselves. Every call answers false where Qt does not run on X11
// (offscreen, Wayland). Main thread.

class QWindow;

namespace X11Focus {

// Whether the X server gives its keyboard to `window` now.
bool holdsKeyboard(QWindow* window);
// Sends `window`, through the server, the focus-in the server sends a window that takes the
// keyboard, whatever the server's keyboard does.
bool sendFocusIn(QWindow* window);

}  // namespace X11Focus
