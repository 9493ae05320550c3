#!/usr/bin/env python3
"""lumi-peer.exe under Wine against the Linux lumi-peer, over a null-modem
cable of two raw pseudo-terminals whose masters this script joins: COM7 of
the Wine prefix is one slave, the Linux peer opens the other. A file of every
byte value, several frames long, goes each way and must arrive
byte-identical; the Windows side receives it under a Chinese name. Then
lumi-peer.exe term prints received lines to a pipe byte for byte.

usage: peertransfer.py LUMI-PEER.EXE    (WINEPREFIX set; LUMI_LINUX_PEER names
                                         the Linux lumi-peer, else the test is
                                         skipped with status 77)
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from testpty import rawpty  # noqa: E402

LIMIT = 300   # seconds a program may take before the test gives up on it


def joined(a, b, stop):
    """Copies a's master output to b's master, until stop is set."""
    while not stop.is_set():
        r, _, _ = select.select([a], [], [], 0.1)
        if not r:
            continue
        try:
            data = os.read(a, 65536)
        except OSError:
            continue
        while data:
            n = os.write(b, data)
            data = data[n:]


def everybyte():
    # Every value, in a different order each round, and a tail that ends the
    # last frame short: 6,000 bytes, twenty frames of 300.
    out = bytearray()
    for r in range(23):
        out += bytes((b * 7 + r) % 256 for b in range(256))
    out += bytes(range(112))
    return bytes(out)


def run(what, cmd, cwd, env):
    p = subprocess.run(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=LIMIT)
    out = p.stdout.decode("utf-8", "replace")
    err = p.stderr.decode("utf-8", "replace")
    if p.returncode != 0:
        raise AssertionError("%s: exit %d\nstdout: %s\nstderr: %s" % (what, p.returncode, out, err))
    return out


def start(cmd, cwd, env):
    return subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def finish(what, proc):
    try:
        out, err = proc.communicate(timeout=LIMIT)
    except subprocess.TimeoutExpired:
        proc.kill()
        out, err = proc.communicate()
        raise AssertionError("%s did not end" % what)
    out = out.decode("utf-8", "replace")
    if proc.returncode != 0:
        raise AssertionError("%s: exit %d\nstdout: %s\nstderr: %s"
                             % (what, proc.returncode, out, err.decode("utf-8", "replace")))
    return out


def untilseen(pipe, want, seconds):
    """What the pipe gives until want appears in it or the time runs out."""
    got = b""
    end = time.monotonic() + seconds
    while want not in got and time.monotonic() < end:
        r, _, _ = select.select([pipe], [], [], 0.2)
        if r:
            data = os.read(pipe.fileno(), 65536)
            if not data:
                break
            got += data
    return got


def main():
    exe = os.path.abspath(sys.argv[1])
    linuxpeer = os.environ.get("LUMI_LINUX_PEER")
    if not linuxpeer or not os.access(linuxpeer, os.X_OK):
        print("skipped: LUMI_LINUX_PEER names no Linux lumi-peer (tools/windows.sh sets it)")
        return 77
    prefix = os.environ.get("WINEPREFIX") or os.path.expanduser("~/.wine")
    dosdevices = os.path.join(prefix, "dosdevices")
    os.makedirs(dosdevices, exist_ok=True)

    # Both slaves raw before anything opens them, and held open here, so
    # that neither side hangs up while the other opens or closes its end.
    (ma, sa, linuxport), (mb, sb, winport) = rawpty(), rawpty()
    link = os.path.join(dosdevices, "com7")
    if os.path.lexists(link):
        os.unlink(link)
    os.symlink(winport, link)
    stop = threading.Event()
    cable = [threading.Thread(target=joined, args=(ma, mb, stop), daemon=True),
             threading.Thread(target=joined, args=(mb, ma, stop), daemon=True)]
    for t in cable:
        t.start()

    scratch = tempfile.mkdtemp()
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    data = everybyte()
    try:
        # Windows to Linux. The receiver is started first; bytes that come
        # before it has the port open wait in the line.
        win = os.path.join(scratch, "win")
        lin = os.path.join(scratch, "linux")
        os.makedirs(win)
        os.makedirs(lin)
        with open(os.path.join(win, "every-byte.bin"), "wb") as f:
            f.write(data)
        receiver = start([linuxpeer, "receive", linuxport, lin], scratch, env)
        run("lumi-peer.exe send", ["wine", exe, "send", "COM7", "every-byte.bin"], win, env)
        printed = finish("Linux lumi-peer receive", receiver)
        if printed != "every-byte.bin\t%d\n" % len(data):
            raise AssertionError("Linux receiver printed %r" % printed)
        with open(os.path.join(lin, "every-byte.bin"), "rb") as f:
            if f.read() != data:
                raise AssertionError("the file from lumi-peer.exe arrived changed")
        print("lumi-peer.exe sent %d bytes to the Linux lumi-peer, byte-identical" % len(data))

        # Linux to Windows, under a Chinese name, into a folder named on the
        # command line, through the full device name of the port.
        back = data[::-1]
        name = "全部字节.bin"
        with open(os.path.join(lin, name), "wb") as f:
            f.write(back)
        os.makedirs(os.path.join(win, "in"))
        receiver = start(["wine", exe, "receive", "\\\\.\\COM7", "in"], win, env)
        run("Linux lumi-peer send", [linuxpeer, "send", linuxport, os.path.join(lin, name)], scratch, env)
        finish("lumi-peer.exe receive", receiver)
        got = os.path.join(win, "in", name)
        if not os.path.exists(got):
            raise AssertionError("lumi-peer.exe saved %s, not %s" % (os.listdir(os.path.join(win, "in")), name))
        with open(got, "rb") as f:
            if f.read() != back:
                raise AssertionError("the file from the Linux lumi-peer arrived changed")
        print("the Linux lumi-peer sent %d bytes to lumi-peer.exe, byte-identical, as %s" % (len(back), name))

        # term: received lines go to standard output as they came, a pipe or a
        # file as much as the console; CR LF stays CR LF (not CR CR LF).
        text = b"first line\r\nsecond\nthird\r\n"
        term = subprocess.Popen(["wine", exe, "term", "COM7"], cwd=win, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        try:
            os.write(sa, text)
            printed = untilseen(term.stdout, text, 60)
        finally:
            term.kill()
            term.communicate()
        if text not in printed or b"\r\r" in printed:
            raise AssertionError("lumi-peer.exe term printed %r for %r" % (printed, text))
        print("lumi-peer.exe term printed the received lines byte for byte")
    finally:
        stop.set()
        for t in cable:
            t.join()
        if os.path.lexists(link):
            os.unlink(link)
        for fd in (ma, sa, mb, sb):
            os.close(fd)
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except AssertionError as e:
        print("FAILED: %s" % e)
        sys.exit(1)
