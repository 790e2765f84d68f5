# Shared by the end-to-end tests and the idle measurement: a private X server and helpers.
# Source it; call start_xvfb first. Everything started here is stopped on exit.

# The opening of every window test: e2e_begin NAME BUILD_DIR SOURCE_DIR sets build, source_dir,
# program (the game) and out, a fresh output folder BUILD_DIR/e2e-NAME, sends the sound to
# SDL's dummy driver unless a test chooses another, and keeps the game's remembered places and
# settings in the run's own folders.
e2e_begin() {
  build=$(cd "$2" && pwd)
  source_dir=$(cd "$3" && pwd)
  program="$build/zanbolo"
  out="$build/e2e-$1"
  rm -rf "$out" && mkdir -p "$out"
  export SDL_AUDIODRIVER=dummy
  # The places and settings the game remembers go to the run's own folders (start_xvfb
  # gives others), never to the player's.
  export XDG_STATE_HOME="$out/state" XDG_CONFIG_HOME="$out/config"
}

fail() { echo "FAIL: $*" >&2; exit 1; }

start_xvfb() {
  local fifo
  XVFB_DIR=$(mktemp -d)
  # The game remembers places and settings; here it does so in a folder of the run's own,
  # never in the player's.
  export XDG_STATE_HOME="$XVFB_DIR/state" XDG_CONFIG_HOME="$XVFB_DIR/config"
  fifo="$XVFB_DIR/displayfd"
  mkfifo "$fifo"
  # -noreset: by default the server resets each time its last client has gone, as when one
  # program has ended and the next is starting, and drops a client that connects meanwhile:
  # a game starting then finds no display.
  Xvfb -displayfd 3 -screen 0 "${1:-1024x768x24}" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  local number
  read -r -t 30 number <"$fifo" || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$number"
  trap stop_xvfb EXIT
}

# Starts openbox on the server and waits until it manages windows, which is when its
# --startup command runs. It sets its _NET_SUPPORTING_WM_CHECK earlier, up to some hundred
# milliseconds earlier while fontconfig rebuilds a stale cache, and a window mapped in
# between may never be shown. stop_openbox (or stop_xvfb) ends it.
start_openbox() {
  local started="$XVFB_DIR/openbox-started"
  rm -f "$started"
  openbox --sm-disable --startup "touch $started" >/dev/null 2>&1 &
  WM_PID=$!
  wait_until test -e "$started" || { echo "openbox did not start" >&2; return 1; }
}
stop_openbox() {
  if [ -n "${WM_PID:-}" ]; then kill "$WM_PID" 2>/dev/null || true; fi
  WM_PID=
  return 0
}

# Also called again from the exit trap after a test has stopped its server itself: a kill of a
# process that has gone must not fail the trap (under set -e the last command of an && list
# counts).
stop_xvfb() {
  if [ -n "${APP_PID:-}" ]; then kill "$APP_PID" 2>/dev/null || true; fi
  stop_openbox
  if [ -n "${XVFB_PID:-}" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  if [ -n "${XVFB_DIR:-}" ]; then rm -rf "$XVFB_DIR"; fi
  APP_PID= XVFB_PID= XVFB_DIR=
  return 0
}

# The waits below count their tries rather than the clock, so that a loaded machine, where
# every try takes longer, also gets longer; each is bounded for a program that never gets there.

# The id of the first mapped top-level window with exactly this name, waiting up to 30 s.
wait_for_window() {
  local id
  for _ in $(seq 300); do
    for id in $(xwininfo -root -children 2>/dev/null | awk -v name="\"$1\":" '$2 == name {print $1}'); do
      xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

# The id of the game's visible window, framed by a window manager (so no longer a child of the
# root) or not, waiting up to 30 s. A search can fail while other windows come and go; it is
# tried again.
wait_for_game_window() {
  local id
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name '^Zanbolo$' 2>/dev/null | head -n 1) && [ -n "$id" ] &&
      { echo "$id"; return 0; }
    # A game that has already ended shows no window: no use waiting the rest of the 30 s.
    if [ -n "${APP_PID:-}" ] && ! kill -0 "$APP_PID" 2>/dev/null; then
      echo "the game ended before its window appeared" >&2
      return 1
    fi
    sleep 0.1
  done
  return 1
}

# Waits up to 30 s until no window named $1 is on the screen, framed or not. The X server
# takes a program's windows away some time after the program has ended; until then a wait
# for the next program's window could find the last one's.
no_window() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
wait_for_no_window() { wait_until no_window "$@"; }

# Waits up to $2 seconds for a process to end and gives its exit status (124: still running).
wait_for_exit() {
  for _ in $(seq $(($2 * 10))); do
    kill -0 "$1" 2>/dev/null || { wait "$1"; return $?; }
    sleep 0.1
  done
  return 124
}

# "WxH+X+Y" of a window's client area.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print w "x" h "+" x "+" y}'
}

# Runs a command every 0.2 s until it succeeds, for up to 30 s.
wait_until() {
  for _ in $(seq 150); do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}

# Waits up to 30 s for a window's client area to be $2 ("WxH+X+Y", or "WxH" for the size alone).
has_geometry() { case "$(geometry "$1")" in "$2" | "$2"+*) return 0 ;; *) return 1 ;; esac; }
wait_for_geometry() { wait_until has_geometry "$@"; }

# Pixels of the screen's area $2 (WxH+X+Y) that differ from picture $1; the whole screen is
# left in $out/screen.png.
differing() {
  import -window root "$out/screen.png"
  convert "$out/screen.png" -crop "$2" +repage "$out/area.png"
  compare -metric AE "$out/area.png" "$1" null: 2>&1 || true
}

# Waits up to 30 s for the screen's area $2 to show picture $1: a window shows its first frame
# some time after it is mapped, and a key's effect some time after the key.
shows_picture() { [ "$(differing "$1" "$2")" = 0 ]; }
wait_for_picture() { wait_until shows_picture "$@"; }

# Saves what a window's client area shows as a PNG file: window_shot WINDOW_ID FILE.
window_shot() {
  local geometry x y w h
  geometry=$(xwininfo -id "$1")
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")
  w=$(awk '/^ *Width:/ {print $2}' <<<"$geometry")
  h=$(awk '/^ *Height:/ {print $2}' <<<"$geometry")
  import -window root -crop "${w}x${h}+$x+$y" +repage "$2"
}

close_window() { python3 "$(dirname "${BASH_SOURCE[0]}")/close-window.py" "$1"; }

# Closes the game's window as its close button does and fails the test unless the game
# (APP_PID) then ends with status 0: close_game WINDOW [STDERR_FILE [NAME]]. The message
# starts with NAME and shows the game's STDERR_FILE when they are given. A game that does not
# end is left in APP_PID, for the exit trap to stop.
close_game() {
  local status=0 what=${3:+$3: }
  close_window "$1"
  wait_for_exit "$APP_PID" 10 || status=$?
  [ "$status" != 124 ] || fail "${what}the program did not end when its window was closed"
  APP_PID=
  [ "$status" = 0 ] || fail "${what}status $status after the close${2:+: $(cat "$2")}"
}
