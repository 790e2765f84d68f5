"""The whole screen of $DISPLAY grabbed through shared memory, as fast as the X server lets it.
ScreenGrabber(step).grab() gives a copy of every STEP-th row (all columns, 4 bytes a pixel,
blue first); pictures() turns such copies into arrays of STEP-th columns in red, green,
blue."""
import ctypes

import numpy as np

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


class ScreenGrabber:
    def __init__(self, step):
        self.step = step
        self.display = x11.XOpenDisplay(None)
        if not self.display:
            raise OSError("cannot open the display")
        self.root = x11.XDefaultRootWindow(self.display)
        self.width = x11.XDisplayWidth(self.display, 0)
        self.height = x11.XDisplayHeight(self.display, 0)
        segment = XShmSegmentInfo()
        self.image = xext.XShmCreateImage(self.display, x11.XDefaultVisual(self.display, 0), 24,
                                          2, None, ctypes.byref(segment), self.width,
                                          self.height)  # ZPixmap
        pitch = self.image.contents.bytes_per_line
        segment.shmid = libc.shmget(0, pitch * self.height, 0o1777)  # private, created, everyone's
        segment.shmaddr = libc.shmat(segment.shmid, None, 0)
        self.image.contents.data = segment.shmaddr
        xext.XShmAttach(self.display, ctypes.byref(segment))
        x11.XSync(self.display, 0)
        libc.shmctl(segment.shmid, 0, None)  # removed once nothing is attached any more
        self.segment = segment
        memory = np.ctypeslib.as_array(
            ctypes.cast(segment.shmaddr, ctypes.POINTER(ctypes.c_ubyte)), shape=(self.height, pitch))
        self.rows = memory[::step]  # whole rows: one fast copy a grab; columns are thinned after

    def grab(self):
        xext.XShmGetImage(self.display, self.root, self.image, 0, 0, 0xFFFFFFFF)
        return self.rows.copy()

    def pictures(self, grabs):
        return np.array(grabs)[:, :, :self.width * 4].reshape(
            len(grabs), -1, self.width, 4)[:, :, ::self.step, 2::-1]
