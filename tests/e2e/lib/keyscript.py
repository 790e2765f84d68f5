"""A key script that plays the story's battles to a win, found by replaying.

Enter turns the pages all along (the game ignores it during a battle). In a battle, an arrow
key on every tick answers the opponent's hand seen at the last judgement before it, so the
only points lost are the opponent's own moves. Replays are deterministic and earlier events
never depend on later keys, so the script is replayed and refined until it no longer changes.

    keyscript.py REPLAY SEED UNTIL_MS      (run in the story folder: it reads dat/)
prints {"attempts": N, "keys": [[ms, key], ...], "events": [...]} as one JSON object.
"""
import json
import os
import subprocess
import sys
import tempfile

PAGE_TURN_MS = 250
TICK_MS = 50
HANDS = ("rock", "scissors", "paper")
KEYS = ("Left", "Down", "Right")   # the keys of those hands
COUNTER = (2, 0, 1)                # the hand that beats rock, scissors, paper


class ReplayError(Exception):
    pass


def play(replay, work, seed, keys, name, until):
    """The events of a replay with these [ms, key] pairs, the script kept as work/name."""
    path = os.path.join(work, name)
    with open(path, "w") as out:
        out.write("# page turns and arrow keys, found by replaying\n")
        for time, key in sorted(keys):
            out.write(f"{time} {key}\n")
    run = subprocess.run([replay, "--seed", str(seed), "--keys", path, "--until", str(until)],
                         capture_output=True, text=True)
    if run.returncode != 0:
        raise ReplayError(f"zanbolo-replay exited with {run.returncode}: {run.stderr.strip()}")
    return [json.loads(line) for line in run.stdout.splitlines() if line.strip()]


def page_turns(until):
    return [(t, "Return") for t in range(500, until, PAGE_TURN_MS)]


def arrow_keys(events, until):
    """Arrow keys on every tick of every battle of a replay, each answering the opponent's
    hand as it was at the last judgement before it."""
    keys, battle_start, seen = [], None, 0
    for event in events + [{"t": until, "ev": "end"}]:
        kind, now = event["ev"], event["t"]
        if battle_start is not None:
            # Press on every tick up to this event, with what was seen before it.
            while battle_start < now:
                keys.append((battle_start, KEYS[COUNTER[seen]]))
                battle_start += TICK_MS
        if kind == "battle":
            battle_start, seen = now + 5, 0   # opponents start on rock
        elif kind in ("win", "lose", "end"):
            battle_start = None
        elif kind == "judge":
            seen = HANDS.index(event["enemy"])
    return keys


def settle(replay, work, seed, until, attempts=80):
    """(replays made, the settled script, its events); ReplayError if it does not settle."""
    turns = page_turns(until)
    keys = []
    for attempt in range(1, attempts):
        events = play(replay, work, seed, turns + keys, f"keys-{attempt}.txt", until)
        better = arrow_keys(events, until)
        if better == keys:
            return attempt, sorted(turns + keys), events
        keys = better
    raise ReplayError("the key script did not settle")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: keyscript.py REPLAY SEED UNTIL_MS")
    replay, seed, until = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    with tempfile.TemporaryDirectory() as work:
        try:
            attempts, keys, events = settle(replay, work, seed, until)
        except ReplayError as error:
            sys.exit(f"error: {error}")
    print(json.dumps({"attempts": attempts, "keys": keys, "events": events}))
