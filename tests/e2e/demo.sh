#!/usr/bin/env bash
# The bundled demo, played from the first page to #end on the headless backend.
#   demo.sh BUILD_DIR SOURCE_DIR
#
# 1. dat/ is exactly what tools/gen-assets makes (so the committed data can be remade).
# 2. Every file the story or the game names is in dat/.
# 3. A replay with a fixed seed wins all five battles and reaches every page and #end,
#    with no error, by the key script tests/e2e/lib/keyscript.py finds for it.
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
replay="$build/zanbolo-replay"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "-- the committed data is what the generator makes"
/usr/bin/python3 "$source/tools/gen-assets/gen_assets.py" "$work/dat" >/dev/null
if ! diff -r "$work/dat" "$source/dat"; then
  echo "error: dat/ is not what tools/gen-assets makes; run" \
       "/usr/bin/python3 tools/gen-assets/gen_assets.py and commit the result" >&2
  exit 1
fi

[ -x "$replay" ] || { echo "error: $replay is not built" >&2; exit 1; }

echo "-- the replay"
cd "$source"
/usr/bin/python3 - "$replay" "$work" "$source/tests/e2e/lib" <<'EOF'
import os
import sys

replay, work = sys.argv[1], sys.argv[2]
sys.path.insert(0, sys.argv[3])
from keyscript import ReplayError, page_turns, play, settle  # noqa: E402

SEED = 7
LIMIT_MS = 900_000
OPPONENTS = ("Oskaret", "Dalvoun", "Ismerth", "Kaprel", "Bruvenna")
IMAGE = {"Bruvenna": "猫"}


def fail(message):
    print(f"error: {message}", file=sys.stderr)
    sys.exit(1)


def story():
    """(text lines, named files, opponents) of dat/story.txt, read as the game stores it."""
    with open("dat/story.txt", "rb") as source:
        raw = source.read()
    if b"\r\n" not in raw or raw.count(b"\n") != raw.count(b"\r\n"):
        fail("dat/story.txt must have CR LF line ends")
    lines = raw.decode("cp932").split("\r\n")[:-1]
    texts, files, battles = [], set(), []
    for line in lines[:-1]:   # the last line only closes the script
        statement = line.split("//", 1)[0]
        words = statement.replace("\u3000", " ").split()
        if not words or statement.startswith("@"):
            continue
        command = words[0].lower()
        if command in ("#midi", "#wave") and len(words) > 1:
            files.add(words[1])
        elif command == "#chara" and len(words) > 1:
            files.add(words[1] + ".bmp")
        elif command == "#battle":
            battles.append(words[1])
        elif command not in ("#midi", "#wave", "#chara", "#goto", "#end"):
            texts.append(statement)
    return texts, files, battles


texts, named, battles = story()
fixed = {"back.bmp", "gameover.bmp", "dun.wav", "kin.wav", "zurl.wav", "break.wav", "weak.wav"}
for side in ["左"] + [IMAGE.get(name, "右") for name in battles]:
    fixed |= {side + word + ".bmp" for word in ("グー", "チョキ", "パー")}
missing = sorted(name for name in named | fixed if not os.path.isfile(os.path.join("dat", name)))
if missing:
    fail("missing in dat/: " + ", ".join(missing))
if sorted(set(battles)) != sorted(OPPONENTS):
    fail(f"the story should fight each of the five opponents once, it fights {battles}")

try:
    attempt, keys, events = settle(replay, work, SEED, LIMIT_MS)
except ReplayError as error:
    fail(str(error))
arrows = sum(1 for _, key in keys if key != "Return")
print(f"key script settled after {attempt} replays: {arrows} arrow keys")

kinds = [event["ev"] for event in events]
errors = [event for event in events if event["ev"] == "error"]
if errors:
    fail(f"the game reported errors: {errors}")
for bad in ("lose", "beep"):
    if bad in kinds:
        fail(f"unexpected '{bad}' event: {events[kinds.index(bad)]}")
fought = [event["enemy"] for event in events if event["ev"] == "battle"]
if fought != battles:
    fail(f"battles {fought}, expected {battles}")
if kinds.count("win") != len(battles):
    fail(f"{kinds.count('win')} battles won of {len(battles)}")
if kinds[-1] != "exit":
    fail(f"the story did not reach #end; last event: {events[-1]}")
shown = {line for event in events if event["ev"] == "page" for line in event["lines"]}
unseen = [text for text in texts if text not in shown]
if unseen:
    fail("pages never shown: " + " / ".join(unseen))
for event in events:
    if event["ev"] in ("midi", "wave") and event.get("file"):
        if not os.path.isfile(event["file"]):
            fail(f"the game played a file that is not there: {event}")
last = {}
for event in events:
    if event["ev"] == "battle":
        last = {"enemy": event["enemy"]}
    elif event["ev"] == "judge":
        last["php"] = event["php"]
    elif event["ev"] == "win":
        print(f"  {last['enemy']} beaten at {event['t']} ms, Pemmira keeps {last['php']} of 30")
print(f"played to the end at {events[-1]['t']} ms: {len(texts)} text lines, "
      f"{len(battles)} battles won, {kinds.count('judge')} judgements")

# Without a single arrow key the first opponent wins, and the game stops there.
try:
    events = play(replay, work, SEED, page_turns(300_000), "no-arrows.txt", 300_000)
except ReplayError as error:
    fail(str(error))
kinds = [event["ev"] for event in events]
if "lose" not in kinds:
    fail("a player who never chooses a hand should lose the first battle")
after = kinds[kinds.index("lose") + 1:]
if any(kind in ("page", "judge", "battle", "win") for kind in after):
    fail(f"the game went on after the lost battle: {after[:5]}")
print(f"without arrow keys the first battle is lost at {events[kinds.index('lose')]['t']} ms")
EOF
