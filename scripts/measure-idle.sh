#!/usr/bin/env bash
# What the real program costs while the player reads or fights, under Xvfb. For each of a
# story page with music, the same page without music and a battle with music, over
# MEASURE_SECONDS (default 20 s) after a settling second: the process's CPU time and its
# main thread's (the window and the frame loop; music is synthesised on other threads), as
# a percentage of one core, the thread count and the resident memory at the end, and how
# late the 50 ms task starts (from the program's own tick trace). Then the time from
# starting the program to its first tick, when the first frame is composed and shown
# (median of MEASURE_STARTS starts, default 8).
#   scripts/measure-idle.sh [BUILD_DIR]     (default build/release)
# Sound goes to SDL's dummy driver (SDL_AUDIODRIVER overrides it), which mixes in real time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(cd "${1:-build/release}" && pwd)
seconds=${MEASURE_SECONDS:-20}
starts=${MEASURE_STARTS:-8}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
source tests/e2e/lib/xvfb.sh
start_xvfb 1024x768x24

# A story folder: the bundled data with its own story.txt (Shift-JIS, CR LF). The last line
# only closes the script.
make_story() {  # DIR, then the story's lines
  local dir=$1
  shift
  mkdir -p "$dir"
  cp -r "$root/dat" "$dir/"
  printf '%s\r\n' "$@" "// end" | iconv -f UTF-8 -t CP932 >"$dir/dat/story.txt"
}
# The bundled story as it is, without its music, and a battle that lasts (Oskaret moves
# least often; 20 s without a key costs the player fewer than its 30 points).
make_story "$XVFB_DIR/music"
cp "$root/dat/story.txt" "$XVFB_DIR/music/dat/story.txt"
make_story "$XVFB_DIR/silent"
grep -av '^#midi' "$root/dat/story.txt" >"$XVFB_DIR/silent/dat/story.txt"
make_story "$XVFB_DIR/battle" '#midi battle.mid' '#battle Oskaret' '←グー　↓チョキ　→パー' '' '勝った！'

cpu_ticks() { awk '{print $14 + $15}' "$1"; }
status_field() { awk -v f="$2:" '$1 == f {print $2}' "/proc/$1/status"; }

# Starts the program in DIR with its tick trace in $trace; sets APP_PID and window.
launch() {
  trace="$XVFB_DIR/ticks"
  : >"$trace"
  (cd "$1" && exec env ZANBOLO_TICK_TRACE="$trace" "$build/zanbolo") \
    >"$XVFB_DIR/stdout" 2>"$XVFB_DIR/stderr" &
  APP_PID=$!
}

finish() {
  close_window "$window"
  wait_for_exit "$APP_PID" 10 || { echo "measure-idle: the program did not end when closed" >&2; exit 1; }
  APP_PID=
  # Else the next run's wait for its window could find this one's.
  wait_for_no_window Zanbolo || { echo "measure-idle: the window stayed after its program" >&2; exit 1; }
}

measure() {  # LABEL DIR
  launch "$2"
  window=$(wait_for_window Zanbolo) || { echo "measure-idle: no window appeared" >&2; cat "$XVFB_DIR/stderr" >&2; exit 1; }
  sleep 1  # past the start and the first song's loading
  local first_line=$(($(wc -l <"$trace") + 1))
  local start_ticks start_main start_ns end_ticks end_main end_ns last_line threads rss
  start_ticks=$(cpu_ticks "/proc/$APP_PID/stat")
  start_main=$(cpu_ticks "/proc/$APP_PID/task/$APP_PID/stat")
  start_ns=$(date +%s%N)
  sleep "$seconds"
  end_ticks=$(cpu_ticks "/proc/$APP_PID/stat")
  end_main=$(cpu_ticks "/proc/$APP_PID/task/$APP_PID/stat")
  end_ns=$(date +%s%N)
  threads=$(status_field "$APP_PID" Threads)
  rss=$(status_field "$APP_PID" VmRSS)
  last_line=$(wc -l <"$trace")
  finish
  local late
  late=$(sed -n "${first_line},${last_line}p" "$trace" | awk '$1 == "MAIN" {print $2}' | sort -n | awk '
    { late[NR] = $1 }
    END {
      if (NR == 0) { print "no run of the task"; exit }
      median = (NR % 2) ? late[(NR + 1) / 2] : (late[NR / 2] + late[NR / 2 + 1]) / 2
      printf "median %.3f ms, max %.3f ms over %d ticks", median / 1000, late[NR] / 1000, NR
    }')
  awk -v label="$1" -v ticks=$((end_ticks - start_ticks)) -v main=$((end_main - start_main)) \
      -v hz="$(getconf CLK_TCK)" -v ns=$((end_ns - start_ns)) -v threads="$threads" \
      -v rss="$rss" -v late="$late" 'BEGIN {
    s = ns / 1e9
    printf "%-20s process %5.2f %%, main thread %5.2f %% of one core over %.1f s; %d threads, RSS %.1f MB; MAIN lateness %s\n",
           label, 100 * ticks / hz / s, 100 * main / hz / s, s, threads, rss / 1024, late }'
}

measure "story page, music:" "$XVFB_DIR/music"
measure "story page, silent:" "$XVFB_DIR/silent"
measure "battle, music:" "$XVFB_DIR/battle"

# Start to first frame: the first tick composes and shows it, and writes the tick trace's
# first line just before. Polled with the shell's own clock, no process per look.
firsts=()
for _ in $(seq "$starts"); do
  t0=$EPOCHREALTIME
  launch "$XVFB_DIR/music"
  until [ -s "$trace" ]; do
    kill -0 "$APP_PID" 2>/dev/null || { echo "measure-idle: the program ended at start" >&2; cat "$XVFB_DIR/stderr" >&2; exit 1; }
  done
  t1=$EPOCHREALTIME
  firsts+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", (b - a) * 1000 }')")
  window=$(wait_for_window Zanbolo) || { echo "measure-idle: no window appeared" >&2; exit 1; }
  finish
done
printf '%s\n' "${firsts[@]}" | sort -n | awk -v n="$starts" '
  { t[NR] = $1 }
  END {
    median = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
    printf "%-20s median %.1f ms (min %.1f, max %.1f) over %d starts\n", "start to first frame:", median, t[1], t[NR], NR }'
