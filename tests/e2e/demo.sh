#!/usr/bin/env bash
# The bundled demo, played from the first page to #end on the headless backend.
#   demo.sh BUILD_DIR SOURCE_DIR
#
# 1. dat/ is exactly what tools/gen-assets makes (so the committed data can be remade).
# 2. A replay with a fixed seed wins all five battles and reaches every page mivo-pages reads
#    and #end, with no error, by the key script tests/e2e/lib/keyscript.py finds for it.
# The story's own rules (the files it names, its opponents, its lines) are the story
# checker's (lint_demo.sh); a file the game itself needs and misses is an error in the replay.
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
replay="$build/zanbolo-replay"
pages="$build/mivo-pages"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "-- the committed data is what the generator makes"
/usr/bin/python3 "$source/tools/gen-assets/gen_assets.py" "$work/dat" >/dev/null
if ! diff -r "$work/dat" "$source/dat"; then
  echo "error: dat/ is not what tools/gen-assets makes; run" \
       "/usr/bin/python3 tools/gen-assets/gen_assets.py and commit the result" >&2
  exit 1
fi

for program in "$replay" "$pages"; do
  [ -x "$program" ] || { echo "error: $program is not built" >&2; exit 1; }
done

echo "-- the replay"
cd "$source"
/usr/bin/python3 - "$replay" "$work" "$source/tests/e2e/lib" "$pages" <<'EOF'
import os
import subprocess
import sys

replay, work, pages = sys.argv[1], sys.argv[2], sys.argv[4]
sys.path.insert(0, sys.argv[3])
from keyscript import ReplayError, page_turns, play, settle  # noqa: E402

SEED = 7
LIMIT_MS = 900_000


def fail(message):
    print(f"error: {message}", file=sys.stderr)
    sys.exit(1)


def story():
    """(text lines, opponents) of dat/story.txt as mivo-pages reads it, page by page."""
    shown = subprocess.run([pages, "dat/story.txt"], capture_output=True, text=True)
    if shown.returncode != 0:
        fail(f"mivo-pages: {shown.stderr}")
    lines = shown.stdout.splitlines()
    texts = [line[2:] for line in lines if line.startswith("| ")]
    battles = [line.split()[2] for line in lines if line.startswith("> #battle ")]
    return texts, battles


texts, battles = story()
if len(battles) != 5 or len(set(battles)) != 5:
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
