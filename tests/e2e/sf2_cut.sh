#!/usr/bin/env bash
# sf2-cut as scripts/web.sh runs it: the game's SoundFont cut to every file of the bundled
# story's folder, of which the MIDI files count; a cut cut again to the same songs comes out
# the same; a MIDI file the game would not play is named and left out; a folder with no song
# is an error that names the reason.
#   tests/e2e/sf2_cut.sh <build dir> <source dir>
set -euo pipefail
cut="$1/sf2-cut"
font=${SDL_SOUNDFONTS:-/usr/share/sounds/sf2/TimGM6mb.sf2}
if [ ! -r "$font" ]; then
  echo "sf2_cut: skipped: there is no $font"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cut" --skip-others "$font" "$work/cut.sf2" "$2"/dat/* >"$work/out" 2>"$work/err" || fail "status $?: $(cat "$work/err")"
[ ! -s "$work/err" ] || fail "it said: $(cat "$work/err")"
grep -q "3 songs" "$work/out" || fail "not the story's three songs: $(cat "$work/out")"
[ "$(stat -c %s "$work/cut.sf2")" -lt "$(( $(stat -c %s "$font") / 4 ))" ] || fail "the cut is not a quarter of the font"
"$cut" "$work/cut.sf2" "$work/again.sf2" "$2"/dat/*.mid >/dev/null
cmp -s "$work/cut.sf2" "$work/again.sf2" || fail "the cut cut again is another"

printf 'MThd\0\0\0\6\0\0\0\1\1\340' > "$work/broken.mid"
"$cut" --skip-others "$font" "$work/cut2.sf2" "$2/dat/hill.mid" "$work/broken.mid" "$2/dat/back.bmp" \
  >/dev/null 2>"$work/err" || fail "status $? with a broken song: $(cat "$work/err")"
[ "$(cat "$work/err")" = "sf2-cut: $work/broken.mid: left out, its header names 1 tracks, the file holds 0" ] ||
  fail "the broken song: $(cat "$work/err")"

status=0
"$cut" --skip-others "$font" "$work/cut3.sf2" "$2/dat/back.bmp" 2>"$work/err" || status=$?
[ "$status" = 1 ] && grep -q "none of the files named is a song" "$work/err" && [ ! -e "$work/cut3.sf2" ] ||
  fail "no song: status $status: $(cat "$work/err")"
echo "sf2_cut: ok"
