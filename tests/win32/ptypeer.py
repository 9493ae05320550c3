#!/usr/bin/env python3
"""Runs a Windows test program under Wine with COM7 linked to a pseudo-terminal
whose master side this script holds: every byte that arrives is sent back, and
the line "HANGUP\\n" closes the master, so the program sees its port vanish.

usage: ptypeer.py wine program.exe [args...]   (WINEPREFIX must be set)
"""
import os
import pty
import select
import subprocess
import sys
import tty


def main():
    prefix = os.environ.get("WINEPREFIX") or os.path.expanduser("~/.wine")
    dosdevices = os.path.join(prefix, "dosdevices")
    os.makedirs(dosdevices, exist_ok=True)
    master, slave = pty.openpty()
    tty.setraw(slave)
    link = os.path.join(dosdevices, "com7")
    if os.path.lexists(link):
        os.unlink(link)
    os.symlink(os.ttyname(slave), link)
    # The slave stays open here too, so the line does not hang up while the
    # program reopens it between cases.
    env = dict(os.environ, LUMI_TEST_PORT="COM7")
    proc = subprocess.Popen(sys.argv[1:], env=env)
    seen = b""
    try:
        while proc.poll() is None:
            if master < 0:
                proc.wait()
                break
            r, _, _ = select.select([master], [], [], 0.2)
            if not r:
                continue
            try:
                data = os.read(master, 65536)
            except OSError:
                continue
            if os.environ.get("PTYPEER_DEBUG"):
                sys.stderr.write("peer got %d bytes\n" % len(data))
            seen = (seen + data)[-16:]
            if b"HANGUP\n" in seen:
                os.close(slave)
                os.close(master)
                master = -1
                continue
            os.write(master, data)
    finally:
        if os.path.lexists(link):
            os.unlink(link)
    return proc.returncode


if __name__ == "__main__":
    sys.exit(main())
