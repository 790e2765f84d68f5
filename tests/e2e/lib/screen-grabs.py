#!/usr/bin/python3
"""Grabs the whole screen as often as the X server lets it (through shared memory) for a
while, then tells what it saw as runs of pictures: "old" (the first grab), "new" (the last),
"black" and "other" (anything else), each with its start and length in milliseconds:
    old 0+190, other 190+7, new 197+600
Every distinct "other" picture, and the first and last, are saved as PNG files for a look.
Usage: screen-grabs.py SECONDS OUT_PREFIX [STEP] (on $DISPLAY). Every STEP-th row and column
is kept (4 by default), which is enough to tell the pictures apart. OUT_PREFIX.ready is
made once grabbing starts."""
import sys
import time

import numpy as np
from PIL import Image

from screen_shm import ScreenGrabber

seconds, prefix = float(sys.argv[1]), sys.argv[2]
step = int(sys.argv[3]) if len(sys.argv) > 3 else 4

try:
    screen = ScreenGrabber(step)
except OSError as error:
    sys.exit("screen-grabs: %s" % error)

grabs, times = [], []
open(prefix + ".ready", "w").close()
start = time.monotonic()
while time.monotonic() - start < seconds:
    at = time.monotonic()
    grabs.append(screen.grab())
    times.append((at - start) * 1000)
pictures = screen.pictures(grabs)

first, last = pictures[0], pictures[-1]
runs = []  # [kind, first grab, last grab]
for i, picture in enumerate(pictures):
    kind = ("old" if np.array_equal(picture, first) else "new" if np.array_equal(picture, last)
            else "black" if not picture.any() else "other")
    if runs and runs[-1][0] == kind:
        runs[-1][2] = i
    else:
        runs.append([kind, i, i])
Image.fromarray(first).save(prefix + "-first.png")
Image.fromarray(last).save(prefix + "-last.png")
saved = []
for kind, i, j in runs:
    if kind != "other":
        continue
    for k in range(i, j + 1):
        if not any(np.array_equal(pictures[k], pictures[m]) for m in saved):
            saved.append(k)
            Image.fromarray(pictures[k]).save("%s-other-%d.png" % (prefix, k))
print(", ".join("%s %.0f+%.0f" % (kind, times[i], (times[j + 1] if j + 1 < len(times) else times[j]) - times[i])
                for kind, i, j in runs),
      "(%d grabs, %.1f ms apart)" % (len(times), (times[-1] - times[0]) / max(1, len(times) - 1)))
