#!/usr/bin/env bash
# A --scale whose window does not fit the usable screen (Xvfb, with openbox framing it or not)
# gives the largest scale that fits, frame included, and one line that says so; a scale that
# fits is taken as asked, without a word.
#   tests/e2e/scale_fit.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/lib/xvfb.sh"
e2e_begin scale_fit "$1" "$2"
command -v openbox >/dev/null || fail "openbox is missing (scripts/install-deps.sh --test)"

# screen | window manager | scale asked | client area | the line on standard error ("" none)
while IFS='|' read -r screen wm scale client line; do
  what="$screen, $wm, --scale $scale"
  start_xvfb "${screen}x24"
  if [ "$wm" = openbox ]; then
    start_openbox || fail "$what: openbox did not start"
  fi
  (cd "$source_dir" && exec "$program" --scale "$scale") >/dev/null 2>"$out/stderr" &
  APP_PID=$!
  window=$(wait_for_game_window) || fail "$what: no window appeared"
  wait_for_geometry "$window" "$client" || fail "$what: client area $(geometry "$window"), not $client"
  # The whole window, frame and all, is on the screen.
  IFS=x+ read -r w h x y <<<"$(geometry "$window")"
  read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | tr -dc '0-9 ' |
    awk '{print $1 + 0, $2 + 0, $3 + 0, $4 + 0}')
  x=$((x - left)) y=$((y - top)) w=$((w + left + right)) h=$((h + top + bottom))
  close_game "$window" "$out/stderr" "$what"
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "${screen%x*}" ] && [ $((y + h)) -le "${screen#*x}" ] ||
    fail "$what: the window ($w x $h at $x,$y) is not all on the screen"
  if [ -z "$line" ]; then
    [ ! -s "$out/stderr" ] || fail "$what: $(cat "$out/stderr")"
  else
    [ "$(cat "$out/stderr")" = "zanbolo: $line" ] || fail "$what: '$(cat "$out/stderr")', not '$line'"
  fi
  echo "$what: client area $client, window $w x $h at $x,$y${line:+, \"$line\"}"
  stop_xvfb
done <<'EOF'
1920x1080|openbox|3|1000x800|--scale 3: a window of 1502 x 1221 does not fit the screen's usable 1920 x 1080; scale 2 instead
1920x1080|openbox|2|1000x800|
1100x820|openbox|2|500x400|--scale 2: a window of 1002 x 821 does not fit the screen's usable 1100 x 820; scale 1 instead
1100x830|openbox|2|1000x800|
1024x768|none|4|500x400|--scale 4: a window of 2000 x 1600 does not fit the screen's usable 1024 x 768; scale 1 instead
EOF
echo "PASS"
