#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite, one step after another:
#   1. the play build (what scripts/play.sh builds), which must not need GoogleTest or
#      Google Benchmark;
#   2. the Release build (-O3) and every ctest test in it: the unit tests (GoogleTest), the
#      replay tests, the layer checks and the end-to-end scripts (each starts its own Xvfb);
#   3. the web page (scripts/web.sh: its libraries are built once into build/web-deps/) and
#      its tests in headless Chromium (tests/web/run.sh), against the Release build's replay
#      tool, then its figures (tests/web/measure.mjs: size, start times, tick costs, the
#      tab's CPU; figures, not tests);
#   4. the Debian packages (scripts/package.sh), which lintian must find no error or warning
#      in, and the same packages built again from a copy of the source in another folder:
#      they must be the same bytes;
#   5. the idle cost of the real program (a figure, not a test);
#   6. the benchmarks: ratios to a baseline of the same run, each against its aim where it
#      has one (the figures are reported, never judged: these machines are noisy);
#   7. the AddressSanitizer + UndefinedBehaviorSanitizer build and its ctest tests, all but
#      the end-to-end scripts;
#   8. the fuzz targets (clang, libFuzzer), each for FUZZ_SECONDS (60) on its seed corpus.
# Each step ends with a line that gives its wall time, "== TITLE: N s".
# The closing line counts test cases: GoogleTest's own count for each test program, node's
# for the web page's tests, one for every other ctest test and for every fuzz target, as
# "test suite: N passed, F failed, K skipped"; every skip is listed above it with its
# reason. A failing step ends the run there, after that line, with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

passed=0 failed=0 skipped=0
report() { echo "test suite: $passed passed, $failed failed, $skipped skipped"; }

# step TITLE COMMAND [ARG...]: one step of the run, closed by its wall time. A step that
# fails without counting its own failures counts as one.
step() {
  local title=$1 before=$failed start=$SECONDS
  shift
  echo "== $title"
  if ! "$@"; then
    [ "$failed" -gt "$before" ] || failed=$((failed + 1))
    echo "FAILED: $title, after $((SECONDS - start)) s"
    report
    exit 1
  fi
  echo "== $title: $((SECONDS - start)) s"
}

# run_ctest BUILD_DIR [CTEST ARG...]: runs the tests of a build and counts their cases.
run_ctest() {
  local dir=$1 work status=0 counts
  shift
  work=$(mktemp -d)
  GTEST_OUTPUT="xml:$work/gtest/" ctest --test-dir "$dir" --output-on-failure -j "$jobs" \
    --output-junit "$work/ctest.xml" "$@" || status=$?
  if [ -f "$work/ctest.xml" ]; then
    counts=$(scripts/count-tests.py "$work/ctest.xml" "$work/gtest")
    sed '$d' <<<"$counts"
    read -r p f s < <(tail -n 1 <<<"$counts")
    passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
  fi
  rm -rf "$work"
  return "$status"
}

# Debian's libbenchmark is built without NDEBUG, so every benchmark program warns that the
# library "was built as DEBUG". Only the library's own checks stay on: the code measured is
# ours, built with -O3, and each figure is a ratio to a baseline timed the same way.
run_benchmarks() {
  echo "(Google Benchmark's \"Library was built as DEBUG\" warning is left out below: it" \
       "concerns Debian's build of the library, not the code measured, which is -O3.)"
  local bench
  for bench in build/release/bench_*; do
    [ -x "$bench" ] || continue
    echo "-- $(basename "$bench")"
    "$bench" --benchmark_min_time=0.05 2>&1 | grep -v 'Library was built as DEBUG'
  done
}

run_fuzz() {
  local log
  log=$(mktemp)
  scripts/fuzz.sh "${FUZZ_SECONDS:-60}" | tee "$log" || { rm -f "$log"; return 1; }
  passed=$((passed + $(grep -c ': .* no finding$' "$log")))
  rm -f "$log"
}

# The packages again from a copy of the tracked files in another folder, made group-writable,
# built later: they must be byte for byte the packages of scripts/package.sh.
reproducible_packages() {
  local copy start status=0 deb epoch
  epoch=$(git log -1 --format=%ct)
  # The copy lies on the clone's own file system: CPack counts each folder's own size into
  # Installed-Size, and a folder's size is the file system's (4 KiB on ext4, far less on tmpfs).
  mkdir -p build
  copy=$(mktemp -d "$PWD/build/second-source.XXXXXX")
  git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$copy"
  chmod -R g+w "$copy"
  start=$(date +%s)
  (cd "$copy" && SOURCE_DATE_EPOCH=$epoch scripts/package.sh --no-lintian) >/dev/null || status=$?
  echo "second build from $copy: $(($(date +%s) - start)) s"
  for deb in zanbolo_*.deb zanbolo-tools_*.deb; do
    [ "$status" = 0 ] || break
    sha256sum "$deb" "$copy/$deb"
    cmp -s "$deb" "$copy/$deb" || {
      echo "$deb differs between the two builds:" >&2
      diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$copy/$deb") >&2 || true
      status=1
    }
  done
  rm -rf "$copy"
  return "$status"
}

# The web page, built as scripts/web.sh builds it; the first run also builds its libraries.
web_page() {
  local start=$SECONDS
  scripts/web.sh || return 1
  echo "web page built in $((SECONDS - start)) s: $(du -sb build/web | cut -f1) bytes"
}

# The web page's tests in headless Chromium, counted as the test runner counts them.
run_web_tests() {
  local counts status=0 p f s
  counts=$(mktemp)
  tests/web/run.sh --counts "$counts" || status=$?
  if read -r p f s <"$counts"; then
    passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
  fi
  rm -f "$counts"
  return "$status"
}

# The play command's build: the game and its tools with the test libraries made unfindable.
play_build() { scripts/build.sh play && passed=$((passed + 1)); }

step "Play build, without the test libraries" play_build
step "Release build" scripts/build.sh release
step "Release tests" run_ctest build/release
step "Web page" web_page
step "Web page tests" run_web_tests
step "Web page figures" node tests/web/measure.mjs
step "Debian packages and lintian" scripts/package.sh
step "Reproducible packages" reproducible_packages
step "Idle cost of the real program" scripts/measure-idle.sh build/release
step "Benchmarks" run_benchmarks
step "Sanitizer build" scripts/build.sh asan
step "Sanitizer tests" run_ctest build/asan -LE e2e
step "Fuzz build" scripts/build.sh fuzz
step "Fuzzing" run_fuzz
report
