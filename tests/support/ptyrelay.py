"""A serial line between two programs, with faults on request: two raw pty
pairs whose masters are joined, end A and end B. Each program opens one
slave (or gets it as its standard input and output). The slaves stay open
here too, so either program may come and go.

    ptyrelay.py DIR [FAULT...] [--latency MS] [--quiet] [--trace]

FAULT is one of
    --drop WAY:AT          the byte is lost
    --flip WAY:AT[:MASK]   the byte is XORed with MASK (hex, default FF)
    --delay WAY:AT:MS      the byte and all behind it on that way are held
                           MS milliseconds (a stalled line; order is kept)
    --cut WAY:AT           from that byte on nothing passes, either way
WAY is ab (what the program on A writes, towards B) or ba. AT is the
byte's offset on that way counted from 0, or HH#K for the K-th byte (from
1) of value HH on that way: 06#3 is the third ACK. Any fault may be given
more than once.

--latency MS holds every byte that long on its way, as a real line's
transmission and the far end's reading do: a program that flushes its input
right after it wrote (lrzsz after each ACK) then does not throw away the
answer, which on a bare pty can be back within microseconds.

Once both ends exist it writes their slave paths to DIR/a.port and
DIR/b.port, then creates DIR/ready and prints "ready A-PATH B-PATH" on its
standard output. Every byte written on each way is recorded in DIR/ab.bin
and DIR/ba.bin (as written, before any fault) and each fault applied is
logged to DIR/faults.log with the time. With --trace each read is also
logged to DIR/trace.log: the time, the way and the bytes in hex, long runs
shortened. Ends when DIR/stop appears or on SIGTERM or SIGINT."""
import os
import select
import signal
import sys
import time

from testpty import rawpty


class fault:
    def __init__(self, kind, spec):
        parts = spec.split(":")
        if len(parts) < 2 or parts[0] not in ("ab", "ba"):
            raise ValueError("bad fault " + spec)
        self.kind = kind
        self.way = parts[0]
        at = parts[1]
        if "#" in at:
            value, count = at.split("#")
            self.value, self.count, self.at = int(value, 16), int(count), None
        else:
            self.value, self.count, self.at = None, None, int(at)
        self.mask = int(parts[2], 16) if kind == "flip" and len(parts) > 2 else 0xFF
        self.ms = int(parts[2]) if kind == "delay" else 0
        self.seen = 0   # bytes of the value so far
        self.done = False

    def hits(self, offset, byte):
        """Whether this byte, at offset on the fault's way, is the one."""
        if self.done:
            return False
        if self.at is not None:
            hit = offset == self.at
        else:
            if byte == self.value:
                self.seen += 1
            hit = byte == self.value and self.seen == self.count
        if hit:
            self.done = True
        return hit


def parse(args):
    faults, quiet, trace, latency, rest = [], False, False, 0.0, []
    i = 0
    while i < len(args):
        a = args[i]
        if a in ("--drop", "--flip", "--delay", "--cut") and i + 1 < len(args):
            faults.append(fault(a[2:], args[i + 1]))
            i += 2
        elif a == "--quiet":
            quiet = True
            i += 1
        elif a == "--latency" and i + 1 < len(args):
            latency = int(args[i + 1]) / 1000.0
            i += 2
        elif a == "--trace":
            trace = True
            i += 1
        else:
            rest.append(a)
            i += 1
    if len(rest) != 1:
        sys.exit(__doc__)
    return rest[0], faults, quiet, trace, latency


class way:
    """One direction: bytes read from one master, on their way to the other."""

    def __init__(self, name, src, dst, record):
        self.name, self.src, self.dst = name, src, dst
        self.record = record
        self.offset = 0        # bytes read on this way so far
        self.queue = []        # [release time, bytes] in order
        self.holduntil = 0.0


def main():
    d, faults, quiet, trace, latency = parse(sys.argv[1:])
    at = lambda name: os.path.join(d, name)
    stopping = []
    for s in (signal.SIGTERM, signal.SIGINT):
        signal.signal(s, lambda *_: stopping.append(1))
    ends = [rawpty() for _ in range(2)]
    masters = [m for m, _, _ in ends]
    for m in masters:
        os.set_blocking(m, False)
    ways = [way("ab", masters[0], masters[1], open(at("ab.bin"), "wb")),
            way("ba", masters[1], masters[0], open(at("ba.bin"), "wb"))]
    log = open(at("faults.log"), "w")
    tracelog = open(at("trace.log"), "w") if trace else None
    for name, (_, _, path) in zip(("a.port", "b.port"), ends):
        with open(at(name), "w") as f:
            f.write(path)
    open(at("ready"), "w").close()
    print("ready", ends[0][2], ends[1][2], flush=True)
    start = time.monotonic()
    cut = False

    def note(text):
        log.write("%.3f %s\n" % (time.monotonic() - start, text))
        log.flush()
        if not quiet:
            print(text, file=sys.stderr, flush=True)

    while not stopping and not os.path.exists(at("stop")):
        now = time.monotonic()
        # Hand on what is due; a full pty keeps the rest for later.
        for w in ways:
            while w.queue and w.queue[0][0] <= now:
                try:
                    n = os.write(w.dst, w.queue[0][1])
                except BlockingIOError:
                    break
                except OSError:
                    n = len(w.queue[0][1])   # nobody there: the bytes are lost, as on a line
                if n < len(w.queue[0][1]):
                    w.queue[0][1] = w.queue[0][1][n:]
                    break
                w.queue.pop(0)
        wait = 0.05
        for w in ways:
            if w.queue:
                wait = max(0.0, min(wait, w.queue[0][0] - now))
        r, _, _ = select.select(masters, [], [], wait)
        now = time.monotonic()
        for w in ways:
            if w.src not in r:
                continue
            try:
                data = os.read(w.src, 4096)
            except OSError:
                continue
            w.record.write(data)
            w.record.flush()
            if tracelog:
                shown = data.hex(" ") if len(data) <= 16 else "%s .. %s (%d bytes)" % (
                    data[:8].hex(" "), data[-4:].hex(" "), len(data))
                tracelog.write("%.3f %s %s\n" % (now - start, w.name, shown))
                tracelog.flush()
            out = bytearray()
            for b in data:
                offset = w.offset
                w.offset += 1
                keep = not cut
                for f in faults:
                    if f.way != w.name or not f.hits(offset, b):
                        continue
                    if f.kind == "drop":
                        keep = False
                        note("drop %s %d %02X" % (w.name, offset, b))
                    elif f.kind == "flip":
                        note("flip %s %d %02X to %02X" % (w.name, offset, b, b ^ f.mask))
                        b ^= f.mask
                    elif f.kind == "delay":
                        # What came before goes on now; this byte and the
                        # rest wait.
                        if out:
                            w.queue.append([max(now + latency, w.holduntil), bytes(out)])
                            out = bytearray()
                        w.holduntil = now + f.ms / 1000.0
                        note("delay %s %d %02X %d ms" % (w.name, offset, b, f.ms))
                    elif f.kind == "cut":
                        cut, keep = True, False
                        note("cut %s %d %02X" % (w.name, offset, b))
                if keep:
                    out.append(b)
            if cut:
                for x in ways:
                    x.queue = []
            if out:
                w.queue.append([max(now + latency, w.holduntil), bytes(out)])
    note("stop")


main()
