#!/usr/bin/env bash
# What a battle with no key costs the real program's main thread in fullscreen, under openbox
# on Xvfb: for each screen size (MEASURE_SCREENS, default "3840x2160 1920x1080") and each round
# (ROUNDS, default 3), each build named is started in turn with --fullscreen on a battle that
# lasts, and its main thread's CPU time is read from /proc (schedstat, in nanoseconds) over
# MEASURE_SECONDS (default 20 s) after two settling seconds, as a percentage of one core; then
# min / median / max for each. MEASURE_SHOT=FILE.png keeps a grab of the screen at the end of
# the last build's last battle, as FILE-WxH.png.
#   scripts/measure-battle.sh [ROUNDS] BUILD_DIR...
# Sound goes to SDL's dummy driver (SDL_AUDIODRIVER overrides it), which mixes in real time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=3
case "${1:-}" in [0-9]*) rounds=$1; shift ;; esac
[ $# -gt 0 ] || set -- build/release
builds=()
for b in "$@"; do builds+=("$(cd "$b" && pwd)"); done
seconds=${MEASURE_SECONDS:-20}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
source tests/e2e/lib/xvfb.sh

# The bundled data with a battle that lasts (Oskaret moves least often; 20 s without a key
# costs the player fewer than its 30 points). The last line only closes the script.
story=$(mktemp -d)
trap 'rm -rf "$story"' EXIT
cp -r "$root/dat" "$story/"
printf '%s\r\n' '#midi battle.mid' '#battle Oskaret' '←グー　↓チョキ　→パー' '' '勝った！' '// end' |
  iconv -f UTF-8 -t CP932 >"$story/dat/story.txt"

main_ns() { awk '{print $1}' "/proc/$1/task/$1/schedstat"; }

run() {  # BUILD; prints the main thread's share of one core in per cent
  (cd "$story" && exec "$1/zanbolo" --fullscreen) >/dev/null 2>"$story/stderr" &
  APP_PID=$!
  local window
  window=$(wait_for_game_window) || { echo "measure-battle: no window appeared" >&2; cat "$story/stderr" >&2; exit 1; }
  sleep 2  # fullscreen reached, the song loaded
  local t0 n0 t1 n1
  t0=$(main_ns "$APP_PID")
  n0=$(date +%s%N)
  sleep "$seconds"
  t1=$(main_ns "$APP_PID")
  n1=$(date +%s%N)
  if [ -n "${shoot:-}" ]; then import -window root "$shoot"; fi
  close_window "$window"
  wait_for_exit "$APP_PID" 10 || { echo "measure-battle: the program did not end when closed" >&2; exit 1; }
  APP_PID=
  wait_for_no_window Zanbolo || { echo "measure-battle: the window stayed after its program" >&2; exit 1; }
  awk -v t=$((t1 - t0)) -v ns=$((n1 - n0)) 'BEGIN { printf "%.3f\n", 100 * t / ns }'
}

for screen in ${MEASURE_SCREENS:-3840x2160 1920x1080}; do
  start_xvfb "${screen}x24"
  trap 'rm -rf "$story"; stop_xvfb' EXIT
  start_openbox
  declare -A shares=()
  for round in $(seq "$rounds"); do
    for b in "${builds[@]}"; do
      shoot=
      if [ "$round" = "$rounds" ] && [ "$b" = "${builds[-1]}" ] && [ -n "${MEASURE_SHOT:-}" ]; then
        shoot=${MEASURE_SHOT%.png}-$screen.png
      fi
      shares[$b]+="$(run "$b") "
    done
  done
  for b in "${builds[@]}"; do
    tr ' ' '\n' <<<"${shares[$b]}" | grep . | sort -n | awk -v label="$b" -v screen="$screen" '
      { t[NR] = $1; all = all " " $1 }
      END {
        median = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
        printf "%s fullscreen battle, %s: main thread %.3f / %.3f / %.3f %% of one core (min / median / max of %d:%s)\n",
               screen, label, t[1], median, t[NR], NR, all }'
  done
  unset shares
  stop_xvfb
done
