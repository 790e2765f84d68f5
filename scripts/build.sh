#!/usr/bin/env bash
# Configures and builds one flavour of the project into build/<name>.
#   scripts/build.sh release | asan | fuzz
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
jobs=$(nproc)
case "$flavour" in
  release) cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release ;;
  asan)    cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANBOLO_SANITIZE=ON -DZANBOLO_BENCH=OFF ;;
  fuzz)    CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANBOLO_FUZZ=ON ;;
  *) echo "usage: $0 release|asan|fuzz" >&2; exit 2 ;;
esac >/dev/null
cmake --build "build/$flavour" -j "$jobs"
