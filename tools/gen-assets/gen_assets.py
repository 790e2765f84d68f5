#!/usr/bin/python3
"""Makes everything in dat/: the story, the pictures, the sounds and the music.

    /usr/bin/python3 tools/gen-assets/gen_assets.py [output folder]

The output folder defaults to dat/ beside tools/. The same inputs always give the same
bytes. The story is written in story.txt next to this file (UTF-8, one statement per
line) and stored as the game reads it: Shift-JIS (CP932) with CR LF line ends. Files whose
names hold Japanese characters are stored under their UTF-8 names.
"""

import os
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source folder free of caches
HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import bmpfile  # noqa: E402
import hands  # noqa: E402
import music  # noqa: E402
import pictures  # noqa: E402
import sounds  # noqa: E402
import story  # noqa: E402


def _path(folder: Path, name: str) -> bytes:
    # Build the path from bytes so that the UTF-8 name does not depend on the locale.
    return os.fsencode(folder) + b"/" + name.encode("utf-8")


def make_pictures(folder: Path):
    """Returns the names of the pictures made and the problems found in them."""
    made, problems = [], []

    def save(image, name):
        bmpfile.save_bmp(image, _path(folder, name))
        made.append(name)

    save(pictures.background(), "back.bmp")
    save(pictures.game_over(), "gameover.bmp")
    for name, draw in pictures.PORTRAITS.items():
        save(draw(), name + ".bmp")
    player = hands.human_hands(fill=(242, 196, 160), line=(90, 50, 30), facing_right=False)
    opponent = hands.human_hands(fill=(170, 190, 235), line=(30, 40, 90), facing_right=True)
    for side, images in (("左", player), ("右", opponent), ("猫", hands.cat_paws())):
        for word, image in zip(hands.HAND_WORDS, images):
            save(image, side + word + ".bmp")
            for edge in hands.cut_edges(image):
                problems.append(f"{side + word}.bmp: the hand reaches the picture's {edge} edge")
    return made, problems


def make_sounds(folder: Path):
    for name, synthesise in sounds.SOUNDS.items():
        sounds.save_wav(synthesise(), _path(folder, name))
    return list(sounds.SOUNDS)


def make_music(folder: Path):
    for name, write in music.TUNES.items():
        write(_path(folder, name))
    return list(music.TUNES)


def main(argv):
    folder = Path(argv[1]) if len(argv) > 1 else HERE.parent.parent / "dat"
    folder.mkdir(parents=True, exist_ok=True)
    made, problems = make_pictures(folder)
    made += make_sounds(folder) + make_music(folder)
    encoded, story_problems = story.encode(story.load(HERE / "story.txt"))
    problems += [f"story.txt: {problem}" for problem in story_problems]
    if problems:
        for problem in problems:
            print(problem, file=sys.stderr)
        return 1
    with open(_path(folder, "story.txt"), "wb") as out:
        out.write(encoded)
    made.append("story.txt")
    print(f"wrote {len(made)} files to {folder}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
