#!/usr/bin/env python3
# Sends _NET_WM_PING to a window and prints how many milliseconds its answer
# took (the window's event loop answers it), or "none" when no answer came
# within the limit. Usage: wmping.py WINDOW-ID [LIMIT-MS]
import ctypes, select, sys, time
from xlib import x, opendisplay

x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XPending.argtypes = [ctypes.c_void_p]
x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x.XConnectionNumber.argtypes = [ctypes.c_void_p]


class clientmessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", clientmessage), ("pad", ctypes.c_long * 24)]


CLIENTMESSAGE = 33
SUBSTRUCTURENOTIFY = 1 << 19

win = int(sys.argv[1], 0)
limit = float(sys.argv[2]) / 1000 if len(sys.argv) > 2 else 10.0
dpy = opendisplay()
root = x.XDefaultRootWindow(dpy)
protocols = x.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
ping = x.XInternAtom(dpy, b"_NET_WM_PING", 0)
# The answer is sent to the root window for whoever watches its children.
x.XSelectInput(dpy, root, SUBSTRUCTURENOTIFY)

stamp = int(time.monotonic() * 1000) & 0xFFFFFFFF or 1
ev = event()
ev.client.type = CLIENTMESSAGE
ev.client.window = win
ev.client.message_type = protocols
ev.client.format = 32
ev.client.l[0] = ping
ev.client.l[1] = stamp
ev.client.l[2] = win
start = time.monotonic()
x.XSendEvent(dpy, win, 0, 0, ctypes.byref(ev))
x.XFlush(dpy)
fd = x.XConnectionNumber(dpy)
got = event()
while True:
    while x.XPending(dpy):
        x.XNextEvent(dpy, ctypes.byref(got))
        c = got.client
        if got.type == CLIENTMESSAGE and c.message_type == protocols and c.l[0] == ping and c.l[1] == stamp:
            print(int((time.monotonic() - start) * 1000))
            sys.exit(0)
    left = limit - (time.monotonic() - start)
    if left <= 0:
        print("none")
        sys.exit(1)
    select.select([fd], [], [], left)
