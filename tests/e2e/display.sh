#!/usr/bin/env bash
# The real program on a 3840 x 2160 screen (Xvfb): the window shows the frame doubled, centred;
# a left click turns the page; --scale 3 triples it; with a window manager (openbox) F11 shows
# the frame at scale 5 centred on black, F11 again gives the window back, and --fullscreen
# starts on the whole screen, where a click on the black bars turns the page too.
#   tests/e2e/display.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/lib/xvfb.sh"
e2e_begin display "$1" "$2"
command -v openbox >/dev/null || fail "openbox is missing (scripts/install-deps.sh --test)"

# The game's own frames, from the headless run: the first page, and the second after one Enter.
echo "600 Return" >"$out/keys.txt"
(cd "$source_dir" && "$build/zanbolo-replay" --keys "$out/keys.txt" --until 1500 \
  --frames "$out/replay" --frame-at 500,1400) >/dev/null
first="$out/replay/frame-0000500.png"
second="$out/replay/frame-0001400.png"
cmp -s "$first" "$second" && fail "the replay's two pages are the same picture"
for frame in first second; do
  for scale in 2 3 5; do
    convert "${!frame}" -sample "$((scale * 100))%" "$out/$frame-x$scale.png"
  done
done

# The game from the source folder with these arguments, once the window of the one before has
# gone: start_game ARGS...
start_game() {
  wait_for_no_window Zanbolo || fail "the window of the program before is still there"
  (cd "$source_dir" && exec "$program" "$@") >"$out/stdout" 2>"$out/stderr" &
  APP_PID=$!
}

start_xvfb 3840x2160x24

# ---- No window manager: the window at the default scale, 2 on this screen.
start_game
window=$(wait_for_window Zanbolo) || fail "no window appeared"
wait_for_geometry "$window" 1000x800+1420+680 ||
  fail "client area is $(geometry "$window"), not 1000x800 centred at 1420,680"
echo "client area $(geometry "$window")"
wait_for_picture "$out/first-x2.png" 1000x800+1420+680 ||
  fail "the window does not show the first page doubled ($(differing "$out/first-x2.png" 1000x800+1420+680) pixels differ)"
cp "$out/screen.png" "$out/window-x2.png"
echo "the window shows the game's frame doubled"

xdotool mousemove 1500 700 click 1
wait_for_picture "$out/second-x2.png" 1000x800+1420+680 ||
  fail "a left click did not turn the page ($(differing "$out/second-x2.png" 1000x800+1420+680) pixels differ)"
echo "a left click turned the page"
close_game "$window" "$out/stderr"
[ ! -s "$out/stderr" ] || fail "the program complained: $(cat "$out/stderr")"

# ---- --scale 3: 1500 x 1200, centred.
start_game --scale 3
window=$(wait_for_window Zanbolo) || fail "no window appeared with --scale 3"
wait_for_geometry "$window" 1500x1200+1170+480 ||
  fail "--scale 3 gives $(geometry "$window"), not 1500x1200 centred at 1170,480"
at=$(geometry "$window")
wait_for_picture "$out/first-x3.png" 1500x1200+1170+480 ||
  fail "--scale 3 does not show the frame tripled ($(differing "$out/first-x3.png" 1500x1200+1170+480) pixels differ)"
echo "--scale 3: $at, the frame tripled"
close_game "$window" "$out/stderr"

# ---- With openbox: F11 there and back.
# A window mapped before openbox manages the screen would stay unmanaged.
start_openbox || fail "openbox did not start"
start_game
window=$(wait_for_game_window) || fail "no window appeared under openbox"
framed() { xprop -id "$1" _NET_FRAME_EXTENTS | grep -q '='; }
wait_until framed "$window" || fail "openbox did not frame the window"  # and so placed it
wait_for_geometry "$window" 1000x800 || fail "client area is $(geometry "$window") under openbox"
windowed=$(geometry "$window")
echo "under openbox: client area $windowed"
# Not resizable, so not maximisable: the smallest and largest sizes are the window's own.
hints=$(xprop -id "$window" WM_NORMAL_HINTS)
grep -q 'minimum size: 1000 by 800' <<<"$hints" && grep -q 'maximum size: 1000 by 800' <<<"$hints" ||
  fail "the window can be resized: $hints"

xdotool windowactivate --sync "$window" key F11
wait_for_picture "$out/first-x5.png" 2500x2000+670+80 ||
  fail "F11 does not show the frame at scale 5 at 670,80 ($(differing "$out/first-x5.png" 2500x2000+670+80) pixels differ)"
cp "$out/screen.png" "$out/fullscreen.png"
# Black all round: the bars left, right, above and below the frame.
for area in 670x2160+0+0 670x2160+3170+0 2500x80+670+0 2500x80+670+2080; do
  colours=$(convert "$out/fullscreen.png" -crop "$area" +repage -format '%k %[fx:maxima.r+maxima.g+maxima.b]' info:)
  [ "$colours" = "1 0" ] || fail "the bar $area is not black ($colours)"
done
echo "F11: the frame at scale 5 at 670,80 on black"

xdotool key F11
wait_for_geometry "$window" "$windowed" || fail "F11 again gave $(geometry "$window"), not $windowed"
wait_for_picture "$out/first-x2.png" "$windowed" ||
  fail "back in the window, it does not show the frame doubled ($(differing "$out/first-x2.png" "$windowed") pixels differ)"
cp "$out/screen.png" "$out/windowed-again.png"
echo "F11 again: the 1000x800 window is back"
close_game "$window" "$out/stderr"
[ ! -s "$out/stderr" ] || fail "the program complained: $(cat "$out/stderr")"

# ---- --fullscreen: the whole screen from the start; F11 gives the window it would have had.
start_game --fullscreen
window=$(wait_for_game_window) || fail "no window appeared with --fullscreen"
wait_for_picture "$out/first-x5.png" 2500x2000+670+80 ||
  fail "--fullscreen does not show the frame at scale 5 at 670,80 ($(differing "$out/first-x5.png" 2500x2000+670+80) pixels differ)"
cp "$out/screen.png" "$out/started-fullscreen.png"
echo "--fullscreen: the frame at scale 5 at 670,80"
xdotool mousemove 200 1000 click 1  # on the black bar left of the frame
wait_for_picture "$out/second-x5.png" 2500x2000+670+80 ||
  fail "a click on the black bar did not turn the page ($(differing "$out/second-x5.png" 2500x2000+670+80) pixels differ)"
echo "a click on the black bar turned the page"
xdotool windowactivate --sync "$window" key F11
wait_for_geometry "$window" "$windowed" ||
  fail "F11 after --fullscreen gave $(geometry "$window"), not $windowed"
wait_for_picture "$out/second-x2.png" "$windowed" ||
  fail "F11 after --fullscreen does not show the frame doubled ($(differing "$out/second-x2.png" "$windowed") pixels differ)"
echo "F11 after --fullscreen: the 1000x800 window, centred as ever"
close_game "$window" "$out/stderr"
[ ! -s "$out/stderr" ] || fail "the program complained: $(cat "$out/stderr")"
echo "PASS"
