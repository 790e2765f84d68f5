#!/usr/bin/env bash
# What the real program costs while it idles on its first page: its CPU time over 10 s under
# Xvfb as a percentage of one core, and how late the 50 ms task starts (median and maximum,
# from the program's own tick trace).
#   scripts/measure-idle.sh [BUILD_DIR]     (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/release}" && pwd)
seconds=10
source tests/e2e/lib/xvfb.sh
start_xvfb 1024x768x24
trace="$XVFB_DIR/ticks"
: >"$trace"
ZANBOLO_TICK_TRACE="$trace" SDL_AUDIODRIVER=dummy "$build/zanbolo" >"$XVFB_DIR/stdout" 2>"$XVFB_DIR/stderr" &
APP_PID=$!
window=$(wait_for_window Zanbolo) || { echo "measure-idle: no window appeared" >&2; cat "$XVFB_DIR/stderr" >&2; exit 1; }
sleep 1  # past the start

# The whole process, and its main thread alone (the window and the frame loop; music is
# synthesised on the audio thread).
cpu_ticks() { awk '{print $14 + $15}' "$1"; }
first_line=$(($(wc -l <"$trace") + 1))
start_ticks=$(cpu_ticks "/proc/$APP_PID/stat")
start_main=$(cpu_ticks "/proc/$APP_PID/task/$APP_PID/stat")
start_ns=$(date +%s%N)
sleep "$seconds"
end_ticks=$(cpu_ticks "/proc/$APP_PID/stat")
end_main=$(cpu_ticks "/proc/$APP_PID/task/$APP_PID/stat")
end_ns=$(date +%s%N)
last_line=$(wc -l <"$trace")

close_window "$window"
wait_for_exit "$APP_PID" 10 || { echo "measure-idle: the program did not end when closed" >&2; exit 1; }
APP_PID=

awk -v ticks=$((end_ticks - start_ticks)) -v main=$((end_main - start_main)) \
    -v hz="$(getconf CLK_TCK)" -v ns=$((end_ns - start_ns)) 'BEGIN {
  s = ns / 1e9
  printf "idle CPU: %.2f %% of one core over %.1f s (main thread, window and frame loop: %.2f %%)\n",
         100 * ticks / hz / s, s, 100 * main / hz / s }'
sed -n "${first_line},${last_line}p" "$trace" | awk '$1 == "MAIN" {print $2}' | sort -n | awk '
  { late[NR] = $1 }
  END {
    if (NR == 0) { print "MAIN lateness: no run of the task in the measured time"; exit }
    median = (NR % 2) ? late[(NR + 1) / 2] : (late[NR / 2] + late[NR / 2 + 1]) / 2
    printf "MAIN lateness: median %.3f ms, max %.3f ms over %d ticks\n", median / 1000, late[NR] / 1000, NR
  }'
