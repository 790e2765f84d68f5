#!/usr/bin/env bash
# The web page's tests in headless Chromium: build/web/ (scripts/web.sh) served on 127.0.0.1,
# checked against the replay tool of the Release build (build/release/zanbolo-replay).
#   tests/web/run.sh [--counts FILE] [TEST FILE...]
# Runs node's test runner on tests/web/*.test.mjs (or the files given), one file after
# another so that no two browsers share the machine's time. --counts writes
# "PASSED FAILED SKIPPED" to FILE; every skip is printed with its reason.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
counts=
if [ "${1:-}" = "--counts" ]; then
  counts=$2
  shift 2
fi
web=${ZANBOLO_WEB_DIR:-$source_dir/build/web}
replay=${ZANBOLO_REPLAY:-$source_dir/build/release/zanbolo-replay}
[ -f "$web/index.html" ] || { echo "error: $web/index.html is not built (scripts/web.sh builds it)" >&2; exit 1; }
[ -x "$replay" ] || { echo "error: $replay is not built (scripts/build.sh release builds it)" >&2; exit 1; }
command -v node >/dev/null || { echo "error: node is not installed (scripts/install-deps.sh --test)" >&2; exit 1; }

files=("$@")
[ ${#files[@]} -gt 0 ] || files=("$here"/*.test.mjs)
tap=$(mktemp)
trap 'rm -f "$tap"' EXIT
status=0
# One file at a time (node's own --test-concurrency is missing from Debian's node 18, and so
# is --test-timeout: each file's suites set their own limit).
for file in "${files[@]}"; do
  node --test --test-reporter=tap "$file" >"$tap.one" || status=$?
  tee -a "$tap" <"$tap.one"
done
rm -f "$tap.one"

# The TAP summaries count every test; a cancelled one (its hook failed) counts as failed.
total() { awk -v key="# $1" '$1 " " $2 == key {n += $3} END {print n + 0}' "$tap"; }
passed=$(total pass)
failed=$(( $(total fail) + $(total cancelled) ))
skipped=$(( $(total skipped) + $(total todo) ))
grep -E '^ *ok .* # (SKIP|TODO)' "$tap" | sed -E 's/^ *ok [0-9]+ - /skipped: web: /' || true
if [ "$status" -ne 0 ] && [ "$failed" -eq 0 ]; then failed=1; fi
[ -z "$counts" ] || echo "$passed $failed $skipped" >"$counts"
echo "web tests: $passed passed, $failed failed, $skipped skipped"
exit "$status"
