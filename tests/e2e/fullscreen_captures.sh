#!/usr/bin/env bash
# F11 there and back under openbox (Xvfb, 1920 x 1080 and 3840 x 2160, ten times each way), the
# screen grabbed every few milliseconds meanwhile: each way, the screen goes from the one
# picture straight to the other, with nothing in between (not black, not the window at its
# small size where the fullscreen one was, not the window or its frame half moved, not a
# frame drawn for another size), and back in the window the whole screen is as it was, the
# window's frame too. The runs of pictures seen are printed each way, and every picture in
# between is kept in the output folder.
#   tests/e2e/fullscreen_captures.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/lib/xvfb.sh"
e2e_begin fullscreen_captures "$1" "$2"
command -v openbox >/dev/null || fail "openbox is missing (scripts/install-deps.sh --test)"
grabs="$(dirname "${BASH_SOURCE[0]}")/lib/screen-grabs.py"
grabs=$(cd "$(dirname "$grabs")" && pwd)/screen-grabs.py

# F11 while the screen is grabbed: toggle NAME; leaves NAME's runs in $runs.
toggle() {
  # Long enough for a loaded machine to go fullscreen at 3840 x 2160, whose picture is large
  # (there every eighth row and column is kept, not every fourth: the grabs' memory).
  "$grabs" 1.2 "$out/$1" "$step" >"$out/$1.runs" &
  local grabber=$!
  wait_until test -e "$out/$1.ready" || fail "$1: the screen grabs did not start"
  sleep 0.1
  xdotool windowactivate --sync "$window" key F11
  wait "$grabber" || fail "$1: the screen grabs failed"
  runs=$(cat "$out/$1.runs")
  echo "$1: $runs"
  sleep 0.3
}

for screen in 1920x1080 3840x2160; do
  step=$((${screen%x*} / 480))
  start_xvfb "${screen}x24"
  openbox --sm-disable >/dev/null 2>&1 &
  WM_PID=$!
  trap 'kill "$WM_PID" 2>/dev/null || true; stop_xvfb' EXIT
  managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  wait_until managed || fail "openbox did not start"
  (cd "$source_dir" && exec "$program") >"$out/stdout" 2>"$out/stderr" &
  APP_PID=$!
  window=$(wait_for_game_window) || fail "$screen: no window appeared: $(cat "$out/stderr")"
  framed() { xprop -id "$window" _NET_FRAME_EXTENTS | grep -q '='; }
  wait_until framed || fail "$screen: openbox did not frame the window"
  sleep 1  # the first page drawn
  window_shot "$window" "$out/windowed-$screen.png"
  for i in $(seq 10); do
    for way in enter leave; do
      name="$way-$screen-$i"
      toggle "$name"
      grep -Eq '^old [0-9]+\+[0-9]+, new [0-9]+\+[0-9]+ \(' <<<"$runs" ||
        fail "$name: not one picture straight to the other ($runs)"
    done
    differing=$(compare -metric AE "$out/enter-$screen-$i-first.png" "$out/leave-$screen-$i-last.png" null: 2>&1 || true)
    [ "$differing" = 0 ] || fail "leave-$screen-$i: the screen is not as it was before fullscreen ($differing grab pixels differ)"
  done
  echo "$screen: nothing in between, either way, and the screen as it was each time"
  # Left, the window shows the frame as before.
  window_shot "$window" "$out/windowed-again-$screen.png"
  differing=$(compare -metric AE "$out/windowed-$screen.png" "$out/windowed-again-$screen.png" null: 2>&1 || true)
  [ "$differing" = 0 ] || fail "$screen: back in the window, $differing pixels differ from before"
  close_game "$window" "$out/stderr"
  [ ! -s "$out/stderr" ] || fail "$screen: the program complained: $(cat "$out/stderr")"
  kill "$WM_PID" 2>/dev/null || true
  stop_xvfb
done
echo "PASS"
