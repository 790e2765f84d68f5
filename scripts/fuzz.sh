#!/usr/bin/env bash
# Runs every fuzz target of build/fuzz for the given number of seconds, all at once, each on
# a scratch copy of its seed corpus. Any crash, sanitizer report, leak or time-out fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
mkdir -p fuzz/artifacts
pids=(); names=(); works=()
# The scratch corpora go with the run, however it ends.
trap 'rm -rf "${works[@]}"' EXIT
for target in build/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=${target##*/fuzz_}
  work=$(mktemp -d)
  works+=("$work")
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$work/"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="fuzz/artifacts/$name-" -print_final_stats=1 "$work" \
    > "build/fuzz/$name.log" 2>&1 &
  pids+=($!); names+=("$name")
done
status=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${names[$i]}: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "build/fuzz/${names[$i]}.log" | grep -o '[0-9]*$') runs, no finding"
  else
    echo "fuzz ${names[$i]}: FINDING"; tail -n 40 "build/fuzz/${names[$i]}.log"; status=1
  fi
done
exit $status
