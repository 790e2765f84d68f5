#!/usr/bin/python3 -S
"""A stand-in for Open JTalk's open_jtalk, for the voice's tests.

Takes the options the game gives (-x DICTIONARY_FOLDER -m VOICE_FILE -ow OUT), reads one line
of text from standard input as open_jtalk does, and writes a known wave to OUT: 16-bit mono at
48 kHz, a tenth of a second of silence, two seconds of a 1 kHz tone, and a tenth of silence
again. The tone's peak is 0.4 of full scale for a line with "二" in it, else 0.2, so that a
test can tell one page's voice from the next in the game's sound. Each line read is appended
to the file STAND_IN_SPOKEN names, when it is set.
"""
import math
import os
import struct
import sys

args = sys.argv[1:]
options = dict(zip(args[0::2], args[1::2]))
if len(args) % 2 or set(options) != {"-x", "-m", "-ow"}:
    sys.exit("ERROR: stand-in open_jtalk: unexpected arguments %r" % args)
if not os.path.isdir(options["-x"]) or not os.path.isfile(options["-m"]):
    sys.exit("ERROR: stand-in open_jtalk: no dictionary or voice at %r" % args)
text = sys.stdin.buffer.readline().decode("utf-8").rstrip("\n")
if os.environ.get("STAND_IN_SPOKEN"):
    with open(os.environ["STAND_IN_SPOKEN"], "a", encoding="utf-8") as log:
        log.write(text + "\n")

# Quick, as the real program is for a short piece: one period of the tone, repeated.
rate = 48000
level = 0.4 if "二" in text else 0.2
period = struct.pack("<48h", *(int(32767 * level * math.sin(2 * math.pi * i / 48)) for i in range(48)))
silence = bytes(2 * rate // 10)
data = silence + period * 2000 + silence
header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, 2 * rate, 2, 16)
header += b"data" + struct.pack("<I", len(data))
with open(options["-ow"], "wb") as out:
    out.write(header + data)
