#!/usr/bin/python3
"""Starts a program and grabs the whole screen as often as the X server lets it (through
shared memory) for a while; prints, in milliseconds from just before the program's exec, when
the screen first showed the picture it ends on (and kept it to the end), and when it first
changed at all. Usage: first-page-grabs.py SECONDS STEP PROGRAM [ARG...] (on $DISPLAY, run in
the story folder). Every STEP-th row and column is compared."""
import ctypes
import subprocess
import sys
import time

import numpy as np

seconds, step, command = float(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]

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
    sys.exit("first-page-grabs: cannot open the display")
root = x11.XDefaultRootWindow(display)
width, height = x11.XDisplayWidth(display, 0), x11.XDisplayHeight(display, 0)
segment = XShmSegmentInfo()
image = xext.XShmCreateImage(display, x11.XDefaultVisual(display, 0), 24, 2, None,
                             ctypes.byref(segment), width, height)  # ZPixmap
pitch = image.contents.bytes_per_line
segment.shmid = libc.shmget(0, pitch * height, 0o1777)
segment.shmaddr = libc.shmat(segment.shmid, None, 0)
image.contents.data = segment.shmaddr
xext.XShmAttach(display, ctypes.byref(segment))
x11.XSync(display, 0)
libc.shmctl(segment.shmid, 0, None)
memory = np.ctypeslib.as_array(ctypes.cast(segment.shmaddr, ctypes.POINTER(ctypes.c_ubyte)),
                               shape=(height, pitch))
rows = memory[::step]

grabs, times = [], []
xext.XShmGetImage(display, root, image, 0, 0, 0xFFFFFFFF)
before = rows.copy()
start = time.monotonic()
game = subprocess.Popen(command)
while time.monotonic() - start < seconds:
    at = time.monotonic()
    xext.XShmGetImage(display, root, image, 0, 0, 0xFFFFFFFF)
    grabs.append(rows.copy())
    times.append((at - start) * 1000)
game.terminate()
game.wait()
last = grabs[-1]
settled = len(grabs) - 1
while settled > 0 and np.array_equal(grabs[settled - 1], last):
    settled -= 1
changed = next((i for i, g in enumerate(grabs) if not np.array_equal(g, before)), len(grabs) - 1)
print("%.1f %.1f %.1f" % (times[settled], times[changed], (times[-1] - times[0]) / max(1, len(times) - 1)))
