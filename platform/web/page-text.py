#!/usr/bin/env python3
"""Prints every character the page can show, for cutting the font down to them.

  page-text.py DAT SOURCE_FOLDER...

The characters of DAT/story.txt (Shift-JIS or UTF-8, as the game reads it) and of the file
names in DAT (messages name them), of the text in the game's sources (UTF-8, and the
Shift-JIS bytes its string literals spell as escapes), all of printable ASCII, and the
marks the game puts for what it cannot show.
"""
import codecs
import os
import re
import sys

ESCAPED_LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*\\x[0-9A-Fa-f]{2}(?:[^"\\\n]|\\.)*)"')


def story_text(data):
    # As the game reads it: UTF-8 after the byte-order mark, CP932 without.
    if data.startswith(b"\xef\xbb\xbf"):
        return data[3:].decode("utf-8", errors="replace")
    return data.decode("cp932", errors="replace")


def literal_text(body):
    raw = codecs.escape_decode(body.encode("latin-1", errors="ignore"))[0]
    return raw.decode("cp932", errors="ignore")


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    dat = argv[1]
    chars = set(chr(c) for c in range(0x20, 0x7F))
    chars.update("\ufffd\uff1f\u3000")  # replacement, full-width question mark, wide space
    with open(os.path.join(dat, "story.txt"), "rb") as f:
        chars.update(story_text(f.read()))
    for _, _, files in os.walk(dat):
        for name in files:
            chars.update(name)
    for folder in argv[2:]:
        for base, _, files in os.walk(folder):
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                with open(os.path.join(base, name), encoding="utf-8", errors="ignore") as f:
                    text = f.read()
                chars.update(text)
                for match in ESCAPED_LITERAL.finditer(text):
                    chars.update(literal_text(match.group(1)))
    chars = sorted(c for c in chars if c >= " " and c != "\x7f")
    sys.stdout.write("".join(chars) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
