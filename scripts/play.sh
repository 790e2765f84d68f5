#!/usr/bin/env bash
# Installs what playing needs when it is missing, builds the game alone (no tests, no
# benchmarks) and starts it on the bundled story in dat/. Arguments go to the game:
#   scripts/play.sh [--scale N] [--fullscreen] [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh play
exec build/play/zanbolo "$@"
