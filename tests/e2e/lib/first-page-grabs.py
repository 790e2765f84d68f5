#!/usr/bin/python3
"""Starts a program and grabs the whole screen as often as the X server lets it for a while;
prints, in milliseconds from just before the program's exec, when the screen first showed the
picture it ends on (and kept it to the end), when it first changed at all, the grabs' spacing,
and a checksum of the picture it ends on. Usage: first-page-grabs.py SECONDS STEP PROGRAM
[ARG...] (on $DISPLAY, run in the story folder). Every STEP-th row is compared.

The grabs start once the screen is empty (one colour all over, as the desktop of a private
server is), waiting up to 30 s: the windows of a program that has ended leave the screen
some time later, and would otherwise be taken for the next program's."""
import hashlib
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


def empty(grab):
    pixels = grab[:, :screen.width * 4].view(np.uint32)
    return bool((pixels == pixels[0, 0]).all())


before = screen.grab()
waited = time.monotonic()
while not empty(before):
    if time.monotonic() - waited > 30:
        sys.exit("first-page-grabs: the screen did not become empty")
    time.sleep(0.05)
    before = screen.grab()
grabs, times = [], []
start = time.monotonic()
game = subprocess.Popen(command, stdout=subprocess.DEVNULL)  # only the figures go to stdout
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
print("%.1f %.1f %.1f %s" % (times[settled], times[changed],
                             (times[-1] - times[0]) / max(1, len(times) - 1),
                             hashlib.sha1(last.tobytes()).hexdigest()[:12]))
