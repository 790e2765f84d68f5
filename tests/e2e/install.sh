#!/usr/bin/env bash
# The installed game: `cmake --install` into a temporary DESTDIR puts the game, the tools, the
# story, the desktop entry, icons, metainfo and manual pages in place, each clean under its
# validator. Started from a folder without a story in dat/ (no dat/, or an empty one), the
# installed game plays the installed story; started inside a story folder that has no story,
# it says so as for `zanbolo DIR`;
# `zanbolo DIR` plays the story in DIR whatever the current folder holds; with no story at
# all it names the folders it looked in, also in a box; the command line's help, version and
# usage errors; no sound device is one line; SIGINT, SIGTERM and SIGHUP end the game while a
# message box is up, box and all.
#   tests/e2e/install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/lib/xvfb.sh"
e2e_begin install "$1" "$2"
mkdir -p "$out/empty"

# ---- The installed files, under a prefix of its own; the tree is then used from DESTDIR,
# which is what moving an installed tree does.
prefix=/opt/zanbolo-test
DESTDIR="$out/root" cmake --install "$build" --prefix "$prefix" >/dev/null
root="$out/root$prefix"
game="$root/games/zanbolo"
for file in games/zanbolo bin/mivo-lint bin/mivo-scramble bin/mivo-pages bin/zanbolo-replay \
    share/games/zanbolo/dat/story.txt share/games/zanbolo/dat/back.bmp \
    share/applications/zanbolo.desktop share/metainfo/io.github.zanbolo.Zanbolo.metainfo.xml \
    share/man/man6/zanbolo.6.gz share/man/man1/mivo-lint.1.gz share/man/man1/mivo-pages.1.gz \
    share/man/man1/mivo-scramble.1.gz share/man/man1/zanbolo-replay.1.gz \
    share/doc/zanbolo/copyright share/doc/zanbolo/changelog.gz \
    share/doc/zanbolo-tools/copyright share/doc/zanbolo-tools/changelog.gz; do
  [ -f "$root/$file" ] || fail "not installed: $file"
done
for size in 16 22 24 32 48 64 128 256; do
  icon="$root/share/icons/hicolor/${size}x${size}/apps/zanbolo.png"
  [ "$(identify -format '%wx%h %[channels]' "$icon" 2>&1)" = "${size}x${size} srgba" ] ||
    fail "icon $size: $(identify "$icon" 2>&1)"
done
cmp -s "$source_dir/dat/story.txt" "$root/share/games/zanbolo/dat/story.txt" || fail "the story differs"
grep -qx "Exec=$prefix/games/zanbolo" "$root/share/applications/zanbolo.desktop" ||
  fail "the desktop entry does not start $prefix/games/zanbolo"
# The copyright file in Debian's machine-readable format, the whole of it under Expat (MIT).
copyright="$root/share/doc/zanbolo/copyright"
[ "$(head -n 1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] &&
  grep -qx 'Files: \*' "$copyright" && [ "$(grep -c '^License: Expat$' "$copyright")" = 2 ] ||
  fail "the copyright file is not machine-readable Expat: $(head -n 20 "$copyright")"
[ ! -e "$root/share/lintian" ] || fail "the package's lintian override is installed by a plain install"
echo "installed files in place"

desktop-file-validate "$root/share/applications/zanbolo.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/share/metainfo/io.github.zanbolo.Zanbolo.metainfo.xml" \
  >"$out/appstream.txt" 2>&1 || fail "appstreamcli: $(cat "$out/appstream.txt")"
for page in "$root"/share/man/man*/*.gz; do
  warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
echo "desktop entry, metainfo and manual pages validate"

# ---- The command line.
run() {  # run STATUS_FILE ARGS...: the game from the empty folder, no display
  local name=$1
  shift
  local status=0
  (cd "$out/empty" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$game" "$@") \
    >"$out/$name.stdout" 2>"$out/$name.stderr" || status=$?
  echo "$status"
}
[ "$(run help --help)" = 0 ] && grep -q '^Usage: zanbolo \[--scale N\] \[--fullscreen\] \[--continue\] \[--text-out=' "$out/help.stdout" ||
  fail "--help: $(cat "$out/help.stdout" "$out/help.stderr")"
[ "$(run version --version)" = 0 ] && [ "$(cat "$out/version.stdout")" = "zanbolo $(sed -n 's/^project(zanbolo VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")" ] ||
  fail "--version: $(cat "$out/version.stdout")"
for usage in "--frobnicate:--frobnicate" "--scale:--scale" "--scale 0:--scale 0" "--scale 2x:--scale 2x" \
    "a b:a and b"; do
  args=${usage%%:*}
  named=${usage#*:}
  # shellcheck disable=SC2086
  status=$(run usage $args)
  [ "$status" = 2 ] || fail "'$args' gave status $status, not 2"
  grep -qF -- "$named" "$out/usage.stderr" || fail "'$args' is not named: $(cat "$out/usage.stderr")"
  [ ! -s "$out/usage.stdout" ] || fail "'$args' wrote on standard output"
done
echo "help, version and usage errors"

status=$(run nodir "$out/empty")
[ "$status" = 1 ] && grep -qF "$out/empty/dat/story.txt" "$out/nodir.stderr" ||
  fail "a folder without a story: status $status, $(cat "$out/nodir.stderr")"

# No story anywhere: the installed tree without its story, started from the empty folder.
cp -a "$out/root" "$out/nostory" && rm -rf "$out/nostory$prefix/share/games/zanbolo"
status=0
(cd "$out/empty" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$out/nostory$prefix/games/zanbolo") \
  >/dev/null 2>"$out/nostory.stderr" || status=$?
[ "$status" = 1 ] || fail "no story: status $status"
for looked in "$out/empty/dat" "$out/nostory$prefix/share/games/zanbolo/dat" "zanbolo DIR"; do
  grep -qF "$looked" "$out/nostory.stderr" || fail "the message lacks '$looked': $(cat "$out/nostory.stderr")"
done
echo "no story: status 1, $(head -1 "$out/nostory.stderr")"

# Started inside a story folder whose dat/ holds no story (none at all, a FIFO, a folder), with
# no installed story to fall back on: the message and status 1 of `zanbolo DIR` for it.
nostory_game="$out/nostory$prefix/games/zanbolo"
for kind in empty fifo folder; do
  folder="$out/inside-$kind"
  mkdir -p "$folder/dat"
  case $kind in
    fifo) mkfifo "$folder/dat/story.txt" ;;
    folder) mkdir "$folder/dat/story.txt" ;;
  esac
  folder=$(cd "$folder" && pwd -P)
  for how in inside named; do
    status=0
    if [ "$how" = inside ]; then
      (cd "$folder" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$nostory_game")
    else
      (cd "$out/empty" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$nostory_game" "$folder")
    fi >/dev/null 2>"$out/$how.stderr" || status=$?
    [ "$status" = 1 ] || fail "$kind dat/story.txt, $how: status $status: $(cat "$out/$how.stderr")"
  done
  grep -qF "$folder/dat/story.txt: there is no story there" "$out/named.stderr" &&
    cmp -s "$out/inside.stderr" "$out/named.stderr" ||
    fail "$kind dat/story.txt: started inside says '$(cat "$out/inside.stderr")', named '$(cat "$out/named.stderr")'"
done
echo "started inside a folder without a story (none, a FIFO, a folder): status 1, as when it is named"

# ---- The game in a window. The client area must show exactly the frame the headless game
# composes for the same story.
start_xvfb 1024x768x24
expect_first_page() {  # expect_first_page STORY_FOLDER NAME [ARGS...]: plays, compares, closes
  local story=$1 name=$2
  shift 2
  (cd "$story" && "$root/bin/zanbolo-replay" --until 1000 --frames "$out/$name-replay" --frame-at 500) >/dev/null
  wait_for_no_window Zanbolo || fail "the window of the program before is still there"
  "$game" --scale 1 "$@" >"$out/$name.stdout" 2>"$out/$name.stderr" &
  APP_PID=$!
  local window differing
  window=$(wait_for_window Zanbolo) || fail "$name: no window appeared: $(cat "$out/$name.stderr")"
  sleep 0.5
  window_shot "$window" "$out/$name.png"
  differing=$(compare -metric AE "$out/$name.png" "$out/$name-replay/frame-0000500.png" null: 2>&1 || true)
  [ "$differing" = 0 ] || fail "$name: the window does not show the story's first page ($differing pixels differ)"
  close_game "$window" "$out/$name.stderr" "$name"
  [ ! -s "$out/$name.stderr" ] || fail "$name: the game complained: $(cat "$out/$name.stderr")"
  echo "$name: the first page, closed cleanly"
}
(cd "$out/empty" && expect_first_page "$root/share/games/zanbolo" installed)

# No sound device (an ALSA device that does not exist): the game plays, and one line says so,
# none of the sound library's own.
wait_for_no_window Zanbolo || fail "the window of the program before is still there"
(cd "$out/empty" && exec env SDL_AUDIODRIVER=alsa AUDIODEV=zanbolo-no-such-device "$game") \
  >/dev/null 2>"$out/nosound.stderr" &
APP_PID=$!
window=$(wait_for_window Zanbolo) || fail "no sound: no window appeared: $(cat "$out/nosound.stderr")"
wait_until grep -q 'sound' "$out/nosound.stderr" || fail "no sound: not a word of it"
close_game "$window" "$out/nosound.stderr" "no sound"
[ "$(wc -l <"$out/nosound.stderr")" = 1 ] && grep -q 'no sound device' "$out/nosound.stderr" ||
  fail "no sound: $(cat "$out/nosound.stderr")"
echo "no sound device: $(cat "$out/nosound.stderr")"
# A dat/ without a story where the game is started is no story: the installed one plays.
mkdir -p "$out/stray/dat"
(cd "$out/stray" && expect_first_page "$root/share/games/zanbolo" stray-dat)

# Sends SIGNAL to the game while its message box (processes $box_pids) is up and checks that
# the game ends with STATUS within 10 s, its box gone: signal_ends_box LABEL SIGNAL STATUS.
signal_ends_box() {
  kill -"$2" "$APP_PID"
  local status=0 pid
  wait_for_exit "$APP_PID" 10 || status=$?
  [ "$status" = "$3" ] || fail "$1: status $status after SIG$2 with the box up"
  APP_PID=
  for pid in $box_pids; do
    ! kill -0 "$pid" 2>/dev/null || fail "$1: the box's process $pid is still there"
  done
}

# No story with a display: the message is also a box, and SIGINT (Ctrl+C) ends the game there,
# box and all, with the status of the failed start.
# (A script's background job is started with SIGINT ignored, which the game keeps.)
wait_for_no_window Zanbolo || fail "the window of the program before is still there"
(cd "$out/empty" && exec env --default-signal=INT "$out/nostory$prefix/games/zanbolo") \
  >/dev/null 2>"$out/nostory-box.stderr" &
APP_PID=$!
wait_for_window Zanbolo >/dev/null || fail "no story: no message box appeared"
box_pids=$(pgrep -P "$APP_PID" || true)
[ -n "$box_pids" ] || fail "no story: the box has no process of its own"
signal_ends_box "no story" INT 1
echo "no story with a display: a box, SIGINT ends it with status 1"

# A story folder of its own, named on the command line, wins over the dat/ of the current
# folder (the source folder's); its first page differs from the bundled story's.
mkdir -p "$out/mine"
cp -r "$source_dir/dat" "$out/mine/dat"
printf '#chara\r\n\x82\xa0\x82\xa2\x82\xa4\r\n\r\n#end\r\n// end\r\n' >"$out/mine/dat/story.txt"
(cd "$source_dir" && expect_first_page "$out/mine" folder "$out/mine")

# ---- SIGTERM, and SIGHUP (a closed terminal), while a message box is up: the second page
# names a picture that is not there.
printf '\x82\xa0\r\n\r\n#chara nobody\r\n\x82\xa2\r\n\r\n#end\r\n// end\r\n' >"$out/mine/dat/story.txt"
box_up() { grep -q 'nobody' "$out/signal.stderr" && box_pids=$(pgrep -P "$APP_PID"); }
for sig in TERM HUP; do
  wait_for_no_window Zanbolo || fail "the window of the program before is still there"
  "$game" --scale 1 "$out/mine" >/dev/null 2>"$out/signal.stderr" &
  APP_PID=$!
  window=$(wait_for_window Zanbolo) || fail "SIG$sig: no window appeared"
  xdotool key --window "$window" Return
  wait_until box_up || fail "SIG$sig: no message box process: $(cat "$out/signal.stderr")"
  signal_ends_box "SIG$sig" "$sig" 0
  grep -qF '"dat/nobody.bmp"' "$out/signal.stderr" || fail "SIG$sig: $(cat "$out/signal.stderr")"
  echo "SIG$sig with a box up: status 0, box gone"
done
echo "PASS"
