// The termios layer on a real pseudo-terminal: the line is raw both ways,
// takes any rate, reads with a timeout that another descriptor can cut
// short, writes whole, and says when the other side has gone.
#include "base/serialport.h"
#include "testpty.h"
#include <gtest/gtest.h>
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <cstdlib>
#include <string>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ptypair {
    int master = -1;
    std::string slave;
    // posix_openpt rather than openpty: <pty.h> brings glibc's termios,
    // which clashes with the kernel's termios2 used to check the settings.
    // Left cooked on purpose, unlike the other tests' testpty: these check
    // that serialopen itself makes the line raw, and write only after it
    // has returned.
    ptypair() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) < 0 || unlockpt(master) < 0) return;
        slave = ptsname(master);
    }
    ~ptypair() {
        if (master >= 0) close(master);
    }
};

std::string readall(int fd, size_t n) {
    std::string got;
    char buf[4096];
    while (got.size() < n) {
        long r = serialread(fd, buf, sizeof buf, 3000, -1);
        if (r <= 0) break;
        got.append(buf, size_t(r));
    }
    return got;
}

std::string masterread(int m, size_t n) {
    std::string got;
    char buf[4096];
    while (got.size() < n) {
        pollfd p = {m, POLLIN, 0};
        if (poll(&p, 1, 3000) <= 0) break;
        ssize_t r = read(m, buf, sizeof buf);
        if (r <= 0) break;
        got.append(buf, size_t(r));
    }
    return got;
}

TEST(SerialPort, EveryByteValuePassesUnchangedBothWays) {
    ptypair p;
    int fd = serialopen(p.slave.c_str(), 115200);
    ASSERT_GE(fd, 0) << serialerror();
    // All 256 values, with the ones a cooked line would eat or change
    // (CR, LF, XON/XOFF, Ctrl+C, Ctrl+D, Ctrl+Z, DEL, the erase and kill
    // characters) also in runs.
    std::string all;
    for (int i = 0; i < 256; i++) all += char(i);
    all += "\r\n\r\x11\x13\x03\x04\x1a\x7f\x15\x17\x16\x12\x0f\n\n\r";
    ASSERT_EQ(write(p.master, all.data(), all.size()), ssize_t(all.size()));
    EXPECT_EQ(readall(fd, all.size()), all);
    ASSERT_EQ(serialwrite(fd, all.data(), all.size(), 1000, nullptr), 0);
    EXPECT_EQ(masterread(p.master, all.size()), all);
    // Nothing is echoed back to the peer.
    pollfd q = {p.master, POLLIN, 0};
    EXPECT_EQ(poll(&q, 1, 100), 0);
    EXPECT_EQ(serialclose(fd), 0);
}

TEST(SerialPort, LineSettings) {
    ptypair p;
    for (int baud : {115200, 9600, 256000, 12000000, 250000}) {
        int fd = serialopen(p.slave.c_str(), baud);
        ASSERT_GE(fd, 0) << baud << " " << serialerror();
        termios2 t;
        ASSERT_EQ(ioctl(fd, TCGETS2, &t), 0);
        EXPECT_EQ(t.c_ospeed, unsigned(baud));
        EXPECT_EQ(t.c_ispeed, unsigned(baud));
        EXPECT_EQ(t.c_cflag & CSIZE, unsigned(CS8));
        EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
        EXPECT_NE(t.c_cflag & CREAD, 0u);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        ASSERT_EQ(serialsetbaud(fd, 19200), 0);
        ASSERT_EQ(ioctl(fd, TCGETS2, &t), 0);
        EXPECT_EQ(t.c_ospeed, 19200u);
        EXPECT_EQ(serialsetbaud(fd, 0), -1);
        EXPECT_EQ(serialerrno(), EINVAL);
        serialclose(fd);
    }
    EXPECT_EQ(serialopen(p.slave.c_str(), 0), -1);
    EXPECT_EQ(serialerrno(), EINVAL);
}

TEST(SerialPort, OpenFailures) {
    EXPECT_EQ(serialopen("/nonexistent/tty", 9600), -1);
    EXPECT_EQ(serialerrno(), ENOENT);
    EXPECT_FALSE(serialgone());
    char path[] = "/tmp/lumi-notatty-XXXXXX";
    int f = mkstemp(path);
    ASSERT_GE(f, 0);
    close(f);
    EXPECT_EQ(serialopen(path, 9600), -1);
    EXPECT_EQ(serialerrno(), ENOTTY);
    unlink(path);
}

// A second open of the same line, as another program would try it: in a
// child process, without root's privilege (the kernel lets root past the
// exclusive claim). Answers the child's errno, 0 when its open succeeded.
int otheropen(const std::string& path) {
    pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        int fd = serialopen(path.c_str(), 9600);
        _exit(fd >= 0 ? 0 : serialerrno());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

TEST(SerialPort, ExclusiveOpen) {
    ptypair p;
    ASSERT_EQ(chmod(p.slave.c_str(), 0666), 0);
    int fd = serialopen(p.slave.c_str(), 9600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(otheropen(p.slave), EBUSY);
    serialclose(fd);
    // Closing gives the claim up.
    EXPECT_EQ(otheropen(p.slave), 0);
}

TEST(SerialPort, ReadWaitsAtMostItsTimeAndWakesOnTheOtherDescriptor) {
    ptypair p;
    int fd = serialopen(p.slave.c_str(), 9600);
    ASSERT_GE(fd, 0);
    char buf[16];
    EXPECT_EQ(serialread(fd, buf, sizeof buf, 0, -1), 0);
    EXPECT_EQ(serialread(fd, buf, sizeof buf, 20, -1), 0);
    int wake = eventfd(1, EFD_NONBLOCK);
    // Without a time limit: only the wake descriptor ends the wait.
    EXPECT_EQ(serialread(fd, buf, sizeof buf, -1, wake), 0);
    close(wake);
    // A read takes at most what was asked for; the rest waits.
    ASSERT_EQ(write(p.master, "abcdef", 6), 6);
    EXPECT_EQ(serialread(fd, buf, 2, 3000, -1), 2);
    EXPECT_EQ(readall(fd, 4), "cdef");
    serialclose(fd);
}

TEST(SerialPort, HangupIsReportedAsGone) {
    auto* p = new ptypair;
    int fd = serialopen(p->slave.c_str(), 115200);
    ASSERT_GE(fd, 0);
    delete p;   // the peer closes its side
    char buf[16];
    long r = serialread(fd, buf, sizeof buf, 3000, -1);
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(serialgone());
    EXPECT_EQ(serialwrite(fd, "x", 1, 1000, nullptr), -1);
    EXPECT_TRUE(serialgone());
    serialclose(fd);
}

TEST(SerialPort, StalledWriteGivesUpAndSaysHowMuchWentOut) {
    ptypair p;
    int fd = serialopen(p.slave.c_str(), 115200);
    ASSERT_GE(fd, 0);
    // Nobody reads the master: the pty's buffers fill and the write stalls.
    std::string big(1 << 20, 'x');
    size_t done = 0;
    EXPECT_EQ(serialwrite(fd, big.data(), big.size(), 50, &done), -1);
    EXPECT_EQ(serialerrno(), ETIMEDOUT);
    EXPECT_FALSE(serialgone());
    EXPECT_GT(done, 0u);
    EXPECT_LT(done, big.size());
    serialclose(fd);
}

// The tests' own pair (testpty) is raw before anything opens its slave:
// bytes a peer sends before the program under test has opened and set up
// the line pass unchanged, and nothing is echoed back. On a cooked pair
// (the one above) the same bytes are mangled or passed depending on whether
// the kernel hands them to the line discipline before or after the open has
// set the line raw: the race that made tests fail now and then.
TEST(SerialPort, BytesSentBeforeTheOpenPassUnchangedOnTheTestsPair) {
    const std::string early = "ab\x7f\x15\x17\r\x03\x04\x1a\x11\x13\n\r\xF7\xFE";
    testpty p;
    ASSERT_TRUE(p.ok());
    p.closeslave();
    ASSERT_EQ(write(p.master, early.data(), early.size()), ssize_t(early.size()));
    int fd = serialopen(p.path.c_str(), 115200);
    ASSERT_GE(fd, 0) << serialerror();
    EXPECT_EQ(readall(fd, early.size()), early);
    pollfd q = {p.master, POLLIN, 0};
    EXPECT_EQ(poll(&q, 1, 100), 0);   // no echo
    serialclose(fd);
}

} // namespace
