#!/usr/bin/env bash
# Exec to the whole first page on screen under openbox (Xvfb, 1920 x 1080 unless
# MEASURE_SCREEN says otherwise): the screen is grabbed every few milliseconds from just before
# the program starts until it has shown its first page for a while; the time is the first grab
# that already shows the picture the screen ends on. Each build named is started in turn,
# ROUNDS rounds (default 12); min / median / max for each, the same for the first change of
# the screen, and the checksums of the pictures the screen ended on (one for a build whose
# first page is drawn the same every time).
#
# A peer program can be timed in the same rounds, after the builds, by the same grabs:
#   --peer 'COMMAND [ARG...]'  a command line (split at spaces), started in this folder;
#   --onscripter               Debian's onscripter (not installed by the project's scripts),
#                              on a page of its own made here: the bundled story's first
#                              picture and one line of its text at once (no typing), on a
#                              500 x 400 screen, in the game's font.
#   scripts/measure-first-page.sh [ROUNDS] [--peer 'COMMAND' | --onscripter] BUILD_DIR...
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=12
case "${1:-}" in [0-9]*) rounds=$1; shift ;; esac
peer=() onscripter=false
case "${1:-}" in
  --peer) read -r -a peer <<<"${2:?--peer needs a command}"; shift 2 ;;
  --onscripter) onscripter=true; shift ;;
esac
[ $# -gt 0 ] || set -- build/release
commands=()
for b in "$@"; do commands+=("$(cd "$b" && pwd)/zanbolo"); done
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
source tests/e2e/lib/xvfb.sh
start_xvfb "${MEASURE_SCREEN:-1920x1080}x24"
if $onscripter; then
  program=$(command -v onscripter || echo /usr/games/onscripter)
  [ -x "$program" ] || { echo "measure-first-page: onscripter is not installed" >&2; exit 1; }
  font=$(fc-match -f '%{file}' 'IPAPGothic:lang=ja')
  page="$XVFB_DIR/onscripter-page"
  mkdir -p "$page"
  cp dat/back.bmp "$page/"
  # !s0 shows the text at once; the line waits for a click (\).
  printf '%s\r\n' ';$S500,400' '*define' 'caption "Peer"' 'game' '*start' '!s0' \
    'bg "back.bmp",1' 'ザンボロの丘には\' 'end' | iconv -f UTF-8 -t SHIFT_JIS >"$page/0.txt"
  peer=("$program" -r "$page" -f "$font")
fi
[ ${#peer[@]} -eq 0 ] || commands+=("${peer[*]}")
start_openbox
sleep 1
declare -A settled changed pictures
for _ in $(seq "$rounds"); do
  for c in "${commands[@]}"; do
    read -r -a words <<<"$c"
    read -r s f _ picture < <("$root/tests/e2e/lib/first-page-grabs.py" 1.5 2 "${words[@]}" 2>>"$XVFB_DIR/errors")
    settled[$c]+="$s " changed[$c]+="$f " pictures[$c]+="$picture "
  done
done
summary() {
  tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '
    { t[NR] = $1 }
    END {
      median = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
      printf "%.1f / %.1f / %.1f ms", t[1], median, t[NR] }'
}
read -r load _ </proc/loadavg
for c in "${commands[@]}"; do
  echo "$c: exec to the whole first page $(summary "${settled[$c]}"), to the first change" \
    "$(summary "${changed[$c]}") (min / median / max of $rounds); pictures at the end:" \
    "$(tr ' ' '\n' <<<"${pictures[$c]}" | grep . | sort | uniq -c | awk '{printf "%s%s x%d", (NR > 1 ? ", " : ""), $2, $1}')"
done
echo "load at the end: $load"
grep -A4 "first-page-grabs\|Traceback" "$XVFB_DIR/errors" >&2 || true
