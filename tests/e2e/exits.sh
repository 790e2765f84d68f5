#!/usr/bin/env bash
# The ways the real program ends on the display's side (Xvfb, with and without openbox): Ctrl+Q
# ends it as a close does, but not when Ctrl and Q were already held as the game started; a
# window another client destroys (xdotool windowclose) ends it the same way, status 0 and not
# a word on standard error; SIGTERM, SIGINT and SIGHUP end it within a second, also on the
# game-over page, which waits seconds for a key, while a window manager that does not answer
# keeps its window from being mapped, and while a page reads many large pictures; a display
# that goes away (the X server killed) is one line naming it and status 1, also while the
# window waits to be mapped; standard error a pipe whose reader has gone ends nothing. Never an
# X error report, never a crash, never a process left spinning. Run on the sanitizer build
# too: every way out frees what it holds once, in order.
#   tests/e2e/exits.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/lib/xvfb.sh"
e2e_begin exits "$1" "$2"
command -v openbox >/dev/null || fail "openbox is missing (scripts/install-deps.sh --test)"
# Under the sanitizers: a lost display is left as it is, with what SDL holds of it (there is
# nothing to free on a server that is gone), and SDL keeps a little of D-Bus at any exit.
# What this test is after is a use of something already freed, which is still reported.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# The game from the source folder (or $game_folder), its window once shown:
# start_game NAME [LAUNCHER...].
start_game() {
  local name=$1
  shift
  wait_for_no_window Zanbolo || fail "$name: the window of the program before is still there"
  (cd "${game_folder:-$source_dir}" && exec "$@" "$program") >"$out/$name.stdout" 2>"$out/$name.stderr" &
  APP_PID=$!
  window=$(wait_for_game_window) || fail "$name: no window appeared"
}
# Runs a program with standard error a pipe whose reader has gone, as under `2>&1 | true`.
# (Python ignores SIGPIPE, which a program it starts would inherit.)
closed_stderr=(python3 -c 'import os, signal, sys
signal.signal(signal.SIGPIPE, signal.SIG_DFL)
reader, writer = os.pipe()
os.close(reader)
os.dup2(writer, 2)
os.execv(sys.argv[1], sys.argv[1:])')
# Waits for the game to end with STATUS (within SECONDS, 20 unless given):
# ends_with NAME STATUS [SECONDS].
ends_with() {
  local status=0
  wait_for_exit "$APP_PID" "${3:-20}" || status=$?
  [ "$status" != 124 ] || fail "$1: the game did not end"
  APP_PID=
  [ "$status" = "$2" ] || fail "$1: status $status, not $2: $(cat "$out/$1.stderr")"
}

start_xvfb 1024x768x24
for wm in none openbox; do
  if [ "$wm" = openbox ]; then
    start_openbox || fail "openbox did not start"
  fi
  start_game "ctrl-q-$wm"
  sleep 0.5
  xdotool key --window "$window" ctrl+q
  ends_with "ctrl-q-$wm" 0
  [ ! -s "$out/ctrl-q-$wm.stderr" ] || fail "Ctrl+Q ($wm): $(cat "$out/ctrl-q-$wm.stderr")"
  echo "Ctrl+Q ($wm): status 0"

  # At once and a second later: while the first frames are drawn, and when nothing is.
  for wait in 0 1; do
    name="windowclose-$wm-$wait"
    start_game "$name"
    sleep "$wait"
    xdotool windowclose "$window"
    ends_with "$name" 0
    [ ! -s "$out/$name.stderr" ] || fail "$name: $(cat "$out/$name.stderr")"
  done
  echo "window destroyed by another client ($wm): status 0, nothing on standard error"

  # Ctrl and Q held as the game starts do nothing until released; pressed again, they quit.
  xdotool keydown ctrl+q
  start_game "ctrl-q-held-$wm"
  sleep 1
  kill -0 "$APP_PID" 2>/dev/null || { xdotool keyup ctrl+q; fail "Ctrl+Q held at the start ($wm): the game quit"; }
  xdotool keyup ctrl+q
  sleep 0.2
  xdotool key --window "$window" ctrl+q
  ends_with "ctrl-q-held-$wm" 0
  echo "Ctrl+Q held at the start ($wm): nothing until pressed again"
done

# Standard error a pipe nobody reads: every message is lost, the game plays on and still
# remembers the volume. The first message comes at once (a volume file that is not one) or
# at the first - (the game's own level).
volume_file="$XDG_CONFIG_HOME/zanbolo/volume"
for start in spoilt none; do
  name="closed-stderr-$start"
  rm -f "$volume_file"
  if [ "$start" = spoilt ]; then
    mkdir -p "$(dirname "$volume_file")" && echo "not a volume" >"$volume_file"
  fi
  start_game "$name" "${closed_stderr[@]}"
  sleep 0.5
  xdotool key --window "$window" minus
  sleep 0.5
  kill -0 "$APP_PID" 2>/dev/null || fail "$name: the game ended at a message"
  xdotool key --window "$window" ctrl+q
  ends_with "$name" 0
  grep -qx 'volume -3 dB' "$volume_file" || fail "$name: the volume was not remembered"
done
rm -f "$volume_file"  # the games below start at the game's own level, which says nothing
echo "standard error a closed pipe: the game plays on, status 0, the volume remembered"

# ---- The quit signals on the game-over page, which waits seconds for a key between looks: a
# battle lost by pressing rock against everything. Its last picture, as the headless game
# draws it, tells that the page is up.
mkdir -p "$out/lost-battle"
cp -r "$source_dir/dat" "$out/lost-battle/"
printf '%s\r\n' '#battle Oskaret' 'fight' '' 'won' '#end' '// end' >"$out/lost-battle/dat/story.txt"
{ echo "600 Return"; for ms in $(seq 1000 50 8000); do echo "$ms Left"; done; } >"$out/lost-battle.keys"
(cd "$out/lost-battle" && "$build/zanbolo-replay" --keys "$out/lost-battle.keys" --until 10000 \
  --frames "$out/lost-battle-replay" --frame-at 10000) >/dev/null
game_over="$out/lost-battle-replay/frame-0010000.png"
for sig in TERM INT HUP; do
  name="game-over-$sig"
  game_folder="$out/lost-battle" start_game "$name"
  sleep 0.6
  xdotool key --window "$window" Return
  xdotool key --window "$window" --delay 50 --repeat 140 Left
  area=$(geometry "$window")
  wait_for_picture "$game_over" "$area" || fail "$name: no game-over page"
  sleep 0.5
  kill -"$sig" "$APP_PID"
  ends_with "$name" 0 1
  echo "SIG$sig on the game-over page: status 0 within a second"
done

# ---- A window manager that does not answer (stopped as it runs): the game's window is not
# mapped. The game does not wait for it for ever: a quit signal ends it, and once the window
# manager answers again, the window appears and shows the first page.
unmapped_game() {  # unmapped_game NAME: starts the game and waits until its window exists
  wait_for_no_window Zanbolo || fail "$1: the window of the program before is still there"
  (cd "$source_dir" && exec "$program") >"$out/$1.stdout" 2>"$out/$1.stderr" &
  APP_PID=$!
  wait_until xdotool search --name '^Zanbolo$' >/dev/null || fail "$1: the game made no window"
  sleep 1.5  # past the wait for the map
}
kill -STOP "$WM_PID"
unmapped_game unmapped-term
kill -TERM "$APP_PID"
ends_with unmapped-term 0 1
echo "SIGTERM while the window manager does not map the window: status 0 within a second"
unmapped_game unmapped-cont
kill -CONT "$WM_PID"
window=$(wait_for_game_window) || fail "unmapped-cont: the window never appeared"
sleep 0.5
window_shot "$window" "$out/unmapped-cont.png"
(cd "$source_dir" && "$build/zanbolo-replay" --until 1000 --frames "$out/first-replay" --frame-at 500) >/dev/null
differing=$(compare -metric AE "$out/unmapped-cont.png" "$out/first-replay/frame-0000500.png" null: 2>&1 || true)
[ "$differing" = 0 ] || fail "unmapped-cont: the window does not show the first page ($differing pixels differ)"
close_game "$window" "$out/unmapped-cont.stderr" unmapped-cont
echo "a window manager that answers late: the window appears with the first page"

# The display lost while the window waits to be mapped: one line and status 1, no spinning.
kill -STOP "$WM_PID"
unmapped_game lost-unmapped
display=$DISPLAY
kill "$XVFB_PID"
XVFB_PID=
ends_with lost-unmapped 1 5
[ "$(wc -l <"$out/lost-unmapped.stderr")" = 1 ] &&
  grep -qxF "zanbolo: lost the connection to the display $display" "$out/lost-unmapped.stderr" ||
  fail "display lost while unmapped: $(cat "$out/lost-unmapped.stderr")"
kill -CONT "$WM_PID" 2>/dev/null || true
echo "display lost while the window waits to be mapped: status 1, one line"
start_xvfb 1024x768x24

# The display lost while the game lets its window go: a quit signal while the X server is
# stopped, so that the game's close waits on the server, which then goes. SDL's wait for the
# window's unmapping would spin for ever on the broken connection: one line and status 1.
start_game lost-closing
sleep 0.5
kill -STOP "$XVFB_PID"
kill -TERM "$APP_PID"
sleep 0.5
display=$DISPLAY
kill -KILL "$XVFB_PID"
XVFB_PID=
ends_with lost-closing 1 5
[ "$(wc -l <"$out/lost-closing.stderr")" = 1 ] &&
  grep -qxF "zanbolo: lost the connection to the display $display" "$out/lost-closing.stderr" ||
  fail "display lost while closing: $(cat "$out/lost-closing.stderr")"
echo "display lost while the game closes its window: status 1, one line"
start_xvfb 1024x768x24

# SIGTERM while the first page reads 300 large pictures (each a 4096 x 4096 run-length file of
# 150 KB, 48 MiB decoded): the game ends at once, status 0, without a word.
mkdir -p "$out/pictures" && cp -r "$source_dir/dat" "$out/pictures/"
python3 - "$out/pictures/dat" <<'PY'
import struct, sys
width = height = 4096
row = b"".join(bytes([min(left, 255), 0]) for left in range(width, 0, -255)) + b"\0\0"
pixels = row * height + b"\0\1"
info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, len(pixels), 2835, 2835, 1, 0)
offset = 14 + len(info) + 4
with open(sys.argv[1] + "/big.bmp", "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info +
            bytes([128, 128, 128, 0]) + pixels)
with open(sys.argv[1] + "/story.txt", "w") as f:
    f.write("// pictures\n" + "#chara big\n" * 300 + "a page\n\n#end\n// end\n")
PY
(cd "$out/pictures" && exec "$program") >"$out/pictures.stdout" 2>"$out/pictures.stderr" &
APP_PID=$!
sleep 1
kill -TERM "$APP_PID"
ends_with pictures 0
[ ! -s "$out/pictures.stderr" ] || fail "SIGTERM during picture loads: $(cat "$out/pictures.stderr")"
echo "SIGTERM during a page of picture loads: status 0, nothing on standard error"

# Last, as it takes the display away: the X server killed under the game.
start_game lost
sleep 0.5
display=$DISPLAY
kill "$XVFB_PID"
XVFB_PID=
ends_with lost 1
[ "$(wc -l <"$out/lost.stderr")" = 1 ] &&
  grep -qxF "zanbolo: lost the connection to the display $display" "$out/lost.stderr" ||
  fail "display lost: $(cat "$out/lost.stderr")"
echo "display lost: status 1, $(cat "$out/lost.stderr")"
echo "PASS"
