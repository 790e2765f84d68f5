#!/usr/bin/env python3
"""Finds the files a story names outside its dat folder, which the page must hold too, and
the story's title.

  story-files.py STORY_DIR
  story-files.py --title STORY_DIR

The game opens "dat\\" + the name a #chara, #midi or #wave line gives (with ".bmp" added for
#chara), from the story's folder, wherever that leads: a name such as ..\\..\\outside\\x
reaches beyond dat/. For each such file that exists, one line SOURCE@TARGET for emscripten's
--preload-file, TARGET being where the game will look for it in the page (whose story folder
is /story). A name that leads above the page's root is refused with one message naming the
story's line, and the status 1.

With --title, the story's title: its first line when that is a comment ("// TITLE"),
otherwise the name of the story's folder.
"""
import os
import sys

COMMANDS = {"#chara": ".bmp", "#midi": "", "#wave": ""}
BLANKS = " \t\u3000"


def story_lines(data):
    # As the game reads it: UTF-8 after the byte-order mark, CP932 without.
    if data.startswith(b"\xef\xbb\xbf"):
        return data[3:].decode("utf-8", errors="replace").splitlines()
    return data.decode("cp932", errors="replace").splitlines()


def named_file(line):
    """The name a line gives and the data file the game builds of it ("dat/" + name + suffix),
    or None."""
    line = line.split("//", 1)[0]
    for blank in BLANKS[1:]:
        line = line.replace(blank, " ")
    words = line.split()
    if len(words) < 2 or words[0].lower() not in COMMANDS:
        return None
    return words[1], "dat/" + words[1].replace("\\", "/") + COMMANDS[words[0].lower()]


# What the page's own folders and files are at its root.
RESERVED = {"dev", "proc", "persist", "font.ttf"}


def page_path(name):
    """Where "dat/" + name lies in the page, whose story folder is /story; None when the name
    leads above the page's root (the page cannot tell such files apart) or into its own
    folders."""
    parts = []
    for part in ("story/" + name).split("/"):
        if part in ("", "."):
            continue
        if part == "..":
            if not parts:
                return None
            parts.pop()
        else:
            parts.append(part)
    if not parts or parts[0] in RESERVED:
        return None
    return "/" + "/".join(parts)


def title(story, lines):
    first = lines[0].strip(BLANKS) if lines else ""
    if first.startswith("//") and first[2:].strip(BLANKS):
        return first[2:].strip(BLANKS)
    return os.path.basename(os.path.normpath(story))


def main(argv):
    if len(argv) not in (2, 3) or (len(argv) == 3 and argv[1] != "--title"):
        sys.stderr.write(__doc__)
        return 2
    story = os.path.abspath(argv[-1])
    story_file = os.path.join(story, "dat", "story.txt")
    with open(story_file, "rb") as f:
        lines = story_lines(f.read())
    if len(argv) == 3:
        print(title(story, lines))
        return 0
    seen = set()
    for number, line in enumerate(lines[:-1], 1):  # the last line only closes the script
        named = named_file(line)
        if named is None:
            continue
        word, name = named
        source = os.path.normpath(os.path.join(story, name))
        if not os.path.isfile(source):
            continue  # the game tells of a missing file as the desktop does
        target = page_path(name)
        if target is not None and (target.startswith("/story/dat/") or target in seen):
            continue
        if target is None:
            sys.stderr.write(f"web.sh: {story_file}:{number}: {word} names {source}, which lies above "
                             "the folders the page can hold; put the file nearer the story's folder\n")
            return 1
        seen.add(target)
        print(source.replace("@", "@@") + "@" + target.replace("@", "@@"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
