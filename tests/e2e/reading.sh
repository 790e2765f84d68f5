#!/usr/bin/env bash
# The reader's comforts in a real X window (Xvfb) on the bundled story: --text-out=stdout
# prints each page as the replay tool's page events give it, --text-out=clipboard puts each
# page into the clipboard and the primary selection (read with xclip) until Shift+C stops it,
# Page Up, Page Down and the mouse wheel show and take away the backlog's mark, and in the
# next start Ctrl held skips the pages read.
#   tests/e2e/reading.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/lib/xvfb.sh"
e2e_begin reading "$1" "$2"
command -v xclip >/dev/null || fail "xclip is missing (scripts/install-deps.sh --test installs it)"

turns=6
# The pages the headless game shows for the same Returns, as --text-out=stdout prints them.
for i in $(seq 1 "$turns"); do echo "$((i * 100)) Return"; done >"$out/keys.txt"
(cd "$source_dir" && "$build/zanbolo-replay" --keys "$out/keys.txt" --until 5000) >"$out/replay.jsonl"
python3 - "$out/replay.jsonl" "$out/expected" <<'EOF'
import json, os, sys
pages = [e["lines"] for e in map(json.loads, open(sys.argv[1], encoding="utf-8")) if e["ev"] == "page"]
os.makedirs(sys.argv[2])
# What standard output holds once N pages are shown, and once all are.
text = ""
for n, lines in enumerate(pages, 1):
    text += "".join(line + "\n" for line in lines) + "\n"
    with open("%s/stdout-%d" % (sys.argv[2], n), "w", encoding="utf-8") as out:
        out.write(text)
# Each page as the clipboard holds it: its lines, one a line, no line end after the last.
for n, lines in enumerate(pages, 1):
    with open("%s/page-%d" % (sys.argv[2], n), "w", encoding="utf-8") as out:
        out.write("\n".join(lines))
EOF

start_xvfb 1024x768x24
(cd "$source_dir" && exec "$program" --text-out=stdout --text-out=clipboard) >"$out/stdout" 2>"$out/stderr" &
APP_PID=$!
window=$(wait_for_game_window) || fail "no window appeared"

# What xclip reads from a selection equals page N's text, and standard output holds the pages
# up to N (each is written at once, not when the game ends).
holds_page() { [ "$(xclip -o -selection "$1" 2>/dev/null)" = "$(cat "$out/expected/page-$2")" ]; }
holds_both() {
  holds_page clipboard "$1" && holds_page primary "$1" && cmp -s "$out/stdout" "$out/expected/stdout-$1"
}
wait_until holds_both 1 || fail "the clipboard does not hold the first page: '$(xclip -o -selection clipboard 2>&1)'"
for page in $(seq 2 "$turns"); do
  xdotool key --window "$window" Return
  wait_until holds_both "$page" ||
    fail "after $((page - 1)) Returns the clipboard holds '$(xclip -o -selection clipboard 2>&1)'," \
      "the primary selection '$(xclip -o -selection primary 2>&1)', standard output '$(cat "$out/stdout")'"
done
echo "clipboard, primary selection and standard output: pages 1 to $turns as they are shown, UTF-8 intact"

# Shift+C stops the clipboard's text out: the next page leaves the clipboard as it was.
xdotool key --window "$window" shift+c
wait_until grep -q "no longer goes to the clipboard" "$out/stderr" || fail "Shift+C told nothing: $(cat "$out/stderr")"
xdotool key --window "$window" Return
sleep 0.5
holds_page clipboard "$turns" && holds_page primary "$turns" || fail "after Shift+C the clipboard took the next page: '$(xclip -o -selection clipboard)'"
echo "Shift+C: one line ('$(tail -n 1 "$out/stderr")'), the clipboard left alone"

# The backlog's mark, right of the text window, with Page Up and the wheel; gone again with
# Page Down and the wheel the other way.
mark="96,112,176"
mark_pixel() {
  window_shot "$window" "$out/$1.png"
  convert "$out/$1.png" -format "%[fx:int(255*p{411,315}.r)],%[fx:int(255*p{411,315}.g)],%[fx:int(255*p{411,315}.b)]" info:
}
shows_mark() { [ "$(mark_pixel "$1")" = "$mark" ]; }
no_mark() { [ "$(mark_pixel "$1")" != "$mark" ]; }
xdotool key --window "$window" Prior
wait_until shows_mark backlog || fail "Page Up shows no backlog mark: $(mark_pixel backlog)"
xdotool key --window "$window" Next
wait_until no_mark story || fail "Page Down leaves the backlog mark"
xdotool mousemove --window "$window" 250 200 click 4
wait_until shows_mark wheel-up || fail "the wheel up shows no backlog mark"
xdotool click 5
wait_until no_mark wheel-down || fail "the wheel down leaves the backlog mark"
echo "backlog: the mark with Page Up and the wheel up ($out/backlog.png), gone with Page Down and the wheel down"

close_game "$window" "$out/stderr"
# Every page that was shown, and none twice: the backlog shows pages, it does not print them.
cmp "$out/stdout" "$out/expected/stdout-$((turns + 1))" ||
  fail "--text-out=stdout printed '$(cat "$out/stdout")'"
echo "stdout: the $((turns + 1)) pages shown, as the replay tool's page events give them"

# Started again, Ctrl held skips the pages the first run read, and no further: standard
# output then holds the same pages.
(cd "$source_dir" && exec "$program" --text-out=stdout) >"$out/stdout-skip" 2>"$out/stderr-skip" &
APP_PID=$!
window=$(wait_for_game_window) || fail "no window appeared the second time"
wait_until cmp -s "$out/stdout-skip" "$out/expected/stdout-1" || fail "the first page was not printed"
xdotool keydown --window "$window" ctrl
wait_until cmp -s "$out/stdout-skip" "$out/expected/stdout-$((turns + 1))" ||
  fail "Ctrl held skipped to '$(cat "$out/stdout-skip")'"
sleep 0.5
xdotool keyup --window "$window" ctrl
close_game "$window" "$out/stderr-skip"
cmp "$out/stdout-skip" "$out/expected/stdout-$((turns + 1))" ||
  fail "the skip went past the furthest page read: '$(cat "$out/stdout-skip")'"
echo "Ctrl held: the $((turns + 1)) pages read before skipped, and no further"
echo "reading: ok"
