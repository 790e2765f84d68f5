#!/usr/bin/env bash
# A story saved as UTF-8 with the byte-order mark in the real game, in a real X window
# (Xvfb): a character Shift-JIS cannot hold is named, with its line, in one message box before
# the window shows; after it the first page looks exactly as the same story saved as
# Shift-JIS, with "？" in the character's place.
#   tests/e2e/utf8_story.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/lib/xvfb.sh"
e2e_begin utf8_story "$1" "$2"

# Two story folders on the bundled pictures: the story as UTF-8, and as Shift-JIS.
story='#chara 長老
長老「よう来た😀」
　表示ソ〜テスト

次のページ
// end'
for kind in utf8 sjis; do
  mkdir -p "$out/$kind/dat"
  ln -s "$source_dir"/dat/*.bmp "$out/$kind/dat/"
done
{ printf '\xEF\xBB\xBF'; printf '%s\n' "$story"; } >"$out/utf8/dat/story.txt"
printf '%s\n' "${story/😀/？}" | iconv -f UTF-8 -t CP932 >"$out/sjis/dat/story.txt"

# The id of the viewable top-level window named Zanbolo whose class is ("zanbolo" ...) for
# the game's window, or () for a message box; waits up to 30 s.
find_window() {
  for _ in $(seq 300); do
    for id in $(xwininfo -root -children | awk -v class="$1" '$2 == "\"Zanbolo\":" && index($0, class) {print $1}'); do
      xwininfo -id "$id" | grep -q 'Map State: IsViewable' && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

(cd "$out/sjis" && "$build/zanbolo-replay" --until 1000 --frames "$out/first-page" --frame-at 500) >/dev/null

start_xvfb 1024x768x24
for kind in utf8 sjis; do
  wait_for_no_window Zanbolo || fail "the window of the program before is still there"
  (cd "$out/$kind" && exec "$program") >"$out/$kind.stdout" 2>"$out/$kind.stderr" &
  APP_PID=$!
  if [ "$kind" = utf8 ]; then
    box=$(find_window '()') || fail "no message box for the character Shift-JIS cannot hold"
    import -window root "$out/box.png"
    xdotool key --window "$box" Return 2>/dev/null
  fi
  window=$(find_window '("zanbolo"') || fail "no game window for the $kind story"
  # The first page once the window shows it: the Shift-JIS story's, as the headless game draws it.
  wait_for_picture "$out/first-page/frame-0000500.png" "$(geometry "$window")" || true
  cp "$out/area.png" "$out/$kind.png"
  kill "$APP_PID"
  wait "$APP_PID" 2>/dev/null || true
  APP_PID=
done

grep -q 'dat/story.txt:2: "😀" (U+1F600) has no Shift-JIS (CP932) code' "$out/utf8.stderr" ||
  fail "the character is not named: $(cat "$out/utf8.stderr")"
[ ! -s "$out/sjis.stderr" ] || fail "the Shift-JIS story reported: $(cat "$out/sjis.stderr")"
differ=$(compare -metric AE "$out/utf8.png" "$out/sjis.png" null: 2>&1 || true)
[ "$differ" = 0 ] || fail "the UTF-8 story's first page differs from the Shift-JIS one in $differ pixels"
dark=$(convert "$out/utf8.png" -crop 300x100+100+300 +repage -threshold 50% -negate \
  -format '%[fx:int(mean*w*h+0.5)]' info:)
[ "$dark" -gt 50 ] || fail "the first page shows no text ($dark dark pixels in the text window)"
echo "utf8_story: ok"
