"""Reads the story source, checks it the way the game will read it, and encodes it.

The checks catch what the game would only show as a wrong page: a line the window cannot
hold, a file that is not there, an unknown opponent, a misspelt command (shown as text), a
#goto without its label, and a last line that would be lost (the last line only closes
the script and is never shown or run).
"""

OPPONENTS = ("Oskaret", "Dalvoun", "Ismerth", "Kaprel", "Bruvenna")
COMMANDS = ("#midi", "#wave", "#battle", "#chara", "#goto", "#end")
BLANKS = " \u3000"  # the half-width and the full-width space
# The text window is 300 pixels wide and the font 20 pixels: 14 full-width characters
# leave a small margin. Half-width characters count as half.
MAX_WIDTH = 28


def load(path):
    with open(path, encoding="utf-8") as source:
        return source.read().splitlines()


def _statement(line):
    """The line as the game stores it: without its comment; a label reduced to its label."""
    cut = line.split("//", 1)[0]
    if cut.startswith("@"):
        return _words(cut)[0]
    return cut


def _words(line):
    for blank in BLANKS[1:]:
        line = line.replace(blank, BLANKS[0])
    return line.split()


def _width(text):
    return sum(1 if ord(ch) < 0x80 or 0xFF61 <= ord(ch) <= 0xFF9F else 2 for ch in text)


def check(lines, files):
    """Returns a list of problems, each naming its line number."""
    problems = []
    labels = {_statement(line) for line in lines if _statement(line).startswith("@")}
    for number, line in enumerate(lines, start=1):
        where = f"line {number}"
        try:
            line.encode("cp932")
        except UnicodeEncodeError as error:
            problems.append(f"{where}: {line[error.start]!r} has no Shift-JIS form")
            continue
        statement = _statement(line)
        words = _words(statement)
        if number == len(lines):
            if statement:
                problems.append(f"{where}: the last line is never read; end with a comment")
            continue
        if not words or statement.startswith("@"):
            continue
        command = words[0].lower()
        if not command.startswith("#"):
            if _width(statement) > MAX_WIDTH:
                problems.append(f"{where}: too wide for the text window: {statement}")
            continue
        if command not in COMMANDS:
            problems.append(f"{where}: unknown command {words[0]} (it would show as text)")
        elif command == "#battle" and (len(words) < 2 or words[1] not in OPPONENTS):
            problems.append(f"{where}: #battle needs one of {', '.join(OPPONENTS)}")
        elif command == "#goto" and (len(words) < 2 or words[1] not in labels):
            problems.append(f"{where}: #goto needs a label of this story")
        elif command == "#goto" and number < len(lines) and _statement(lines[number]) == words[1]:
            problems.append(f"{where}: a #goto never finds the label on the very next line")
        elif command in ("#midi", "#wave", "#chara") and len(words) > 1:
            name = words[1] + (".bmp" if command == "#chara" else "")
            if name not in files:
                problems.append(f"{where}: {command} names {name}, which is not made")
    return problems


def encode(lines):
    """The story as the game reads it: Shift-JIS with CR LF line ends."""
    return "".join(line + "\r\n" for line in lines).encode("cp932")
