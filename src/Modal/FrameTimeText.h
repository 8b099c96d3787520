#pragma once

#include <QString>
#include <cstdint>

// The time text of the preview and the player, "hh:mm:ss:ff": the second that holds a frame's
// start, and ff the frame's place within that second, counted from the first frame that starts
// in it. ff runs from 0 to the rate rounded up less one at every rate, also fractional ones (a
// second at 29.97 fps holds the starts of 29 or 30 frames). At least two digits each. A rate that
// is not positive counts as 25. No state; any thread.

// The text of frame `frame` (clamped to 0 .. 2^31 - 1, the engine's frame range).
QString frameTimeText(int64_t frame, double frameRate);

// The text of the frame shown at `seconds`. A time a little short of a frame's start, as ticks
// and milliseconds round it, counts as that frame; negative and non-finite times count as 0.
QString frameTimeTextOfTime(double seconds, double frameRate);
