#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite:
#   1. the Release build (-O3): unit, replay and end-to-end tests, then the benchmarks;
#   2. the AddressSanitizer + UndefinedBehaviorSanitizer build: the same tests but end-to-end;
#   3. the fuzz targets (clang, libFuzzer), each for FUZZ_SECONDS (60) on its seed corpus.
# Any failure stops the run with a non-zero status; the last line counts what passed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Every test program, end-to-end script and fuzz target that ran, for the closing line.
passed=0
run_ctest() {
  local log
  log=$(mktemp)
  ctest --output-on-failure -j "$jobs" "$@" | tee "$log"
  local total
  total=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\)/\1/p' "$log")
  passed=$((passed + ${total:-0}))
  rm -f "$log"
}

echo "== Release build"
scripts/build.sh release
run_ctest --test-dir build/release

echo "== Idle cost of the real program"
scripts/measure-idle.sh build/release

echo "== Benchmarks"
for bench in build/release/bench_*; do
  [ -x "$bench" ] || continue
  echo "-- $(basename "$bench")"
  "$bench" --benchmark_min_time=0.05
done

echo "== Sanitizer build"
scripts/build.sh asan
run_ctest --test-dir build/asan -LE e2e

echo "== Fuzzing"
scripts/build.sh fuzz
scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
passed=$((passed + $(find build/fuzz -maxdepth 1 -name 'fuzz_*' -type f -executable | wc -l)))

echo "test suite: $passed passed, 0 failed"
