#!/usr/bin/env bash
# The real program in a real X window (Xvfb, no window manager): it opens a 500 x 400 client
# area centred on the screen showing the play page as the game draws it, ignores Alt and F10,
# and exits cleanly when the window is closed. Without the game-over picture it names the file in a
# message box and fails; without a display it fails with a message.
#   tests/e2e/window.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/lib/xvfb.sh"
e2e_begin window "$1" "$2"

start_xvfb 1024x768x24

# ---- The window on the bundled data: the play page with the first page of the story.
(cd "$source_dir" && exec "$program") >"$out/stdout" 2>"$out/stderr" &
APP_PID=$!
window=$(wait_for_window Zanbolo) || fail "no window appeared"
sleep 0.5  # a few ticks
geometry=$(xwininfo -id "$window")
x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")
w=$(awk '/^ *Width:/ {print $2}' <<<"$geometry")
h=$(awk '/^ *Height:/ {print $2}' <<<"$geometry")
echo "client area ${w}x${h} at ${x},${y}"
[ "$w" = 500 ] && [ "$h" = 400 ] || fail "client area is ${w}x${h}, not 500x400"
[ "$x" = 262 ] && [ "$y" = 184 ] || fail "client area at ${x},${y}, not centred at 262,184"

import -window root "$out/screen.png"
convert "$out/screen.png" -crop 500x400+262+184 +repage "$out/client.png"
outside=$(convert "$out/screen.png" -format '%[fx:int(255*p{261,183}.r)]' info:)
[ "$outside" = 0 ] || fail "something was drawn outside the client area"
# The window shows exactly the frame the game composes on its first page, as the headless
# run of the same data gives it.
(cd "$source_dir" && "$build/zanbolo-replay" --until 1000 --frames "$out/replay" --frame-at 500) >/dev/null
differing=$(compare -metric AE "$out/client.png" "$out/replay/frame-0000500.png" "$out/difference.png" 2>&1 || true)
echo "client area against the game's own first frame: $differing pixels differ"
[ "$differing" = 0 ] || fail "the window does not show the game's frame ($differing pixels differ)"

# Alt and F10 change nothing and do not end the program.
xdotool key --window "$window" alt F10 alt+F10
sleep 0.3
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended after Alt / F10"
import -window root -crop 500x400+262+184 +repage "$out/after-alt.png"
differing=$(compare -metric AE "$out/after-alt.png" "$out/replay/frame-0000500.png" null: 2>&1 || true)
[ "$differing" = 0 ] || fail "Alt / F10 changed the picture ($differing pixels)"
echo "Alt and F10: nothing changed"

close_window "$window"
status=0
wait_for_exit "$APP_PID" 10 || status=$?
APP_PID=
[ "$status" = 124 ] && fail "the program did not end when its window was closed"
[ "$status" = 0 ] || fail "the program ended with status $status after the close: $(cat "$out/stderr")"
[ ! -s "$out/stderr" ] || fail "the program complained: $(cat "$out/stderr")"
echo "closed cleanly"

# ---- No game-over picture: a message box names the file, then the program fails.
mkdir -p "$out/nogameover"
cp -r "$source_dir/dat" "$out/nogameover/dat"
rm -f "$out/nogameover/dat/gameover.bmp"
(cd "$out/nogameover" && exec "$program") >"$out/nogameover.stdout" 2>"$out/nogameover.stderr" &
APP_PID=$!
box=$(wait_for_window Zanbolo) || fail "no message box appeared"
import -window root "$out/nogameover.png"
xdotool mousemove --window "$box" 20 20 key --window "$box" Return
status=0
wait_for_exit "$APP_PID" 10 || status=$?
APP_PID=
[ "$status" != 0 ] && [ "$status" != 124 ] || fail "status $status without the game-over picture"
grep -q 'gameover.bmp' "$out/nogameover.stderr" || fail "the error does not name the file: $(cat "$out/nogameover.stderr")"
echo "missing picture: status $status, $(grep gameover "$out/nogameover.stderr")"

# ---- No display at all.
status=0
(cd "$source_dir" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$program") >"$out/nodisplay.stdout" \
  2>"$out/nodisplay.stderr" || status=$?
[ "$status" != 0 ] && [ "$status" != 124 ] || fail "status $status without a display"
grep -qi 'display' "$out/nodisplay.stderr" || fail "no word about the display: $(cat "$out/nodisplay.stderr")"
echo "no display: status $status, $(grep -m 1 'zanbolo:' "$out/nodisplay.stderr")"
echo "PASS"
