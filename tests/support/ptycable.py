"""A null-modem cable for the end-to-end tests: two raw pty pairs whose
masters are joined. lumi.txt (in DIR) names the first slave with the rate and
any further words given; other.port names the second, for lumi-peer. The
slaves stay open here, so either program may come and go.

    ptycable.py DIR [--hold] [--pieces] [WORDS...]

Every byte handed to lumi is recorded in tolumi.bin, every byte lumi sends
in fromlumi.bin. The text of the file "say", once it appears, goes to lumi
once. With --hold, lumi's bytes go on to the other end only once the file
"transfer" exists, so lumi-peer sees nothing stale. With --pieces, the text
of "say" goes out in writes of 1 to 7 bytes, 5 ms apart, so that lumi reads
it cut anywhere. Ends when "stop" appears."""
import os
import random
import select
import sys
import time

from testpty import rawpty


def main():
    d = sys.argv[1]
    hold = "--hold" in sys.argv[2:]
    pieces = "--pieces" in sys.argv[2:]
    words = [w for w in sys.argv[2:] if w not in ("--hold", "--pieces")]
    at = lambda name: os.path.join(d, name)
    pairs = [rawpty() for _ in range(2)]
    names = [name for _, _, name in pairs]
    with open(at("other.port"), "w") as f:
        f.write(names[1])
    with open(at("lumi.txt"), "w") as f:
        f.write(" ".join([names[0], "115200"] + words) + "\n")
    masters = [m for m, _, _ in pairs]
    tolumi = open(at("tolumi.bin"), "wb")
    fromlumi = open(at("fromlumi.bin"), "wb")
    said = False
    while not os.path.exists(at("stop")):
        if not said and os.path.exists(at("say")):
            data = open(at("say"), "rb").read()
            tolumi.write(data)
            tolumi.flush()
            if pieces:
                cut = random.Random(7)
                done = 0
                while done < len(data):
                    k = cut.randint(1, 7)
                    os.write(masters[0], data[done:done + k])
                    done += k
                    time.sleep(0.005)
            else:
                os.write(masters[0], data)
            said = True
        r, _, _ = select.select(masters, [], [], 0.05)
        for i, m in enumerate(masters):
            if m not in r:
                continue
            try:
                data = os.read(m, 4096)
            except OSError:
                continue
            if i == 0:
                fromlumi.write(data)
                fromlumi.flush()
                if not hold or os.path.exists(at("transfer")):
                    os.write(masters[1], data)
            else:
                tolumi.write(data)
                tolumi.flush()
                os.write(masters[0], data)


main()
