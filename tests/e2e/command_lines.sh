#!/usr/bin/env bash
# Every program's command line answers the same way: --help is the usage on standard output
# with status 0, --version is "NAME VERSION" with status 0, and a wrong command line is a
# message naming what is wrong, then the usage, on standard error with status 2.
#   tests/e2e/command_lines.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/lib/xvfb.sh"
e2e_begin command_lines "$1" "$2"
version=$(sed -n 's/^project(zanbolo VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")

# run NAME PROGRAM ARGS...: runs from an empty folder without a display; sets status and
# leaves the output in $out/NAME.stdout and .stderr.
mkdir -p "$out/empty"
run() {
  local name=$1 program=$2
  shift 2
  status=0
  (cd "$out/empty" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$build/$program" "$@") \
    >"$out/$name.stdout" 2>"$out/$name.stderr" || status=$?
}

for program in zanbolo mivo-lint mivo-pages mivo-scramble zanbolo-replay sf2-cut; do
  run help "$program" --help
  [ "$status" = 0 ] && [ ! -s "$out/help.stderr" ] && head -n 1 "$out/help.stdout" | grep -q "^Usage: $program " ||
    fail "$program --help: status $status: $(cat "$out/help.stdout" "$out/help.stderr")"
  grep -q -- '--version' "$out/help.stdout" || fail "$program --help does not name --version"
  run version "$program" --version
  [ "$status" = 0 ] && [ ! -s "$out/version.stderr" ] && [ "$(cat "$out/version.stdout")" = "$program $version" ] ||
    fail "$program --version: status $status: $(cat "$out/version.stdout" "$out/version.stderr")"
done
echo "--help and --version of every program"

# PROGRAM|ARGUMENTS|what the message names
usage_errors=(
  "zanbolo|--frobnicate|unknown option --frobnicate"
  "zanbolo|--scale 0|--scale 0"
  "zanbolo|a b|a and b"
  "mivo-lint||no script to check"
  "mivo-lint|--fast story.txt|unknown option --fast"
  "mivo-pages||no script given"
  "mivo-pages|--lines 0 story.txt|--lines 0"
  "mivo-pages|--max-pages|--max-pages needs a number"
  "mivo-pages|a.txt b.txt|a.txt and b.txt"
  "mivo-scramble|in.txt|IN and OUT"
  "mivo-scramble|in.txt out.txt more.txt|only IN and OUT"
  "mivo-scramble|--fast in.txt out.txt|unknown option --fast"
  "zanbolo-replay|--seed x|--seed: 'x'"
  "zanbolo-replay|--until|--until needs a value"
  "zanbolo-replay|--frame-at 5|--frame-at needs --frames"
  "zanbolo-replay|--frob|unknown option --frob"
  "sf2-cut|font.sf2 out.sf2|FONT, OUT and a SONG"
  "sf2-cut|--fast font.sf2 out.sf2 song.mid|unknown option --fast"
)
for case in "${usage_errors[@]}"; do
  IFS='|' read -r program args named <<<"$case"
  # shellcheck disable=SC2086
  run usage "$program" $args
  [ "$status" = 2 ] || fail "$program $args: status $status, not 2: $(cat "$out/usage.stderr")"
  [ ! -s "$out/usage.stdout" ] || fail "$program $args wrote on standard output: $(cat "$out/usage.stdout")"
  [[ "$(head -n 1 "$out/usage.stderr")" == "$program: "*"$named"* ]] ||
    fail "$program $args: the message does not name '$named': $(cat "$out/usage.stderr")"
  grep -q "^Usage: $program " "$out/usage.stderr" || fail "$program $args: no usage: $(cat "$out/usage.stderr")"
done
echo "usage errors: ${#usage_errors[@]} command lines, each named, with the usage and status 2"
echo "PASS"
