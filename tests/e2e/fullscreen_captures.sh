#!/usr/bin/env bash
# F11 there and back under openbox (Xvfb, 1920 x 1080), the screen grabbed every few
# milliseconds meanwhile: entering fullscreen, the screen goes from the window straight to the
# frame at its fullscreen place and scale, with no picture in between (neither the old one
# somewhere else nor black); leaving, it ends on the window as it was. The runs of pictures
# seen are printed each way, and every picture in between is kept in the output folder.
#   tests/e2e/fullscreen_captures.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/lib/xvfb.sh"
e2e_begin fullscreen_captures "$1" "$2"
command -v openbox >/dev/null || fail "openbox is missing (scripts/install-deps.sh --test)"
grabs="$(dirname "${BASH_SOURCE[0]}")/lib/screen-grabs.py"
grabs=$(cd "$(dirname "$grabs")" && pwd)/screen-grabs.py

start_xvfb 1920x1080x24
start_openbox || fail "openbox did not start"
(cd "$source_dir" && exec "$program") >"$out/stdout" 2>"$out/stderr" &
APP_PID=$!
window=$(wait_for_game_window) || fail "no window appeared: $(cat "$out/stderr")"
framed() { xprop -id "$window" _NET_FRAME_EXTENTS | grep -q '='; }
wait_until framed || fail "openbox did not frame the window"
sleep 1  # the first page drawn
window_shot "$window" "$out/windowed.png"

# F11 while the screen is grabbed: toggle NAME; leaves NAME's runs in $runs.
toggle() {
  "$grabs" 0.8 "$out/$1" >"$out/$1.runs" &
  local grabber=$!
  wait_until test -e "$out/$1.ready" || fail "$1: the screen grabs did not start"
  sleep 0.1
  xdotool windowactivate --sync "$window" key F11
  wait "$grabber" || fail "$1: the screen grabs failed"
  runs=$(cat "$out/$1.runs")
  echo "$1: $runs"
  sleep 0.3
}
for i in 1 2 3; do
  toggle "enter-$i"
  grep -Eq '^old [0-9]+\+[0-9]+, new [0-9]+\+[0-9]+ ' <<<"$runs" ||
    fail "enter-$i: something showed between the window and the fullscreen frame ($runs)"
  toggle "leave-$i"
  grep -q '^old .*, new [0-9]*+[0-9]* (' <<<"$runs" || fail "leave-$i: no change to the window ($runs)"
done
# Left, the window shows the frame as before.
window_shot "$window" "$out/windowed-again.png"
differing=$(compare -metric AE "$out/windowed.png" "$out/windowed-again.png" null: 2>&1 || true)
[ "$differing" = 0 ] || fail "back in the window, $differing pixels differ from before"
close_game "$window" "$out/stderr"
[ ! -s "$out/stderr" ] || fail "the program complained: $(cat "$out/stderr")"
echo "PASS"
