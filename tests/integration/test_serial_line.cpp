// The line settings, the control lines, break and the device's identity on
// real pseudo-terminals. A pair shares one termios between its two sides, so
// what serialsetline puts on the slave is read back on the master with the
// kernel's own TCGETS2, past lumi's code. Linux 6.x keeps a pty at 8 data
// bits without parity whatever is asked: that makes the pty a driver that
// changes settings, and the refusal of such a change is tested on it. A pty
// has no control lines and no line to break: those calls must say so
// (ENOTSUP), not succeed or fail in some other way.
#include "base/portlist.h"
#include "base/serialport.h"
#include "testpty.h"
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

termios2 settingsof(int fd) {
    termios2 t;
    std::memset(&t, 0, sizeof t);
    EXPECT_EQ(ioctl(fd, TCGETS2, &t), 0) << std::strerror(errno);
    return t;
}

// A pair whose slave lumi has opened as a port.
class lineonpty : public ::testing::Test {
protected:
    testpty pty;
    int fd = -1;
    void SetUp() override {
        if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminals here";
        fd = serialopen(pty.path.c_str(), 115200);
        ASSERT_GE(fd, 0) << serialerror();
    }
    void TearDown() override {
        if (fd >= 0) {
            EXPECT_EQ(serialclose(fd), 0);
        }
    }
};

// What the kernel keeps of a frame on a pty, asked directly on a pair of
// its own: Linux 6.x forces CS8 and clears PARENB there (a pty frames
// nothing), older kernels keep whatever is set.
bool kernelkeeps(tcflag_t cflag, tcflag_t iflag) {
    testpty probe;
    if (!probe.ok()) return false;
    termios2 t = settingsof(probe.slave);
    t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS)) | cflag;
    t.c_iflag = (t.c_iflag & ~(IXON | IXOFF | IXANY)) | iflag;
    if (ioctl(probe.slave, TCSETS2, &t) != 0) return false;
    termios2 got = settingsof(probe.slave);
    return (got.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS)) == cflag &&
           (got.c_iflag & (IXON | IXOFF | IXANY)) == iflag;
}

// Every kind of frame and flow: what the kernel keeps reads back on the
// other side exactly; what it changes is refused with the previous settings
// in place (a pty of Linux 6.x is such a driver for data bits and parity).
TEST_F(lineonpty, framesreadbackontheothersideorarerefusedwhole) {
    struct framecase {
        linesettings s;
        tcflag_t cflag;      // CSIZE, PARENB, PARODD, CMSPAR, CSTOPB, CRTSCTS as they must be
        tcflag_t iflag;      // IXON, IXOFF
    } cases[] = {
        {{115200, 8, paritykind::none, 1, flowkind::none}, CS8, 0},
        {{9600, 8, paritykind::none, 2, flowkind::xonxoff}, CS8 | CSTOPB, IXON | IXOFF},
        {{250000, 8, paritykind::none, 1, flowkind::rtscts}, CS8 | CRTSCTS, 0},
        {{1234567, 8, paritykind::none, 2, flowkind::rtscts}, CS8 | CSTOPB | CRTSCTS, 0},
        {{9600, 7, paritykind::even, 2, flowkind::xonxoff}, CS7 | PARENB | CSTOPB, IXON | IXOFF},
        {{19200, 8, paritykind::odd, 1, flowkind::rtscts}, CS8 | PARENB | PARODD | CRTSCTS, 0},
        {{19200, 8, paritykind::mark, 1, flowkind::none}, CS8 | PARENB | PARODD | CMSPAR, 0},
        {{19200, 8, paritykind::space, 2, flowkind::none}, CS8 | PARENB | CMSPAR | CSTOPB, 0},
        {{300, 5, paritykind::none, 2, flowkind::none}, CS5 | CSTOPB, 0},
        {{600, 6, paritykind::none, 1, flowkind::xonxoff}, CS6, IXON | IXOFF},
    };
    int kept = 0, refused = 0;
    for (const framecase& c : cases) {
        SCOPED_TRACE(frameword(c.s) + " " + std::to_string(c.s.baudrate) + " flow " + std::to_string(int(c.s.flow)));
        // A different setting first, so that a refusal has something to keep.
        ASSERT_EQ(serialsetline(fd, {4800, 8, paritykind::none, 1, flowkind::none}), 0) << serialerror();
        termios2 before = settingsof(pty.master);
        if (!kernelkeeps(c.cflag, c.iflag)) {
            refused++;
            EXPECT_EQ(serialsetline(fd, c.s), -1);
            EXPECT_EQ(serialerrno(), EINVAL);
            EXPECT_FALSE(serialgone());
            termios2 after = settingsof(pty.master);
            EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
            continue;
        }
        kept++;
        ASSERT_EQ(serialsetline(fd, c.s), 0) << serialerror();
        termios2 t = settingsof(pty.master);
        EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS), c.cflag);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), c.iflag);
        EXPECT_EQ(t.c_ospeed, unsigned(c.s.baudrate));
        if (c.iflag) {
            EXPECT_EQ(t.c_cc[VSTART], 0x11);
            EXPECT_EQ(t.c_cc[VSTOP], 0x13);
        }
        // The line stays raw whatever the frame: no line editing, echo,
        // signals, translation or output processing came back.
        EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
        EXPECT_FALSE(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | INPCK | PARMRK));
        EXPECT_FALSE(t.c_oflag & OPOST);
        EXPECT_TRUE(t.c_cflag & CREAD);
        // lumi's own reading of the port gives the same settings.
        linesettings got;
        ASSERT_EQ(serialgetline(fd, &got), 0) << serialerror();
        EXPECT_TRUE(sameline(got, c.s)) << frameword(got) << " " << got.baudrate;
    }
    // Whatever the kernel: 8N1, 8N2 and the flows are kept on every pty.
    EXPECT_GE(kept, 4);
    std::printf("pty kept %d of the frames, refused %d\n", kept, refused);
}

// Bytes still pass both ways, every value, after a frame was set (a pty
// keeps the settings without framing anything).
TEST_F(lineonpty, bytespassafterthesettings) {
    ASSERT_EQ(serialsetline(fd, {9600, 8, paritykind::none, 2, flowkind::none}), 0) << serialerror();
    std::string all;
    for (int b = 0; b < 256; b++) all += char(b);
    ASSERT_TRUE(writeall(pty.master, all));
    std::string got;
    char buf[512];
    while (got.size() < all.size()) {
        long n = serialread(fd, buf, sizeof buf, 10000, -1);
        ASSERT_GT(n, 0) << serialerror();
        got.append(buf, size_t(n));
    }
    EXPECT_EQ(got, all);
}

// What cannot be a line is refused before anything changes.
TEST_F(lineonpty, refusesbeforechanginganything) {
    ASSERT_EQ(serialsetline(fd, {57600, 8, paritykind::none, 2, flowkind::rtscts}), 0) << serialerror();
    termios2 before = settingsof(pty.master);
    const linesettings wrong[] = {
        {0, 8, paritykind::none, 1, flowkind::none},
        {-9600, 8, paritykind::none, 1, flowkind::none},
        {9600, 9, paritykind::none, 1, flowkind::none},
        {9600, 4, paritykind::none, 1, flowkind::none},
        {9600, 8, paritykind::none, 3, flowkind::none},
        {9600, 8, paritykind(7), 1, flowkind::none},
        {9600, 8, paritykind::none, 1, flowkind(9)},
    };
    for (const linesettings& s : wrong) {
        EXPECT_EQ(serialsetline(fd, s), -1) << frameword(s);
        EXPECT_EQ(serialerrno(), EINVAL) << frameword(s);
        EXPECT_FALSE(serialgone());
        termios2 after = settingsof(pty.master);
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << frameword(s);
    }
    EXPECT_EQ(serialsetline(-1, {9600, 8, paritykind::none, 1, flowkind::none}), -1);
    EXPECT_EQ(serialerrno(), EBADF);
}

// A pty has neither DTR/RTS nor the inputs: a reason of its own, not a
// vanished device, and the line goes on working.
TEST_F(lineonpty, controllinesarenotsupported) {
    for (controlline line : {controlline::dtr, controlline::rts})
        for (bool on : {true, false}) {
            EXPECT_EQ(serialsetcontrol(fd, line, on), -1);
            EXPECT_EQ(serialerrno(), ENOTSUP) << serialerror();
            EXPECT_FALSE(serialgone());
        }
    controllines m;
    EXPECT_EQ(serialgetcontrol(fd, &m), -1);
    EXPECT_EQ(serialerrno(), ENOTSUP);
    ASSERT_TRUE(writeall(pty.master, "ok"));
    char buf[4];
    EXPECT_EQ(serialread(fd, buf, sizeof buf, 10000, -1), 2);
}

// The kernel takes a break on a pty and sends nothing (it answers at once,
// whatever the time): lumi says the port cannot do it. Times out of range
// are the caller's mistake.
TEST_F(lineonpty, breakisnotsupported) {
    EXPECT_EQ(serialbreak(fd, 100), -1);
    EXPECT_EQ(serialerrno(), ENOTSUP);
    EXPECT_FALSE(serialgone());
    for (int ms : {0, -1, breakmaxms + 1}) {
        EXPECT_EQ(serialbreak(fd, ms), -1) << ms;
        EXPECT_EQ(serialerrno(), EINVAL) << ms;
    }
}

// The coarse clock the kernel stamps new nodes with has passed t.
bool clockpast(const timespec& t) {
    timespec now;
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now.tv_sec > t.tv_sec || (now.tv_sec == t.tv_sec && now.tv_nsec > t.tv_nsec);
}

// The same pty is the same device through any descriptor; a new pair that
// got the old one's number is another device, though its node has the same
// name, device number and inode.
TEST(ptyidentity, anewpairwiththesamenumberisanotherdevice) {
    auto pair = std::make_unique<testpty>();
    if (!pair->ok()) GTEST_SKIP() << "no pseudo-terminals here";
    std::string path = pair->path;
    deviceidentity first = portidentity(pair->slave);
    EXPECT_EQ(first.kind, "pty");
    int again = serialopen(path.c_str(), 9600);
    ASSERT_GE(again, 0) << serialerror();
    deviceidentity second = portidentity(again);
    EXPECT_EQ(second.kind, first.kind);
    EXPECT_EQ(second.key, first.key);
    EXPECT_TRUE(samedevice(first, second));
    struct stat old;
    ASSERT_EQ(stat(path.c_str(), &old), 0);
    serialclose(again);
    // A node made in the same tick of the coarse clock would carry the same
    // time; wait for the tick to pass.
    while (!clockpast(old.st_ctim)) sched_yield();
    pair.reset();
    std::unique_ptr<testpty> reused;
    for (int tries = 0; tries < 100 && !reused; tries++) {
        auto p = std::make_unique<testpty>();
        if (p->ok() && p->path == path) reused = std::move(p);
    }
    if (!reused) GTEST_SKIP() << "another program took " << path;
    struct stat now;
    ASSERT_EQ(stat(path.c_str(), &now), 0);
    EXPECT_EQ(now.st_rdev, old.st_rdev);
    EXPECT_EQ(now.st_ino, old.st_ino);
    deviceidentity third = portidentity(reused->slave);
    EXPECT_EQ(third.kind, "pty");
    EXPECT_NE(third.key, first.key);
    EXPECT_FALSE(samedevice(first, third));
    // Another pair beside it is another device too.
    testpty other;
    ASSERT_TRUE(other.ok());
    EXPECT_FALSE(samedevice(third, portidentity(other.slave)));
    // Told by the path alike, without opening it.
    deviceidentity bypath = pathidentity(path.c_str());
    EXPECT_EQ(bypath.kind, third.kind);
    EXPECT_EQ(bypath.key, third.key);
}

// Devices that are not ttys: a character device is told by its number; a
// plain file has no identity.
TEST(ptyidentity, otherdevices) {
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_GE(null, 0);
    deviceidentity id = portidentity(null);
    EXPECT_EQ(id.kind, "tty");
    EXPECT_EQ(id.key, "1:3");
    close(null);
    int self = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(self, 0);
    EXPECT_TRUE(portidentity(self).kind.empty());
    close(self);
    EXPECT_TRUE(portidentity(-1).kind.empty());
    EXPECT_EQ(pathidentity("/dev/null").key, "1:3");
    EXPECT_TRUE(pathidentity("/proc/self/exe").kind.empty());
    EXPECT_TRUE(pathidentity("/dev/no-such-port").kind.empty());
}

} // namespace
