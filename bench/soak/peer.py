#!/usr/bin/env python3
"""The soak test's peer: a board that never stops talking.

    peer.py SECONDS FILE_A FILE_B WORKDIR

Opens a pseudo-terminal and prints its slave path; on "go" from stdin it
sends, for SECONDS, numbered text lines as fast as lumi takes them, with the
frames of FILE_A and FILE_B woven in between the lines (one file after the
other, over and over: lumi keeps one transfer at a time, so the frames of a
second file would cancel the first), and now and then a run that starts like
a frame but has no end marker, a data frame of a transfer nobody started,
and a repeated data frame. Meanwhile it reads what lumi writes back.

At the end it writes one "key value" line per figure to WORKDIR/peer.txt
and the bytes lumi wrote to WORKDIR/fromlumi.bin.
"""
import os
import pty
import struct
import sys
import threading
import time
import tty

FRAME = 300
PACKET = 280
GBK = "中文测试".encode("gbk")


def textline(i: int) -> bytes:
    # Numbered, of varying length, with two-byte characters among the letters.
    pad = (i * 7) % 41
    return b"R%09d " % i + GBK[: 2 * (i % 5)] + b"abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ"[:pad] + b"\r\n"


CORRUPT = b"\xF7\xFE" + b"X" * 296 + b"\xF7\xFD"


def frame(ident: int, index: int, payload: bytes) -> bytes:
    f = bytearray(FRAME)
    f[0:2] = b"\xF7\xFE"
    f[2:10] = struct.pack("<q", ident)
    f[10:18] = struct.pack("<q", index)
    f[18:18 + len(payload)] = payload
    f[298:300] = b"\xF7\xFC"
    return bytes(f)


def fileframes(path: str, ident: int) -> list:
    data = open(path, "rb").read()
    st = os.stat(path)
    rec = bytearray(48)
    rec[20:24] = struct.pack("<i", len(data))
    rec[24:32] = struct.pack("<q", int(st.st_atime))
    rec[32:40] = struct.pack("<q", int(st.st_mtime))
    rec[40:48] = struct.pack("<q", int(st.st_mtime))
    name = os.path.basename(path).encode()[:100]
    head = bytearray(280)
    head[0:8] = struct.pack("<q", len(data))
    head[8:8 + len(name)] = name
    head[182:230] = rec          # offset 200 of the frame
    frames = [frame(ident, -1, bytes(head))]
    for k in range(0, (len(data) + PACKET - 1) // PACKET):
        frames.append(frame(ident, k, data[k * PACKET:(k + 1) * PACKET]))
    return frames


def main() -> int:
    seconds = float(sys.argv[1])
    files = [sys.argv[2], sys.argv[3]]
    work = sys.argv[4]
    master, slave = pty.openpty()
    tty.setraw(slave)
    print(os.ttyname(slave), flush=True)
    if sys.stdin.readline().strip() != "go":
        return 1

    back = bytearray()
    stop = threading.Event()

    def reader():
        import select
        while not stop.is_set():
            r, _, _ = select.select([master], [], [], 0.1)
            if r:
                try:
                    back.extend(os.read(master, 65536))
                except OSError:
                    return

    t = threading.Thread(target=reader, daemon=True)
    t.start()

    rounds = [fileframes(files[0], 0x5A5A0001), fileframes(files[1], 0x5A5A0002)]
    stray = frame(0x0BAD, 3, b"stray" * 56)
    sent_text = sent_frames = corrupt = strays = repeats = filesent = 0
    which, pos = 0, 0
    i = 0
    start = time.monotonic()
    end = start + seconds
    chunk = bytearray()
    while True:
        now = time.monotonic()
        if now >= end and pos == 0:
            break   # only between files, so that every file sent is whole
        for _ in range(64):
            line = textline(i)
            chunk += line
            sent_text += len(line)
            if i % 3 == 0:
                f = rounds[which][pos]
                chunk += f
                sent_frames += 1
                if pos == 5:          # the same data frame once more
                    chunk += f
                    repeats += 1
                pos += 1
                if pos == len(rounds[which]):
                    pos = 0
                    which ^= 1
                    filesent += 1
            if i % 997 == 500:
                chunk += CORRUPT
                corrupt += 1
            if i % 1499 == 700:
                chunk += stray
                strays += 1
            i += 1
            if pos == 0 and time.monotonic() >= end:
                break
        os.write(master, bytes(chunk))
        chunk.clear()
    elapsed = time.monotonic() - start
    # The closing question-mark lines push the last frames through, as a
    # sender's do, and let the answers come back.
    os.write(master, b"???????????????????\n" * 16)
    time.sleep(3)
    stop.set()
    t.join()
    open(os.path.join(work, "fromlumi.bin"), "wb").write(bytes(back))
    figures = [("lines", i), ("lastline", i - 1), ("textbytes", sent_text), ("frames", sent_frames),
               ("filessent", filesent), ("corrupt", corrupt), ("strays", strays), ("repeats", repeats),
               ("seconds", round(elapsed, 1)),
               ("rate_mb_s", round((sent_text + FRAME * sent_frames) / elapsed / 1e6, 2))]
    for f in files:
        name = os.path.basename(f)
        figures.append(("answers_" + name, back.count(("对方收到文件%s\n" % name).encode("gbk"))))
    with open(os.path.join(work, "peer.tmp"), "w") as out:
        for k, v in figures:
            out.write("%s %s\n" % (k, v))
    os.rename(os.path.join(work, "peer.tmp"), os.path.join(work, "peer.txt"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
