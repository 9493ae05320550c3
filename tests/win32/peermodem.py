#!/usr/bin/env python3
"""lumi-peer.exe's XMODEM and YMODEM under Wine against the Linux lrzsz. COM7
of the Wine prefix is end B of tests/support/ptyrelay.py (two raw pty pairs
joined, 5 ms of latency each way, as a line has); lrzsz holds end A, with
the keepoutput shim from the Linux build (tests/interop/lrzsz.py says why:
on a pty lrzsz's exit flush throws away its last ACK, which a serial port
would already have sent). Each file must arrive byte-identical, a YMODEM
one with its name, size and modification time:
    ysend -> rb          two files, one of every byte value
    sb -k -> yrecv       one file, 1K blocks
    xsend --1k -> rx -c  XMODEM-1K with CRCs (rx keeps the padding)
    sx -> xrecv --dropsub  XMODEM with 128-byte blocks, padding dropped

usage: peermodem.py LUMI-PEER.EXE   (WINEPREFIX set; LUMI_LINUX_PEER names the
                                     Linux lumi-peer, whose build holds
                                     libkeepoutput.so; skipped with status 77
                                     without it or without lrzsz)
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
RELAY = os.path.join(HERE, "..", "support", "ptyrelay.py")
LIMIT = 300   # seconds a program may take before the test gives up on it
SUB = 0x1A


def everybyte(n, seed):
    out = bytearray()
    r = seed
    while len(out) < n:
        out += bytes((b * 7 + r) % 256 for b in range(256))
        r += 1
    out = out[:n]
    if out[-1] == SUB:
        out[-1] = 0
    return bytes(out)


def main():
    exe = os.path.abspath(sys.argv[1])
    linuxpeer = os.environ.get("LUMI_LINUX_PEER")
    if not linuxpeer or not os.access(linuxpeer, os.X_OK):
        print("skipped: LUMI_LINUX_PEER names no Linux lumi-peer (tools/windows.sh sets it)")
        return 77
    shim = os.path.join(os.path.dirname(linuxpeer), "libkeepoutput.so")
    if not os.path.exists(shim) or not all(shutil.which(p) for p in ("sx", "rx", "sb", "rb")):
        print("skipped: no lrzsz or no %s" % shim)
        return 77
    prefix = os.environ.get("WINEPREFIX") or os.path.expanduser("~/.wine")
    dosdevices = os.path.join(prefix, "dosdevices")
    os.makedirs(dosdevices, exist_ok=True)
    link = os.path.join(dosdevices, "com7")

    scratch = tempfile.mkdtemp()
    line = os.path.join(scratch, "line")
    os.makedirs(line)
    relay = subprocess.Popen([sys.executable, RELAY, line, "--quiet", "--latency", "5"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    ready = relay.stdout.readline().split()
    if len(ready) != 3:
        raise AssertionError("the relay did not start")
    aport, bport = ready[1], ready[2]
    if os.path.lexists(link):
        os.unlink(link)
    os.symlink(bport, link)
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    lrzenv = dict(env, LD_PRELOAD=shim)

    def lrzsz(cmd, cwd):
        port = os.open(aport, os.O_RDWR | os.O_NOCTTY)
        p = subprocess.Popen(cmd, cwd=cwd, stdin=port, stdout=port, stderr=subprocess.DEVNULL, env=lrzenv)
        os.close(port)
        return p

    def windows(what, cmd, cwd):
        p = subprocess.run(["wine", exe] + cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=LIMIT)
        out = p.stdout.decode("utf-8", "replace")
        if p.returncode != 0:
            raise AssertionError("%s: exit %d\nstdout: %s\nstderr: %s"
                                 % (what, p.returncode, out, p.stderr.decode("utf-8", "replace")))
        return out

    def finish(what, p):
        try:
            p.wait(timeout=LIMIT)
        except subprocess.TimeoutExpired:
            p.kill()
            raise AssertionError("%s did not end" % what)
        if p.returncode != 0:
            raise AssertionError("%s: exit %d" % (what, p.returncode))

    def same(path, data, what):
        with open(path, "rb") as f:
            got = f.read()
        if got != data:
            raise AssertionError("%s: %d bytes arrived, not the %d sent" % (what, len(got), len(data)))

    try:
        win = os.path.join(scratch, "win")
        lin = os.path.join(scratch, "linux")
        os.makedirs(win)
        os.makedirs(lin)
        a, b = everybyte(3000, 1), everybyte(1025, 2)
        for name, data, t in (("every-byte.bin", a, 1600000000), ("tail.bin", b, 1600001000)):
            with open(os.path.join(win, name), "wb") as f:
                f.write(data)
            os.utime(os.path.join(win, name), (t, t))

        rb = lrzsz(["rb"], lin)
        windows("lumi-peer.exe ysend", ["ysend", "COM7", "every-byte.bin", "tail.bin"], win)
        finish("rb", rb)
        same(os.path.join(lin, "every-byte.bin"), a, "ysend to rb")
        same(os.path.join(lin, "tail.bin"), b, "ysend to rb")
        if int(os.stat(os.path.join(lin, "tail.bin")).st_mtime) != 1600001000:
            raise AssertionError("rb set another time for tail.bin")
        print("lumi-peer.exe ysend: rb got both files byte for byte, with their times")

        c = everybyte(70000, 3)
        with open(os.path.join(lin, "back.bin"), "wb") as f:
            f.write(c)
        os.makedirs(os.path.join(win, "in"))
        sb = lrzsz(["sb", "-k", "back.bin"], lin)
        printed = windows("lumi-peer.exe yrecv", ["yrecv", "COM7", "in"], win)
        finish("sb", sb)
        same(os.path.join(win, "in", "back.bin"), c, "sb to yrecv")
        # Standard output in text mode, as a Windows console program's: CR LF.
        if printed.replace("\r\n", "\n") != "back.bin\t70000\n":
            raise AssertionError("lumi-peer.exe yrecv printed %r" % printed)
        print("lumi-peer.exe yrecv: sb -k's file arrived byte for byte")

        rx = lrzsz(["rx", "-c", "x1k.bin"], lin)
        windows("lumi-peer.exe xsend --1k", ["xsend", "COM7", "tail.bin", "--1k"], win)
        finish("rx", rx)
        # 1025 bytes: one 1K block and one 128-byte block, SUB behind.
        same(os.path.join(lin, "x1k.bin"), b + bytes([SUB]) * 127, "xsend --1k to rx -c")
        print("lumi-peer.exe xsend --1k: rx -c got the file and its padding")

        sx = lrzsz(["sx", "every-byte.bin"], win)
        windows("lumi-peer.exe xrecv --dropsub", ["xrecv", "COM7", "got.bin", "--dropsub"], win)
        finish("sx", sx)
        same(os.path.join(win, "got.bin"), a, "sx to xrecv --dropsub")
        print("lumi-peer.exe xrecv --dropsub: sx's file arrived without its padding")
    finally:
        open(os.path.join(line, "stop"), "w").close()
        try:
            relay.wait(timeout=10)
        except subprocess.TimeoutExpired:
            relay.kill()
        if os.path.lexists(link):
            os.unlink(link)
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except AssertionError as e:
        print("FAILED: %s" % e)
        sys.exit(1)
