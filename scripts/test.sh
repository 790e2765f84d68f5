#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite:
#   1. the Release build (-O3): unit, replay and end-to-end tests, then the benchmarks;
#   2. the AddressSanitizer + UndefinedBehaviorSanitizer build: the same tests but end-to-end;
#   3. the fuzz targets (clang, libFuzzer), each for FUZZ_SECONDS (60) on its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "== Release build"
scripts/build.sh release
ctest --test-dir build/release --output-on-failure -j "$jobs"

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
ctest --test-dir build/asan --output-on-failure -j "$jobs" -LE e2e

echo "== Fuzzing"
scripts/build.sh fuzz
scripts/fuzz.sh "${FUZZ_SECONDS:-60}"

echo "== Final check: the Release tests once more"
ctest --test-dir build/release --output-on-failure -j "$jobs"
