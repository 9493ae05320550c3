"""XMODEM and YMODEM between lumi-peer and lrzsz (sx, sb, rx, rb from the
Debian package) over a pty line joined by tests/support/ptyrelay.py: both
directions, CRCs and sums, 128- and 1024-byte blocks, the edge sizes and
300 KB of every byte value, faults on the line, and cancels from either
side. Received files must be byte-identical (XMODEM: the data and its SUB
padding, or exactly the data with --dropsub), YMODEM's with their names,
sizes and modification times.

    lrzsz.py LUMI_PEER KEEPOUTPUT_SO [--all] [--only TEXT] [--bare] [--jobs N]

Without --all a representative part runs (what ctest runs, label interop:
every direction, protocol, check and block size, the edge sizes in YMODEM
batches, 300 KB each way, each kind of fault, both cancels, and the end
that is never acknowledged); --all runs every case. --only runs the cases
whose name holds TEXT.

Why the line is not a bare pty: lrzsz flushes its input right after each
ACK, and at its exit drains its output and then flushes both queues. On a
serial port the drain has already sent every byte; on a pty it returns at
once and the flush throws away what the other side has not read yet, so
lrzsz's last ACK (rx, rb) or the CANs of its cancel are lost about half the
time. So lrzsz runs with the keepoutput shim (LD_PRELOAD: its output flushes
leave written bytes alone, as a UART would already have sent them), and the
relay gives the line 5 ms of latency, as a real line's transmission has, so
that our next block is not back before lrzsz's input flush. --bare runs
without both: every case must still end as it should, except that a send may
end "unacknowledged" (lrzsz's last ACK lost in its exit flush); the cancels
by lrzsz are left out (its CAN is lost the same way). A case marked bare
always runs that way: the end never acknowledged shows the outcome lumi-peer
reports for it (exit status 3).

Prints a line per case and "N passed, N failed" at the end; exits 1 when any
case failed."""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
RELAY = os.path.join(HERE, "..", "support", "ptyrelay.py")
SUB = 0x1A
EDGES = [0, 1, 127, 128, 129, 1023, 1024, 1025]
BIG = 300 * 1024


def pattern(n, seed):
    """n bytes of every value in a fixed pseudo-random order, the last one
    never SUB (so that dropping the padding leaves the file)."""
    out = bytearray(n)
    x = (seed * 2654435761 + 1) & 0xFFFFFFFF
    for i in range(n):
        x = (x * 1103515245 + 12345) & 0xFFFFFFFF
        out[i] = x >> 24
    if n >= 256:
        out[:256] = bytes(range(256))   # every byte value, whatever the order gives
    if n and out[-1] == SUB:
        out[-1] = 0
    return bytes(out)


def padded_ok(got, data):
    """An XMODEM receiver's file: the data, then SUB to a 128-byte boundary
    within at most one 1K block."""
    if not got.startswith(data):
        return False
    rest = got[len(data):]
    return len(got) % 128 == 0 and len(rest) < 1024 and rest == bytes([SUB]) * len(rest)


def ourpadding(data, protocol):
    """What lumi-peer sends: 128-byte blocks, or 1K ones with a tail of at
    most 896 bytes in 128-byte blocks."""
    off, n = 0, len(data)
    while off < n:
        off += 1024 if protocol == "xmodem1k" and n - off > 896 else 128
    return data + bytes([SUB]) * (off - n)


class case:
    def __init__(self, name, we, protocol, lrzsz, sizes, ours=(), faults=(), want="done",
                 cancel=None, limit=150, ci=False, bare=False):
        self.name, self.we, self.protocol, self.lrzsz = name, we, protocol, lrzsz
        self.sizes, self.ours, self.faults, self.want = sizes, list(ours), list(faults), want
        self.cancel = cancel   # (who, bytes): "us" or "them" interrupted once that many data bytes crossed
        self.limit = limit
        self.ci = ci           # in the part ctest runs
        self.bare = bare       # always without the shim and the latency


def cases():
    c = []
    # In ctest: each direction, protocol, check and block size once, at a
    # size that needs padding (or none, or a short tail).
    ci = {("send", "xmodem", True, 129), ("send", "xmodem", False, 1024), ("send", "xmodem1k", True, 1025),
          ("send", "xmodem1k", False, 0), ("receive", "xmodem", True, 127), ("receive", "xmodem", False, 1),
          ("receive", "xmodem1k", True, 1023), ("receive", "xmodem1k", False, 128)}
    for p in ("xmodem", "xmodem1k"):
        for crc in (True, False):
            for n in EDGES:
                c.append(case("send %s %s %d" % (p, "crc" if crc else "sum", n), "send", p,
                              ["rx"] + (["-c"] if crc else []), [n], ci=("send", p, crc, n) in ci))
    for k in (False, True):
        for sums in (False, True):
            for n in EDGES:
                c.append(case("receive xmodem%s %s %d" % ("1k" if k else "", "sum" if sums else "crc", n),
                              "receive", "xmodem", ["sx"] + (["-k"] if k else []), [n],
                              ours=["--sums"] if sums else [],
                              ci=("receive", "xmodem1k" if k else "xmodem", not sums, n) in ci))
    c.append(case("receive xmodem dropsub 1025", "receive", "xmodem", ["sx", "-k"], [1025], ours=["--dropsub"], ci=True))
    c.append(case("send ymodem batch", "send", "ymodem", ["rb"], EDGES, ci=True))
    c.append(case("receive ymodem batch 128", "receive", "ymodem", ["sb"], EDGES, ci=True))
    c.append(case("receive ymodem batch 1k", "receive", "ymodem", ["sb", "-k"], EDGES, ci=True))
    c.append(case("send ymodem 300k", "send", "ymodem", ["rb"], [1, BIG], limit=600, ci=True))
    c.append(case("receive ymodem 1k 300k", "receive", "ymodem", ["sb", "-k"], [BIG, 1], limit=600, ci=True))
    c.append(case("send xmodem1k crc 300k", "send", "xmodem1k", ["rx", "-c"], [BIG], limit=600))
    c.append(case("receive xmodem1k crc 300k", "receive", "xmodem", ["sx", "-k"], [BIG], limit=600))
    c.append(case("send xmodem crc 300k", "send", "xmodem", ["rx", "-c"], [BIG], limit=600))
    c.append(case("receive xmodem sum 300k", "receive", "xmodem", ["sx"], [BIG], ours=["--sums"], limit=600))
    c.append(case("receive ymodem 128 300k", "receive", "ymodem", ["sb"], [BIG], limit=600))
    # Faults. A is lrzsz's end: "ab" carries lrzsz's bytes, "ba" ours.
    n = 5000
    c.append(case("send fault drop data byte", "send", "xmodem1k", ["rx", "-c"], [n], faults=["--drop", "ba:500"],
                  ci=True))
    c.append(case("send fault flip data byte", "send", "xmodem1k", ["rx", "-c"], [n], faults=["--flip", "ba:1500"]))
    c.append(case("send fault ack held 12 s", "send", "xmodem1k", ["rx", "-c"], [n],
                  faults=["--delay", "ab:06#2:12000"], ci=True))
    c.append(case("send fault eot never acknowledged", "send", "xmodem", ["rx", "-c"], [100],
                  faults=["--cut", "ab:06#2"], want="unacknowledged", ci=True, bare=True))
    c.append(case("send fault line cut", "send", "xmodem1k", ["rx", "-c"], [n], faults=["--cut", "ba:2500"],
                  want="timeout", ci=True))
    c.append(case("receive fault drop data byte", "receive", "xmodem", ["sx", "-k"], [n], faults=["--drop", "ab:500"]))
    c.append(case("receive fault flip data byte", "receive", "xmodem", ["sx", "-k"], [n], faults=["--flip", "ab:1500"],
                  ci=True))
    c.append(case("receive fault ack held 12 s", "receive", "xmodem", ["sx", "-k"], [n],
                  faults=["--delay", "ba:06#2:12000"]))
    c.append(case("receive fault line cut", "receive", "xmodem", ["sx", "-k"], [n], faults=["--cut", "ab:2500"],
                  want="timeout"))
    c.append(case("send ymodem fault drop and flip", "send", "ymodem", ["rb"], [3000, 10],
                  faults=["--drop", "ba:40", "--flip", "ba:2000"]))
    c.append(case("receive ymodem fault drop and flip", "receive", "ymodem", ["sb", "-k"], [3000, 10],
                  faults=["--drop", "ab:40", "--flip", "ab:2000"], ci=True))
    c.append(case("send cancelled by lrzsz", "send", "xmodem1k", ["rx", "-c"], [BIG], want="peercancelled",
                  cancel=("them", 20000), ci=True))
    c.append(case("receive cancelled by lrzsz", "receive", "xmodem", ["sx", "-k"], [BIG], want="peercancelled",
                  cancel=("them", 20000)))
    c.append(case("send cancelled by us", "send", "ymodem", ["rb"], [BIG], want="cancelled", cancel=("us", 20000)))
    c.append(case("receive cancelled by us", "receive", "ymodem", ["sb", "-k"], [BIG], want="cancelled",
                  cancel=("us", 20000), ci=True))
    return c


def waitfor(cond, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if cond():
            return True
        time.sleep(0.02)
    return cond()


def outcome(rc, err):
    """The engine's outcome as lumi-peer reports it: exit 0 done, 3 the end
    unacknowledged, else the word in parentheses that ends its message."""
    if rc == 0:
        return "done"
    if rc == 3:
        return "unacknowledged"
    words = re.findall(r"\((\w+)\)\s*$", err, re.M)
    return words[-1] if words else "exit %d" % rc


def run(peer, shim, c, bare):
    bare = bare or c.bare
    tmp = tempfile.mkdtemp(prefix="lrzsz-")
    src, dst = os.path.join(tmp, "src"), os.path.join(tmp, "dst")
    os.mkdir(src)
    os.mkdir(dst)
    names = []
    for i, n in enumerate(c.sizes):
        name = "f%d-%d.bin" % (i, n)   # lower case: rb keeps it as it is
        with open(os.path.join(src, name), "wb") as f:
            f.write(pattern(n, n + i))
        os.utime(os.path.join(src, name), (1600000000 + i * 1000, 1600000000 + i * 1000))
        names.append(name)
    line = [] if bare else ["--latency", "5"]
    relay = subprocess.Popen([sys.executable, RELAY, tmp, "--quiet", "--trace"] + line + c.faults,
                             stdout=subprocess.PIPE, stderr=open(os.path.join(tmp, "relay.err"), "w"), text=True)
    ready = relay.stdout.readline().split()
    if len(ready) != 3 or ready[0] != "ready":
        return False, "relay did not start"
    aport, bport = ready[1], ready[2]
    lrz_err = open(os.path.join(tmp, "lrzsz.err"), "w")
    port = os.open(aport, os.O_RDWR | os.O_NOCTTY)
    if c.we == "send":
        theirs = c.lrzsz + ([] if c.protocol == "ymodem" else [names[0]])
        lcwd = dst
        if c.protocol == "ymodem":
            ours = [peer, "ysend", bport] + [os.path.join(src, n) for n in names]
        else:
            ours = [peer, "xsend", bport, os.path.join(src, names[0])] + (["--1k"] if c.protocol == "xmodem1k" else [])
    else:
        theirs = c.lrzsz + names
        lcwd = src
        if c.protocol == "ymodem":
            ours = [peer, "yrecv", bport, dst]
        else:
            ours = [peer, "xrecv", bport, os.path.join(dst, names[0])] + c.ours
    started = time.monotonic()
    env = dict(os.environ)
    if not bare:
        env["LD_PRELOAD"] = shim
    lrz = subprocess.Popen(theirs, stdin=port, stdout=port, stderr=lrz_err, cwd=lcwd, start_new_session=True, env=env)
    os.close(port)
    me = subprocess.Popen(ours, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    note = ""
    if c.cancel:
        who, after = c.cancel
        data = os.path.join(tmp, "ba.bin" if c.we == "send" else "ab.bin")
        if waitfor(lambda: os.path.exists(data) and os.path.getsize(data) >= after, 120):
            (me if who == "us" else lrz).send_signal(signal.SIGINT)
        else:
            note = " (never reached %d bytes)" % after
    try:
        out, err = me.communicate(timeout=c.limit)
    except subprocess.TimeoutExpired:
        me.kill()
        out, err = me.communicate()
        err += "\n(killed)"
    with open(os.path.join(tmp, "ours.err"), "w") as f:
        f.write(err)
    try:
        lrz.wait(timeout=30)
    except subprocess.TimeoutExpired:
        os.killpg(lrz.pid, signal.SIGKILL)
        lrz.wait()
    seconds = time.monotonic() - started
    open(os.path.join(tmp, "stop"), "w").close()
    relay.wait(timeout=10)
    got = outcome(me.returncode, err)
    why = []
    lost = bare and not c.bare and c.we == "send" and c.want == "done" and got == "unacknowledged"
    if got != c.want and not lost:
        why.append("ours ended %s, not %s" % (got, c.want))
    clean = c.want in ("done", "unacknowledged")
    if clean and lrz.returncode != 0:
        why.append("%s exited %d" % (c.lrzsz[0], lrz.returncode))
    if not clean and c.want != "timeout" and lrz.returncode == 0:
        why.append("%s exited 0" % c.lrzsz[0])
    if clean:
        listed = [l.split("\t") for l in out.splitlines() if l]
        for i, name in enumerate(names):
            data = pattern(c.sizes[i], c.sizes[i] + i)
            path = os.path.join(dst, name)
            if not os.path.exists(path):
                why.append("%s missing" % name)
                continue
            got_bytes = open(path, "rb").read()
            if c.protocol == "ymodem" or "--dropsub" in c.ours:
                if got_bytes != data:
                    why.append("%s differs (%d bytes, %d wanted)" % (name, len(got_bytes), len(data)))
                if c.protocol == "ymodem" and int(os.stat(path).st_mtime) != 1600000000 + i * 1000:
                    why.append("%s mtime %d" % (name, os.stat(path).st_mtime))
            elif c.we == "send":
                if got_bytes != ourpadding(data, c.protocol):
                    why.append("%s differs (%d bytes, %d wanted)" % (name, len(got_bytes),
                                                                     len(ourpadding(data, c.protocol))))
            elif not padded_ok(got_bytes, data):
                why.append("%s not the data and its padding (%d bytes for %d)" % (name, len(got_bytes), len(data)))
            if c.we == "receive" and [name, str(len(got_bytes))] not in listed:
                why.append("lumi-peer did not list %s with its %d bytes: %s" % (name, len(got_bytes), listed))
        if c.protocol == "ymodem" or c.we == "receive":
            extra = sorted(set(os.listdir(dst)) - set(names))
            if extra:
                why.append("extra files %s" % extra)
    elif c.we == "receive":
        # A transfer that did not end whole leaves nothing behind.
        if os.listdir(dst):
            why.append("left behind %s" % sorted(os.listdir(dst)))
    faults = open(os.path.join(tmp, "faults.log")).read().split("\n")
    faults = [f.split(" ", 1)[1] for f in faults if f and not f.endswith("stop")]
    if lost:
        note += "; %s's last ACK never reached the line" % c.lrzsz[0]
    detail = "%s; %s %d; %.1f s%s%s%s" % (got, c.lrzsz[0], lrz.returncode, seconds,
                                          "; " + ", ".join(faults) if faults else "", "; bare" if bare else "", note)
    if why:
        return False, "; ".join(why) + " [" + detail + "; kept " + tmp + "]"
    shutil.rmtree(tmp)
    return True, detail


def main():
    args = sys.argv[1:]
    if len(args) < 2:
        sys.exit(__doc__)
    if not all(shutil.which(p) for p in ("sx", "rx", "sb", "rb")):
        print("lrzsz is not installed (the Debian package lrzsz): skipped")
        sys.exit(77)
    peer = os.path.abspath(args[0])
    shim = os.path.abspath(args[1])
    only = args[args.index("--only") + 1] if "--only" in args else ""
    jobs = int(args[args.index("--jobs") + 1]) if "--jobs" in args else 2
    bare = "--bare" in args
    every = "--all" in args
    todo = [c for c in cases() if (every or c.ci) and only in c.name
            and not (bare and c.cancel and c.cancel[0] == "them")]
    passed = failed = 0
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for c, (ok, detail) in zip(todo, pool.map(lambda c: run(peer, shim, c, bare), todo)):
            print("%s %s: %s" % ("PASS" if ok else "FAIL", c.name, detail), flush=True)
            if ok:
                passed += 1
            else:
                failed += 1
    print("%d passed, %d failed" % (passed, failed))
    sys.exit(1 if failed else 0)


main()
