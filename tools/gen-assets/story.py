"""Reads the story source and encodes it as the game reads it.

The story's rules (line widths, file names, opponents, labels, the last line) are the story
checker's: mivo-lint --werror dat/story.txt holds the made story to them, and the test suite
does so too.
"""


def load(path):
    with open(path, encoding="utf-8") as source:
        return source.read().splitlines()


def encode(lines):
    """The story as the game reads it: Shift-JIS with CR LF line ends, and the problems: each
    line with a character that has no Shift-JIS form."""
    problems = []
    for number, line in enumerate(lines, start=1):
        try:
            line.encode("cp932")
        except UnicodeEncodeError as error:
            problems.append(f"line {number}: {line[error.start]!r} has no Shift-JIS form")
    if problems:
        return None, problems
    return "".join(line + "\r\n" for line in lines).encode("cp932"), []
