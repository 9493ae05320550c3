#!/usr/bin/env python3
# Puts a black window over the screen rectangle X Y W H and takes it away
# again, so that the windows below get it exposed and paint it anew.
# Usage: cover.py X Y W H [HOLD]. With HOLD, a path, the window stays until
# that path exists; HOLD.up is made once it is on the screen.
import ctypes, os, sys, time
from xlib import x, opendisplay

x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]


class attributes(ctypes.Structure):
    _fields_ = [("background_pixmap", ctypes.c_ulong), ("background_pixel", ctypes.c_ulong),
                ("border_pixmap", ctypes.c_ulong), ("border_pixel", ctypes.c_ulong), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("cursor", ctypes.c_ulong)]


x.XChangeWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.POINTER(attributes)]
x.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]

CWOVERRIDEREDIRECT = 1 << 9
cx, cy, cw, ch = (int(a) for a in sys.argv[1:5])
dpy = opendisplay()
win = x.XCreateSimpleWindow(dpy, x.XDefaultRootWindow(dpy), cx, cy, cw, ch, 0, 0, 0)
a = attributes()
a.override_redirect = 1
x.XChangeWindowAttributes(dpy, win, CWOVERRIDEREDIRECT, ctypes.byref(a))
x.XMapRaised(dpy, win)
x.XSync(dpy, 0)
if len(sys.argv) > 5:
    hold = sys.argv[5]
    open(hold + ".up", "w").close()
    while not os.path.exists(hold):
        time.sleep(0.05)
x.XDestroyWindow(dpy, win)
x.XSync(dpy, 0)
x.XCloseDisplay(dpy)
