#!/usr/bin/env bash
# scripts/web.sh DIR refuses a folder that holds no story before it installs or builds
# anything: one message naming DIR/dat/story.txt, status 1, and no output folder made.
#   tests/e2e/web_story_folder.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/lib/xvfb.sh"
e2e_begin web_story_folder "$1" "$2"

mkdir -p "$out/no-dat" "$out/empty-dat/dat"
# folder given -> the path the message names
cases=(
  "$out/missing|$out/missing/dat/story.txt"
  "$out/no-dat|$out/no-dat/dat/story.txt"
  "$out/empty-dat/|$out/empty-dat/dat/story.txt"
)
for case in "${cases[@]}"; do
  folder=${case%%|*} named=${case#*|}
  status=0
  ZANBOLO_WEB_OUT="$out/page" "$source_dir/scripts/web.sh" "$folder" >"$out/stdout" 2>"$out/stderr" || status=$?
  [ "$status" = 1 ] || fail "web.sh $folder: status $status, not 1: $(cat "$out/stderr")"
  [ ! -s "$out/stdout" ] || fail "web.sh $folder printed on standard output: $(cat "$out/stdout")"
  [ "$(wc -l <"$out/stderr")" = 1 ] && grep -qF "$named: there is no story there" "$out/stderr" ||
    fail "web.sh $folder: the message does not name $named: $(cat "$out/stderr")"
  [ ! -e "$out/page" ] || fail "web.sh $folder made its output folder"
done
echo "web_story_folder: ok"
