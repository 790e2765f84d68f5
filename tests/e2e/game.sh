#!/usr/bin/env bash
# The whole game in a real X window (Xvfb) on the bundled data, with sound through SDL's disk
# driver: the first page shows at once, Return turns pages up to the first battle, the arrow
# keys choose hands, the battle frame is darkened with black margins, the two bars and white
# text, music and effects are heard, and closing the window ends the program cleanly.
#   tests/e2e/game.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/lib/xvfb.sh"
e2e_begin game "$1" "$2"

# How many Returns reach the first battle: the headless game on the same data tells.
for i in $(seq 1 40); do echo "$((i * 100)) Return"; done >"$out/keys.txt"
(cd "$source_dir" && "$build/zanbolo-replay" --keys "$out/keys.txt" --until 4100) >"$out/replay.jsonl"
battle_at=$(grep -m1 '"ev":"battle"' "$out/replay.jsonl" | sed 's/^{"t":\([0-9]*\),.*/\1/')
[ -n "$battle_at" ] || fail "the bundled story reaches no battle within 40 pages"
returns=$((battle_at / 100))
echo "the first battle starts after $returns Returns"

start_xvfb 1024x768x24
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/audio.raw"
(cd "$source_dir" && exec "$program") >"$out/stdout" 2>"$out/stderr" &
APP_PID=$!
window=$(wait_for_window Zanbolo) || fail "no window appeared"
geometry=$(xwininfo -id "$window")
x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")

# The client area's colour at (px, py), as "r,g,b".
shot() { import -window root -crop "500x400+$x+$y" +repage "$out/$1.png"; }
pixel() {
  convert "$out/$1.png" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}
# How many pixels of a region (w x h + left + top) have exactly the colour "r,g,b".
count() {
  local r g b
  IFS=, read -r r g b <<<"$3"
  convert "$out/$1.png" -crop "$2" +repage -channel R -fx \
    "abs(r-$r/255)<0.002 && abs(g-$g/255)<0.002 && abs(b-$b/255)<0.002" \
    -format '%[fx:int(mean.r*w*h+0.5)]' info:
}

# The first page once it shows: white margins and text.
first_page() { shot first && [ "$(pixel first 50 200)" = "255,255,255" ] && [ "$(count first 300x100+100+300 0,0,0)" -gt 50 ]; }
wait_until first_page || true
[ "$(pixel first 50 200)" = "255,255,255" ] || fail "the story's margin is not white: $(pixel first 50 200)"
dark=$(count first 300x100+100+300 0,0,0)
[ "$dark" -gt 50 ] || fail "the first page shows no text ($dark black pixels in the text window)"
echo "first page: white margins, $dark black text pixels"

for _ in $(seq "$returns"); do
  xdotool key --window "$window" Return
  sleep 0.25
done
sleep 0.3
for key in Left Down Right Right; do
  xdotool key --window "$window" "$key"
  sleep 0.2
done
# The battle once it shows: black margins and the bars.
battle() { shot battle && [ "$(pixel battle 50 200)" = "0,0,0" ] && [ "$(pixel battle 5 65)" = "192,96,96" ]; }
wait_until battle || true
[ "$(pixel battle 50 200)" = "0,0,0" ] || fail "the battle's margin is not black: $(pixel battle 50 200)"
[ "$(pixel battle 5 65)" = "192,96,96" ] || fail "no opponent's bar at the left edge: $(pixel battle 5 65)"
[ "$(pixel battle 495 285)" = "192,96,96" ] || fail "no player's bar at the right edge: $(pixel battle 495 285)"
white=$(count battle 500x50+0+0 255,255,255)
[ "$white" -gt 100 ] || fail "no white name and hit points at the top ($white pixels)"
# The picture area is darkened to a third (seen in a strip left of the hands at rest).
mean() { convert "$out/$1.png" -crop 30x145+100+85 +repage -colorspace gray -format '%[fx:int(1000*mean)]' info:; }
story_light=$(mean first)
battle_light=$(mean battle)
[ "$battle_light" -lt $((story_light * 4 / 10)) ] ||
  fail "the picture area is not darkened (brightness $battle_light against $story_light)"
echo "battle frame: black margins, both bars, $white white pixels of names and numbers," \
  "picture area at brightness $battle_light against $story_light in the story"

close_game "$window" "$out/stderr"
echo "closed cleanly"

# Music from the first page on, and the battle's effects: the disk driver's samples are not
# all silence.
[ -s "$out/audio.raw" ] || fail "no audio was written"
loud=$(od -An -v -td2 -w2 "$out/audio.raw" | awk '$1 > 1000 || $1 < -1000 {n++} END {print n + 0}')
[ "$loud" -gt 1000 ] || fail "the game was silent ($loud loud samples)"
echo "audio: $loud loud samples"

# The game was closed in the battle, so --continue starts on the battle's page: its first
# frame is a battle frame again, and the pages before it are not shown.
export SDL_AUDIODRIVER=dummy
(cd "$source_dir" && exec "$program" --continue) >"$out/stdout-continue" 2>"$out/stderr-continue" &
APP_PID=$!
window=$(wait_for_window Zanbolo) || fail "no window appeared with --continue"
wait_until battle || true
[ "$(pixel battle 50 200)" = "0,0,0" ] && [ "$(pixel battle 5 65)" = "192,96,96" ] ||
  fail "--continue does not start on the battle's page: margin $(pixel battle 50 200)"
close_window "$window"
status=0
wait_for_exit "$APP_PID" 10 || status=$?
APP_PID=
[ "$status" = 0 ] || fail "status $status after the close with --continue: $(cat "$out/stderr-continue")"
[ ! -s "$out/stderr-continue" ] || fail "--continue said: $(cat "$out/stderr-continue")"
echo "--continue: on the battle's page"
echo "game: ok"
