#!/usr/bin/env bash
# The real program in a real X window (Xvfb, no window manager): it opens a 500 x 400 client
# area centred on the screen showing the play page as the game draws it, ignores Alt and F10,
# turns the page on Space, and exits cleanly when the window is closed. Without the game-over
# picture it names the file in a message box and fails, and the box goes with the game even
# when the game is killed; without a display, or with one that
# does not answer, it fails with one line that says so.
#   tests/e2e/window.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/lib/xvfb.sh"
e2e_begin window "$1" "$2"

start_xvfb 1024x768x24

# ---- The window on the bundled data: the play page with the first page of the story.
# The frame the game composes on its first page, as the headless run of the same data gives it.
# and its second page, after one Enter.
echo "600 Return" >"$out/keys.txt"
(cd "$source_dir" && "$build/zanbolo-replay" --keys "$out/keys.txt" --until 1500 --frames "$out/replay" \
  --frame-at 500,1400) >/dev/null
(cd "$source_dir" && exec "$program") >"$out/stdout" 2>"$out/stderr" &
APP_PID=$!
window=$(wait_for_window Zanbolo) || fail "no window appeared"
wait_for_geometry "$window" 500x400+262+184 ||
  fail "client area is $(geometry "$window"), not 500x400 centred at 262,184"
echo "client area $(geometry "$window")"

# The window shows exactly that frame, and nothing is drawn outside it.
wait_for_picture "$out/replay/frame-0000500.png" 500x400+262+184 ||
  fail "the window does not show the game's frame ($(differing "$out/replay/frame-0000500.png" 500x400+262+184) pixels differ)"
echo "the client area shows the game's own first frame"
outside=$(convert "$out/screen.png" -format '%[fx:int(255*p{261,183}.r)]' info:)
[ "$outside" = 0 ] || fail "something was drawn outside the client area"

# Alt and F10 change nothing and do not end the program.
xdotool key --window "$window" alt F10 alt+F10
sleep 0.3
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended after Alt / F10"
changed=$(differing "$out/replay/frame-0000500.png" 500x400+262+184)
[ "$changed" = 0 ] || fail "Alt / F10 changed the picture ($changed pixels)"
echo "Alt and F10: nothing changed"

# Space turns the page as Enter does, and types nothing else.
xdotool key --window "$window" space
wait_for_picture "$out/replay/frame-0001400.png" 500x400+262+184 ||
  fail "Space did not turn the page ($(differing "$out/replay/frame-0001400.png" 500x400+262+184) pixels differ)"
echo "Space turned the page"

close_game "$window" "$out/stderr"
[ ! -s "$out/stderr" ] || fail "the program complained: $(cat "$out/stderr")"
echo "closed cleanly"

# ---- No game-over picture: a message box names the file, then the program fails.
mkdir -p "$out/nogameover"
cp -r "$source_dir/dat" "$out/nogameover/dat"
rm -f "$out/nogameover/dat/gameover.bmp"
wait_for_no_window Zanbolo || fail "the window of the program before is still there"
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

# The box's process never outlives the game, also when the game is killed outright (SIGKILL,
# or SIGQUIT, whose core dump no handler sees).
for sig in KILL QUIT; do
  wait_for_no_window Zanbolo || fail "SIG$sig: the window of the program before is still there"
  (cd "$out/nogameover" && exec "$program") >/dev/null 2>"$out/nogameover-$sig.stderr" &
  APP_PID=$!
  wait_for_window Zanbolo >/dev/null || fail "SIG$sig: no message box appeared"
  box_pids=$(pgrep -P "$APP_PID" || true)
  [ -n "$box_pids" ] || fail "SIG$sig: the box has no process of its own"
  kill -"$sig" "$APP_PID"
  wait "$APP_PID" || true
  APP_PID=
  for pid in $box_pids; do
    # Ended, or a zombie that the process it was handed to has not yet reaped.
    gone() { ! kill -0 "$pid" 2>/dev/null || [[ "$(ps -o stat= -p "$pid")" == Z* ]]; }
    for _ in $(seq 10); do gone && break; sleep 0.1; done
    gone || { kill "$pid"; fail "SIG$sig: the box's process $pid outlived the game by a second"; }
  done
  echo "SIG$sig with the box up: its process ended with the game"
done

# ---- No display, and one that does not answer: one line that says so, the display named, and
# nothing else: no word of the sound, which never starts (here it would have no device).
# The display nobody answers on is the first number from 77 up with no X server's socket or
# lock, so that a server another program runs on this machine is never taken for it.
silent=77
while [ -e "/tmp/.X11-unix/X$silent" ] || [ -e "/tmp/.X$silent-lock" ]; do silent=$((silent + 1)); done
while IFS='|' read -r what environment expected; do
  status=0
  (cd "$source_dir" && env -u DISPLAY -u WAYLAND_DISPLAY $environment timeout 20 "$program") \
    >"$out/nodisplay.stdout" 2>"$out/nodisplay.stderr" || status=$?
  [ "$status" = 1 ] || fail "$what: status $status"
  [ "$(wc -l <"$out/nodisplay.stderr")" = 1 ] && grep -qF "$expected" "$out/nodisplay.stderr" ||
    fail "$what: not the one line with '$expected': $(cat "$out/nodisplay.stderr")"
  echo "$what: status 1, $(cat "$out/nodisplay.stderr")"
done <<EOF
no display|SDL_AUDIODRIVER=none|neither DISPLAY nor WAYLAND_DISPLAY is set. Start the game in a desktop session
a display nobody answers on|SDL_AUDIODRIVER=none DISPLAY=:$silent|cannot open the display :$silent (DISPLAY): nothing answers there
EOF
echo "PASS"
