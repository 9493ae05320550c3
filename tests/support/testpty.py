"""A pseudo-terminal pair for the end-to-end tests, raw before anything opens
its slave side: in the default cooked mode the first bytes written to the
master before lumi has set the line up would be echoed back, or changed by
the line discipline (CR to LF, erase and kill characters, signals)."""
import os
import tty


def rawpty():
    """Answers (master, slave, slave path), the slave raw and still open."""
    m, s = os.openpty()
    tty.setraw(s)
    return m, s, os.ttyname(s)
