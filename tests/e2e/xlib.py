# libX11 through ctypes for the end-to-end helpers (wmping.py, cover.py):
# nothing beyond the X client library is needed.
import ctypes, ctypes.util, sys

x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]


def opendisplay():
    """The display DISPLAY names; ends the program when there is none."""
    dpy = x.XOpenDisplay(None)
    if not dpy:
        sys.exit("no display")
    return dpy
