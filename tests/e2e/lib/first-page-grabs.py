#!/usr/bin/python3
"""Starts a program and grabs the whole screen as often as the X server lets it for a while;
prints, in milliseconds from just before the program's exec, when the screen first showed the
picture it ends on (and kept it to the end), when it first changed at all, and the grabs'
spacing. Usage: first-page-grabs.py SECONDS STEP PROGRAM [ARG...] (on $DISPLAY, run in the
story folder). Every STEP-th row is compared."""
import subprocess
import sys
import time

import numpy as np

from screen_shm import ScreenGrabber

seconds, step, command = float(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
try:
    screen = ScreenGrabber(step)
except OSError as error:
    sys.exit("first-page-grabs: %s" % error)

before = screen.grab()
grabs, times = [], []
start = time.monotonic()
game = subprocess.Popen(command)
while time.monotonic() - start < seconds:
    at = time.monotonic()
    grabs.append(screen.grab())
    times.append((at - start) * 1000)
game.terminate()
game.wait()
last = grabs[-1]
settled = len(grabs) - 1
while settled > 0 and np.array_equal(grabs[settled - 1], last):
    settled -= 1
changed = next((i for i, g in enumerate(grabs) if not np.array_equal(g, before)), len(grabs) - 1)
print("%.1f %.1f %.1f" % (times[settled], times[changed], (times[-1] - times[0]) / max(1, len(times) - 1)))
