"""The recording peer of the end-to-end tests: holds the master side of a raw
pseudo-terminal, names its slave in lumi.txt, records every byte from lumi in
peer.in, sends the bytes of each file "send" that appears (removing it once
sent), and ends once the file "stop" appears. argv[1] is the scratch
directory."""
import os
import select
import sys
import time

from testpty import rawpty

d = sys.argv[1]
m, s, name = rawpty()
os.close(s)
with open(os.path.join(d, "lumi.txt"), "w") as f:
    f.write(name + " 115200\n")
send = os.path.join(d, "send")
with open(os.path.join(d, "peer.in"), "wb") as rec:
    while not os.path.exists(os.path.join(d, "stop")):
        if os.path.exists(send):
            with open(send, "rb") as f:
                os.write(m, f.read())
            os.remove(send)
        r, _, _ = select.select([m], [], [], 0.05)
        if r:
            try:
                rec.write(os.read(m, 4096))
                rec.flush()
            except OSError:
                time.sleep(0.05)   # no slave open yet
