#!/usr/bin/env bash
# Runs a command on its own Xvfb with a window manager (openbox), as on a user's desktop: the
# window manager activates the windows that are shown and hands them the keyboard, which a bare
# X server does not. Starts both, waits until the window manager has taken the screen, runs the
# command, stops both and answers the command's status.
# Usage: xvfb-wm-run.sh <command> [arguments...]
set -euo pipefail

[ $# -gt 0 ] || { echo "usage: $0 <command> [arguments...]" >&2; exit 2; }
# Seconds to wait for a server to start before calling it hung: the tests' hang guard for real
# work (tests/support/HangGuard.h), which a slow or busy machine never meets.
hang_guard=600

xvfb_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to the pipe.
fifo_dir=$(mktemp -d)
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$fifo_dir/display" &
xvfb_pid=$!
read -r -t "$hang_guard" display <"$fifo_dir/display" || { echo "xvfb-wm-run: Xvfb did not start" >&2; exit 1; }
rm -rf "$fifo_dir"
export DISPLAY=":$display"

# openbox now and then exits at once while another X server of the test run starts beside it
# (seen on two busy cores): it is started again, a few times, before the run counts as failed.
deadline=$((SECONDS + hang_guard))
for attempt in 1 2 3 4 5; do
  openbox --sm-disable >/dev/null 2>&1 &
  wm_pid=$!
  # Up once it announces itself on the root window (EWMH supporting-WM check).
  while ((SECONDS < deadline)); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
      break 2
    fi
    kill -0 "$wm_pid" 2>/dev/null || { wm_pid=""; break; }
    sleep 0.05
  done
  [ -z "$wm_pid" ] || break
  echo "xvfb-wm-run: openbox exited (start $attempt)" >&2
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" ||
  { echo "xvfb-wm-run: openbox did not take the screen" >&2; exit 1; }

export ORVANE_WINDOW_MANAGER=openbox
# In the background, so that a stop (ctest's time limit) ends the command and the servers too.
"$@" &
child=$!
trap 'kill "$child" 2>/dev/null; exit 143' TERM INT
status=0
wait "$child" || status=$?
exit "$status"
