#!/usr/bin/env bash
# Configures and builds one flavour of the project into build/<name>.
#   scripts/build.sh play | release | asan | fuzz
# play is the game and its tools alone, as scripts/play.sh builds it: no tests, no benchmarks,
# and GoogleTest and Google Benchmark made unfindable, so the build proves it needs neither.
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
jobs=$(nproc)
case "$flavour" in
  play)    cmake -S . -B build/play --no-warn-unused-cli -DCMAKE_BUILD_TYPE=Release -DZANBOLO_TESTS=OFF -DZANBOLO_BENCH=OFF \
             -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON ;;
  release) cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release ;;
  asan)    cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANBOLO_SANITIZE=ON -DZANBOLO_BENCH=OFF ;;
  fuzz)    CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANBOLO_FUZZ=ON ;;
  *) echo "usage: $0 play|release|asan|fuzz" >&2; exit 2 ;;
esac >/dev/null
cmake --build "build/$flavour" -j "$jobs"
