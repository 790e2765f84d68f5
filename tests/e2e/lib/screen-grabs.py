#!/usr/bin/python3
"""Grabs the whole screen as often as the X server lets it (through shared memory) for a
while, then tells what it saw as runs of pictures: "old" (the first grab), "new" (the last),
"black" and "other" (anything else), each with its start and length in milliseconds:
    old 0+190, other 190+7, new 197+600
Every distinct "other" picture, and the first and last, are saved as PNG files for a look.
Usage: screen-grabs.py SECONDS OUT_PREFIX [STEP] (on $DISPLAY). Every STEP-th row and column
is kept (4 by default), which is enough to tell the pictures apart. OUT_PREFIX.ready is
made once grabbing starts."""
import ctypes
import sys
import time

import numpy as np
from PIL import Image

seconds, prefix = float(sys.argv[1]), sys.argv[2]
step = int(sys.argv[3]) if len(sys.argv) > 3 else 4

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
xext = ctypes.cdll.LoadLibrary("libXext.so.6")
libc = ctypes.CDLL(None)
P = ctypes.c_void_p
x11.XOpenDisplay.restype = P
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [P]
x11.XDefaultVisual.restype = P
x11.XDefaultVisual.argtypes = [P, ctypes.c_int]
x11.XDisplayWidth.argtypes = [P, ctypes.c_int]
x11.XDisplayHeight.argtypes = [P, ctypes.c_int]
x11.XSync.argtypes = [P, ctypes.c_int]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", P), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class XShmSegmentInfo(ctypes.Structure):
    _fields_ = [("shmseg", ctypes.c_ulong), ("shmid", ctypes.c_int), ("shmaddr", P),
                ("readOnly", ctypes.c_int)]


xext.XShmCreateImage.restype = ctypes.POINTER(XImage)
xext.XShmCreateImage.argtypes = [P, P, ctypes.c_uint, ctypes.c_int, P,
                                 ctypes.POINTER(XShmSegmentInfo), ctypes.c_uint, ctypes.c_uint]
xext.XShmAttach.argtypes = [P, ctypes.POINTER(XShmSegmentInfo)]
xext.XShmGetImage.argtypes = [P, ctypes.c_ulong, ctypes.POINTER(XImage), ctypes.c_int,
                              ctypes.c_int, ctypes.c_ulong]
libc.shmget.argtypes = [ctypes.c_int, ctypes.c_size_t, ctypes.c_int]
libc.shmat.restype = P
libc.shmat.argtypes = [ctypes.c_int, P, ctypes.c_int]
libc.shmctl.argtypes = [ctypes.c_int, ctypes.c_int, P]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("screen-grabs: cannot open the display")
root = x11.XDefaultRootWindow(display)
width, height = x11.XDisplayWidth(display, 0), x11.XDisplayHeight(display, 0)
segment = XShmSegmentInfo()
image = xext.XShmCreateImage(display, x11.XDefaultVisual(display, 0), 24, 2, None,
                             ctypes.byref(segment), width, height)  # ZPixmap
pitch = image.contents.bytes_per_line
segment.shmid = libc.shmget(0, pitch * height, 0o1777)  # private, created, everyone's
segment.shmaddr = libc.shmat(segment.shmid, None, 0)
image.contents.data = segment.shmaddr
xext.XShmAttach(display, ctypes.byref(segment))
x11.XSync(display, 0)
libc.shmctl(segment.shmid, 0, None)  # removed once nothing is attached any more
memory = np.ctypeslib.as_array(ctypes.cast(segment.shmaddr, ctypes.POINTER(ctypes.c_ubyte)),
                               shape=(height, pitch))
rows = memory[::step]  # whole rows: one fast copy a grab; columns are thinned out after

grabs, times = [], []
open(prefix + ".ready", "w").close()
start = time.monotonic()
while time.monotonic() - start < seconds:
    at = time.monotonic()
    xext.XShmGetImage(display, root, image, 0, 0, 0xFFFFFFFF)
    grabs.append(rows.copy())
    times.append((at - start) * 1000)
pictures = np.array(grabs)[:, :, :width * 4].reshape(len(grabs), -1, width, 4)[:, :, ::step, 2::-1]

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
