#!/usr/bin/env bash
# Exec to the whole first page on screen under openbox (Xvfb, 1920 x 1080 unless
# MEASURE_SCREEN says otherwise): the screen is grabbed every few milliseconds from just before
# the program starts until it has shown its first page for a while; the time is the first grab
# that already shows the picture the screen ends on. Each build named is started in turn,
# ROUNDS rounds (default 12); min / median / max for each.
#   scripts/measure-first-page.sh [ROUNDS] BUILD_DIR...
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=12
case "${1:-}" in [0-9]*) rounds=$1; shift ;; esac
[ $# -gt 0 ] || set -- build/release
builds=()
for b in "$@"; do builds+=("$(cd "$b" && pwd)"); done
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
source tests/e2e/lib/xvfb.sh
start_xvfb "${MEASURE_SCREEN:-1920x1080}x24"
openbox --sm-disable >/dev/null 2>&1 &
WM_PID=$!
trap 'kill "$WM_PID" 2>/dev/null || true; stop_xvfb' EXIT
managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_until managed || { echo "measure-first-page: openbox did not start" >&2; exit 1; }
sleep 1
declare -A times
for _ in $(seq "$rounds"); do
  for b in "${builds[@]}"; do
    wait_for_no_window Zanbolo
    read -r settled _ _ < <(cd "$root" && "$root/tests/e2e/lib/first-page-grabs.py" 1.5 2 "$b/zanbolo" 2>/dev/null)
    times[$b]+="$settled "
  done
done
for b in "${builds[@]}"; do
  tr ' ' '\n' <<<"${times[$b]}" | grep . | sort -n | awk -v label="$b" '
    { t[NR] = $1 }
    END {
      median = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
      printf "%s: exec to the whole first page %.1f / %.1f / %.1f ms (min / median / max of %d)\n", label, t[1], median, t[NR], NR }'
done
