#!/usr/bin/env bash
# Reading aloud in the real game (Xvfb, sound through SDL's disk driver): V on the first page
# starts the voice, Return turns to a page whose wave marks the turn in the sound, and the
# first page's voice stops there while the next page's starts after it (the time between is a
# figure, printed beside its aim of 150 ms). First with a stand-in for Open JTalk that writes
# a known tone (tests/e2e/lib/stand-in-open-jtalk.py, which also shows that the text reaches it on its standard input, with the arrows named),
# then with the real Open JTalk when it and its voice are installed. Also: without Open JTalk,
# V is one line naming the packages and nothing else.
#   tests/e2e/voice.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/lib/xvfb.sh"
e2e_begin voice "$1" "$2"
lib="$source_dir/tests/e2e/lib"
dictionary=/var/lib/mecab/dic/open-jtalk/naist-jdic
real_voice=/usr/share/hts-voice/nitech-jp-atr503-m001/nitech_jp_atr503_m001.htsvoice

# A story of two pages, no music; the second plays a wave on the left side only, which the
# voice (the same on both sides) cannot be taken for.
story="$out/story"
mkdir -p "$story/dat"
cp "$source_dir"/dat/*.bmp "$story/dat/"
printf '\xef\xbb\xbf// voice\r\n一の　ページを　読みあげる、長い　行です\r\n←グー　↓チョキ　→パー\r\n\r\n#wave mark.wav\r\n二の　ページ\r\nまだ　つづく\r\n\r\n#end\r\n// end\r\n' \
  >"$story/dat/story.txt"
/usr/bin/python3 - "$story/dat/mark.wav" <<'PY'
import struct, sys
rate = 44100
frames = [(16000 if (i // 22) % 2 else -16000, 0) for i in range(rate // 20)]
data = b"".join(struct.pack("<hh", l, r) for l, r in frames)
with open(sys.argv[1], "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 2, rate, 4 * rate, 4, 16) + b"data" +
            struct.pack("<I", len(data)) + data)
PY

start_xvfb 1024x768x24
export SDL_AUDIODRIVER=disk

# Plays the story: V on the first page, Return $2 seconds later, V again later on, with the
# game's environment changed by the VAR=VALUE words after. $1 names the run; the sound is in
# $out/$1.raw, standard error in $out/$1.stderr.
play() {
  SDL_DISKAUDIOFILE="$out/$1.raw" env "${@:3}" "$program" "$story" >"$out/$1.stdout" 2>"$out/$1.stderr" &
  APP_PID=$!
  local window
  window=$(wait_for_game_window) || fail "$1: no window appeared"
  sleep 1
  xdotool key --window "$window" v
  sleep "$2"
  xdotool key --window "$window" Return
  sleep 1.5
  xdotool key --window "$window" v
  sleep 0.3
  close_window "$window"
  wait "$APP_PID" || fail "$1: the game ended with status $?: $(cat "$out/$1.stderr")"
  APP_PID=
}

# Reads the sound of a run: where the wave marks the turn, and where the voice is heard before
# and after it; fails unless the first page's voice was heard, stopped at the turn, and the
# second page's was heard after it. $2: the levels of the two pages' voices when they are
# known (the stand-in's), else "any". $3: how long the synthesiser alone takes for the second
# page's first piece, in ms, started afresh. The time from the turn to the next voice is a
# figure, printed beside its aim of 150 ms and never judged: on a busy machine it means little.
check_sound() {
  /usr/bin/python3 - "$out/$1.raw" "$2" "$3" <<'PY'
import array, sys
raw, levels, bare = sys.argv[1], sys.argv[2], float(sys.argv[3])
rate = 44100
samples = array.array("f")
with open(raw, "rb") as f:
    samples.frombytes(f.read())
left, right = samples[0::2], samples[1::2]
ms = lambda frame: frame * 1000.0 / rate
# The turn: the first frame where the two sides differ (only the wave is on one side).
mark = next((i for i in range(len(left)) if abs(left[i] - right[i]) > 0.05), None)
if mark is None:
    sys.exit("the page turn's wave is not in the sound")
window = rate // 200  # 5 ms
def peak(frame):
    return max(abs(v) for v in right[frame:frame + window])
before = [peak(f) for f in range(0, mark - window, window)]
heard_before = [p for p in before if p > 0.01]
if not heard_before:
    sys.exit("no voice before the turn")
# After the cut's fade and the buffer it came in, until the next page's voice.
settle = mark + rate * 40 // 1000
first = next((f for f in range(settle, len(right) - window, window) if peak(f) > 0.01), None)
if first is None:
    sys.exit("no voice after the turn")
# The voice's first sound, to the frame.
while first > settle and abs(right[first - 1]) > 0.002:
    first -= 1
latency = ms(first - mark)
print("voice before the turn: peak %.3f; next page's voice %.1f ms after the turn" %
      (max(heard_before), latency))
if levels != "any":
    one, two = (float(x) for x in levels.split(","))
    if abs(max(heard_before) - one) > 0.02:
        sys.exit("the first page's voice peaks at %.3f, not %.3f" % (max(heard_before), one))
    later = max(peak(f) for f in range(first, min(len(right) - window, first + rate // 2), window))
    if abs(later - two) > 0.02:
        sys.exit("the second page's voice peaks at %.3f, not %.3f (the first page's still?)" %
                 (later, two))
# Between the cut and the next voice there is silence: nothing of the first page goes on.
gap = [peak(f) for f in range(settle, first - window, window)]
if gap and max(gap) > 0.01:
    sys.exit("the first page's voice goes on after the turn (peak %.3f)" % max(gap))
print("figure: the next page's voice %.1f ms after the turn (aim 150 ms; the synthesiser alone %.0f ms)"
      % (latency, bare))
PY
}

# How long the synthesiser $1 alone takes for the second page's first piece, at its best of
# three now, in ms, with the voice $2.
bare_ms() {
  /usr/bin/python3 - "$1" "$dictionary" "$2" <<'PY'
import subprocess, sys, time
times = []
for _ in range(3):
    start = time.monotonic()
    subprocess.run([sys.argv[1], "-x", sys.argv[2], "-m", sys.argv[3], "-ow", "/dev/stdout"],
                   input="二の　\n".encode(), stdout=subprocess.DEVNULL, check=True)
    times.append((time.monotonic() - start) * 1000)
print(round(min(times)))
PY
}

# Without Open JTalk on the PATH: one line that names the packages, and the game goes on.
play missing 0.5 PATH="$out/nowhere"
grep -q "cannot read aloud: open_jtalk is not on the PATH; install the packages open-jtalk open-jtalk-mecab-naist-jdic hts-voice-nitech-jp-atr503-m001" \
  "$out/missing.stderr" || fail "no line naming the packages: $(cat "$out/missing.stderr")"
[ "$(grep -c 'read aloud\|reading aloud' "$out/missing.stderr")" = 2 ] ||
  fail "V without Open JTalk said more than one line each time: $(cat "$out/missing.stderr")"
echo "without Open JTalk: $(grep -m1 'cannot read aloud' "$out/missing.stderr")"

if [ ! -d "$dictionary" ]; then
  echo "SKIP: Open JTalk's dictionary ($dictionary, package open-jtalk-mecab-naist-jdic) is not installed"
  exit 77
fi

# The stand-in, first on the PATH; any file serves as its voice.
mkdir -p "$out/bin"
ln -sf "$lib/stand-in-open-jtalk.py" "$out/bin/open_jtalk"
touch "$out/stand-in.htsvoice"
play stand-in 1 PATH="$out/bin:$PATH" ZANBOLO_VOICE="$out/stand-in.htsvoice" \
  STAND_IN_SPOKEN="$out/spoken.txt"
# The stand-in's levels, through the effects' level of the mix (91/128).
bare=$(STAND_IN_SPOKEN= bare_ms "$lib/stand-in-open-jtalk.py" "$out/stand-in.htsvoice")
echo "the stand-in alone: $bare ms for the piece"
check_sound stand-in 0.142,0.284 "$bare" || fail "stand-in: see above"
grep -qx 'ひだりグー　したチョキ　みぎパー' "$out/spoken.txt" ||
  fail "the arrows were not given spoken names: $(cat "$out/spoken.txt")"
grep -q '^二の' "$out/spoken.txt" || fail "the second page was not read: $(cat "$out/spoken.txt")"
echo "stand-in: the lines it was given: $(tr '\n' '|' <"$out/spoken.txt")"

if command -v open_jtalk >/dev/null && [ -f "$real_voice" ]; then
  before=$(bare_ms open_jtalk "$real_voice")
  play open-jtalk 2
  after=$(bare_ms open_jtalk "$real_voice")
  bare=$(( before > after ? before : after ))
  echo "Open JTalk alone: $before ms for the piece before the run, $after ms after"
  check_sound open-jtalk any "$bare" || fail "Open JTalk: see above"
else
  echo "not tried with the real Open JTalk: open_jtalk or its voice ($real_voice, in Debian's contrib) is not installed"
fi
