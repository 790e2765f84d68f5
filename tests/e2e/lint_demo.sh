#!/usr/bin/env bash
# The demo story passes the story checker with warnings taken as errors, plain, scrambled and
# saved as UTF-8.
#   tests/e2e/lint_demo.sh <build dir> <source dir>
set -euo pipefail
lint="$1/mivo-lint"
story="$2/dat/story.txt"
if [ ! -f "$story" ]; then
  echo "lint_demo: skipped: there is no $story"
  exit 77
fi
"$lint" --werror "$story"

# Scrambled, in a folder that links to the demo's files, so the file checks see them all.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$(cd "$2/dat" && pwd)"/* "$work/"
"$1/mivo-scramble" "$story" "$work/scrambled.txt"
"$lint" --werror --scrambled "$work/scrambled.txt"
# Saved as UTF-8 with the byte-order mark, as editors save it.
{ printf '\xEF\xBB\xBF'; iconv -f CP932 -t UTF-8 "$story"; } > "$work/utf8.txt"
"$lint" --werror "$work/utf8.txt"
echo "lint_demo: ok"
