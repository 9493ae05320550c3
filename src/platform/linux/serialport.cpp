// termios on Linux. <asm/termbits.h> gives the kernel's own struct termios2,
// which carries the exact rate in c_ispeed/c_ospeed with BOTHER; it clashes
// with glibc's <termios.h>, so this file uses the kernel interface alone.
#include "base/serialfail.h"
#include "base/serialport.h"
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
int fail(int err, bool gone = false) { return serialfail(err, gone); }

// The errors by which a tty says that it is no longer there: EIO after a
// hangup or a pty whose other side closed, ENXIO/ENODEV when the USB device
// behind it was unplugged.
bool isgone(int err) { return err == EIO || err == ENXIO || err == ENODEV; }

int xioctl(int fd, unsigned long req, void* arg) {
    int r;
    do r = ioctl(fd, req, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

void setrate(termios2& t, int baud) {
    // BOTHER for both directions; the kernel maps a standard value back to
    // its Bnnn code itself, so 115200 and 256000 take the same path.
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = unsigned(baud);
    t.c_ospeed = unsigned(baud);
}

// The bits serialsetline owns: everything else of the termios stays.
constexpr tcflag_t framebits = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
constexpr tcflag_t flowinbits = IXON | IXOFF | IXANY;

void setframe(termios2& t, const linesettings& s) {
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag &= ~framebits;
    t.c_cflag |= sizes[s.bytesize - 5];
    // Mark and space are "stick" parity: CMSPAR with PARODD sends a 1, without
    // it a 0, in the parity bit. Drivers that cannot do it clear CMSPAR, which
    // the read-back below catches.
    switch (s.parity) {
    case paritykind::none: break;
    case paritykind::odd: t.c_cflag |= PARENB | PARODD; break;
    case paritykind::even: t.c_cflag |= PARENB; break;
    case paritykind::mark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case paritykind::space: t.c_cflag |= PARENB | CMSPAR; break;
    }
    if (s.stopbits == 2) t.c_cflag |= CSTOPB;
    t.c_iflag &= ~flowinbits;
    if (s.flow == flowkind::rtscts) t.c_cflag |= CRTSCTS;
    if (s.flow == flowkind::xonxoff) {
        // Both ways: the driver stops sending on XOFF from the far end and
        // sends XOFF itself when its input buffer fills.
        t.c_iflag |= IXON | IXOFF;
        t.c_cc[VSTART] = 0x11;
        t.c_cc[VSTOP] = 0x13;
    }
    setrate(t, s.baudrate);
}

// The settings a termios stands for, in lumi's terms.
linesettings frameof(const termios2& t) {
    linesettings s;
    switch (t.c_cflag & CSIZE) {
    case CS5: s.bytesize = 5; break;
    case CS6: s.bytesize = 6; break;
    case CS7: s.bytesize = 7; break;
    default: s.bytesize = 8; break;
    }
    if (!(t.c_cflag & PARENB)) s.parity = paritykind::none;
    else if (t.c_cflag & CMSPAR) s.parity = t.c_cflag & PARODD ? paritykind::mark : paritykind::space;
    else s.parity = t.c_cflag & PARODD ? paritykind::odd : paritykind::even;
    s.stopbits = t.c_cflag & CSTOPB ? 2 : 1;
    if (t.c_cflag & CRTSCTS) s.flow = flowkind::rtscts;
    else if (t.c_iflag & (IXON | IXOFF)) s.flow = flowkind::xonxoff;
    s.baudrate = int32_t(t.c_ospeed);
    return s;
}

// A rate the driver stored instead of the one asked for: within 3% the line
// still works against a peer at the exact rate (a 10-bit frame tolerates
// about 5% between the two ends); beyond it the driver clamped or refused.
bool rateclose(unsigned got, int32_t want) {
    if (got == 0) return false;
    long long diff = (long long)got - want;
    if (diff < 0) diff = -diff;
    return diff * 100 <= (long long)want * 3;
}

bool sameframe(const termios2& got, const termios2& want, int32_t baud) {
    if ((got.c_cflag & framebits) != (want.c_cflag & framebits)) return false;
    if ((got.c_iflag & flowinbits) != (want.c_iflag & flowinbits)) return false;
    if (!rateclose(got.c_ospeed, baud)) return false;
    // An input rate of 0 means "the same as the output" to the kernel.
    if (got.c_ispeed != 0 && !rateclose(got.c_ispeed, baud)) return false;
    return true;
}

// The codes by which a tty says it has no such control: the core answers
// ENOTTY for a driver without the operation (a pseudo-terminal), some
// drivers EINVAL or EOPNOTSUPP.
int unsupported(int err) {
    if (err == ENOTTY || err == EINVAL || err == EOPNOTSUPP) return fail(ENOTSUP);
    return fail(err, isgone(err));
}

// The slave side of a Unix 98 pseudo-terminal (majors 136 to 143): it has
// no line to hold in break, and the kernel answers a break with success
// without doing anything.
bool ptyslave(int fd) {
    struct stat st;
    if (fstat(fd, &st) < 0 || !S_ISCHR(st.st_mode)) return false;
    unsigned m = major(st.st_rdev);
    return m >= 136 && m <= 143;
}

void sleepms(int ms) {
    timespec t = {ms / 1000, long(ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) < 0 && errno == EINTR) {
    }
}
} // namespace

int serialopen(const char* path, int baud) {
    if (!path || baud <= 0) return fail(EINVAL);
    // O_NONBLOCK: a port without CLOCAL would otherwise wait in open() for
    // carrier; reads and writes poll with their own timeouts anyway.
    int fd;
    do fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return fail(errno);
    termios2 t;
    if (xioctl(fd, TCGETS2, &t) < 0) {
        int e = errno;
        close(fd);
        return fail(e == EINVAL ? ENOTTY : e);
    }
    // No sharing: a second program opening the same line would steal bytes.
    // (root is exempt from TIOCEXCL by the kernel.)
    if (xioctl(fd, TIOCEXCL, nullptr) < 0) {
        int e = errno;
        close(fd);
        return fail(e);
    }
    // The advisory lock other serial programs take as well; unlike the
    // exclusive claim it also keeps out a second program run as root.
    int locked;
    do locked = flock(fd, LOCK_EX | LOCK_NB);
    while (locked < 0 && errno == EINTR);
    if (locked < 0 && errno == EWOULDBLOCK) {
        xioctl(fd, TIOCNXCL, nullptr);
        close(fd);
        return fail(EBUSY);
    }
    // Raw: break reads as a NUL byte, no parity marking or stripping, no
    // CR/LF translation, no XON/XOFF (the transfer frames carry 0x11 and
    // 0x13 as data), no output processing, no echo, no line editing, no
    // signal characters. VMIN 1 / VTIME 0: a read on a descriptor with data
    // returns at once, and a read of 0 bytes then means the line hung up.
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC |
                   IXON | IXANY | IXOFF | INPCK | IMAXBEL);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN | XCASE | TOSTOP);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CMSPAR);
    t.c_cflag |= CS8 | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    setrate(t, baud);
    // TCSETS2, not the draining variant: nothing of ours is queued yet, and
    // waiting for a drain could hang on a line held off by flow control.
    if (xioctl(fd, TCSETS2, &t) < 0) {
        int e = errno;
        xioctl(fd, TIOCNXCL, nullptr);
        close(fd);
        return fail(e);
    }
    serialclearfail();
    return fd;
}

int serialsetbaud(int fd, int baud) {
    if (baud <= 0) return fail(EINVAL);
    termios2 t;
    if (xioctl(fd, TCGETS2, &t) < 0) return fail(errno, isgone(errno));
    setrate(t, baud);
    if (xioctl(fd, TCSETS2, &t) < 0) return fail(errno, isgone(errno));
    return 0;
}

int serialsetline(int fd, const linesettings& s) {
    if (!linevalid(s)) return fail(EINVAL);
    termios2 before;
    if (xioctl(fd, TCGETS2, &before) < 0) return fail(errno, isgone(errno));
    termios2 want = before;
    setframe(want, s);
    if (xioctl(fd, TCSETS2, &want) < 0) {
        int e = errno;
        xioctl(fd, TCSETS2, &before);
        return fail(e, isgone(e));
    }
    // TCSETS2 succeeds even where the driver put other values in; only the
    // read-back tells.
    termios2 got;
    if (xioctl(fd, TCGETS2, &got) < 0) return fail(errno, isgone(errno));
    if (!sameframe(got, want, s.baudrate)) {
        xioctl(fd, TCSETS2, &before);
        return fail(EINVAL);
    }
    return 0;
}

int serialgetline(int fd, linesettings* s) {
    termios2 t;
    if (xioctl(fd, TCGETS2, &t) < 0) return fail(errno, isgone(errno));
    *s = frameof(t);
    return 0;
}

int serialsetmodem(int fd, modemline line, bool on) {
    int bit = line == modemline::dtr ? TIOCM_DTR : TIOCM_RTS;
    if (xioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit) < 0) return unsupported(errno);
    return 0;
}

int serialgetmodem(int fd, modemlines* m) {
    int bits = 0;
    if (xioctl(fd, TIOCMGET, &bits) < 0) return unsupported(errno);
    m->dtr = bits & TIOCM_DTR;
    m->rts = bits & TIOCM_RTS;
    m->cts = bits & TIOCM_CTS;
    m->dsr = bits & TIOCM_DSR;
    m->dcd = bits & TIOCM_CAR;
    m->ri = bits & TIOCM_RNG;
    return 0;
}

int serialbreak(int fd, int ms) {
    if (ms < 1 || ms > breakmaxms) return fail(EINVAL);
    if (ptyslave(fd)) return fail(ENOTSUP);
    // TIOCSBRK, our own wait and TIOCCBRK rather than tcsendbreak, whose
    // time is counted in tenths of a second (TCSBRKP) or fixed at a quarter
    // (TCSBRK), while a board's reset or a LIN break wants milliseconds.
    if (xioctl(fd, TIOCSBRK, nullptr) < 0) return unsupported(errno);
    sleepms(ms);
    // A release that fails leaves the line in break; one more try before
    // saying so, since a line stuck in break looks dead to the peer.
    if (xioctl(fd, TIOCCBRK, nullptr) < 0 && xioctl(fd, TIOCCBRK, nullptr) < 0) return fail(errno, isgone(errno));
    return 0;
}

long serialread(int fd, void* buf, size_t n, int timeoutms, int wakefd) {
    if (n == 0) return 0;
    if (timeoutms == 0 && wakefd < 0) {
        // Taking what is already there, as the reader does while a fast
        // line keeps its buffer full: the descriptor does not block, so the
        // read alone answers, and a poll before it would double the system
        // calls of every 4 KB the tty hands out.
        ssize_t got;
        do got = read(fd, buf, n);
        while (got < 0 && errno == EINTR);
        if (got > 0) return long(got);
        if (got == 0) return fail(EIO, true);
        if (errno == EAGAIN) return 0;
        return fail(errno, isgone(errno));
    }
    pollfd p[2] = {{fd, POLLIN, 0}, {wakefd, POLLIN, 0}};
    int np = wakefd >= 0 ? 2 : 1;
    int r;
    do r = poll(p, nfds_t(np), timeoutms);
    while (r < 0 && errno == EINTR);
    if (r < 0) return fail(errno);
    if (r == 0) return 0;
    if (np == 2 && (p[1].revents & POLLIN) && !(p[0].revents & (POLLHUP | POLLERR | POLLNVAL))) return 0;
    if (p[0].revents & POLLNVAL) return fail(EBADF);
    if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) return 0;
    ssize_t got;
    do got = read(fd, buf, n);
    while (got < 0 && errno == EINTR);
    if (got > 0) return long(got);
    // With VMIN 1 a tty answers 0 only after a hangup (a hung-up tty reads
    // as end of file); EIO is what a pty says when its master has gone.
    if (got == 0) return fail(EIO, true);
    if (errno == EAGAIN) {
        if (p[0].revents & (POLLHUP | POLLERR)) return fail(EIO, true);
        return 0;
    }
    return fail(errno, isgone(errno));
}

int serialwrite(int fd, const void* buf, size_t n, int stallms, size_t* done) {
    const char* p = static_cast<const char*>(buf);
    size_t sent = 0;
    int result = 0;
    while (sent < n) {
        ssize_t w = write(fd, p + sent, n - sent);
        if (w > 0) {
            sent += size_t(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno != EAGAIN) {
            result = fail(errno, isgone(errno));
            break;
        }
        // The driver's output buffer is full: wait until it takes more.
        pollfd q = {fd, POLLOUT, 0};
        int r;
        do r = poll(&q, 1, stallms);
        while (r < 0 && errno == EINTR);
        if (r < 0) {
            result = fail(errno);
            break;
        }
        if (r == 0) {
            result = fail(ETIMEDOUT);
            break;
        }
        if (q.revents & POLLNVAL) {
            result = fail(EBADF);
            break;
        }
        if ((q.revents & (POLLHUP | POLLERR)) && !(q.revents & POLLOUT)) {
            result = fail(EIO, true);
            break;
        }
    }
    if (done) *done = sent;
    return result;
}

int serialclose(int fd) {
    if (fd < 0) return fail(EBADF);
    xioctl(fd, TIOCNXCL, nullptr);
    if (close(fd) < 0 && errno != EINTR) return fail(errno);
    return 0;
}

int wakeopen() { return eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

void wakepost(int wakefd) {
    if (wakefd < 0) return;
    uint64_t one = 1;
    ssize_t r = write(wakefd, &one, sizeof one);
    (void)r;
}

void wakedrain(int wakefd) {
    if (wakefd < 0) return;
    uint64_t v;
    ssize_t r = read(wakefd, &v, sizeof v);
    (void)r;
}

void wakeclose(int wakefd) {
    if (wakefd >= 0) close(wakefd);
}
