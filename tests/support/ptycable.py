"""A null-modem cable for the end-to-end tests: two raw pty pairs whose
masters are joined. lumi.txt (in DIR) names the first slave with the rate and
any further words given; other.port names the second, for lumi-peer. The
slaves stay open here, so either program may come and go.

    ptycable.py DIR [--hold] [WORDS...]

Every byte handed to lumi is recorded in tolumi.bin, every byte lumi sends
in fromlumi.bin. The text of the file "say", once it appears, goes to lumi
once. With --hold, lumi's bytes go on to the other end only once the file
"transfer" exists, so lumi-peer sees nothing stale. Ends when "stop" appears."""
import os
import select
import sys

from testpty import rawpty


def main():
    d = sys.argv[1]
    hold = "--hold" in sys.argv[2:]
    words = [w for w in sys.argv[2:] if w != "--hold"]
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
