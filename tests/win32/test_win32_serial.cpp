// The COM port on Windows against a real line: COM7 is a pseudo-terminal
// whose master side (tests/win32/ptypeer.py) sends every byte back and closes
// on "HANGUP\n". Run through that script; without it the cases are skipped.
#include "base/portcause.h"
#include "base/serialport.h"
#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

const char* testport() { return std::getenv("LUMI_TEST_PORT"); }

// Reads until n bytes came or a read answers nothing within a generous time.
std::string readback(int fd, size_t n) {
    std::string got;
    char buf[4096];
    while (got.size() < n) {
        long k = serialread(fd, buf, sizeof buf, 20000, -1);
        if (k <= 0) break;
        got.append(buf, size_t(k));
    }
    return got;
}

class winport : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testport()) GTEST_SKIP() << "no test port (run through ptypeer.py)";
    }
};

// Every byte value, both ways, at a standard and a non-standard rate.
TEST_F(winport, bytesbothways) {
    std::string all;
    for (int round = 0; round < 8; round++)
        for (int b = 0; b < 256; b++) all += char(b);
    for (int rate : {115200, 256000}) {
        SCOPED_TRACE(rate);
        int fd = serialopen(testport(), rate);
        ASSERT_GE(fd, 0) << serialerror();
        size_t done = 0;
        ASSERT_EQ(serialwrite(fd, all.data(), all.size(), 5000, &done), 0) << serialerror();
        EXPECT_EQ(done, all.size());
        EXPECT_EQ(readback(fd, all.size()), all);
        EXPECT_EQ(serialclose(fd), 0);
    }
}

// The full device name opens the port too; a rate change keeps the line
// working. (Wine does not refuse a second open of a device, so the
// exclusive claim can only be seen on Windows itself.)
TEST_F(winport, exclusiveandnames) {
    int fd = serialopen(testport(), 115200);
    ASSERT_GE(fd, 0) << serialerror();
    EXPECT_EQ(serialsetbaud(fd, 9600), 0);
    EXPECT_EQ(serialwrite(fd, "ok", 2, 5000, nullptr), 0);
    EXPECT_EQ(readback(fd, 2), "ok");
    EXPECT_EQ(serialclose(fd), 0);
    int full = serialopen((std::string("\\\\.\\") + testport()).c_str(), 115200);
    ASSERT_GE(full, 0) << serialerror();
    EXPECT_EQ(serialclose(full), 0);
}

// lumi.txt's port name reaches serialopen through portpath: a Windows name
// stays as it is (a Linux device path made of it would open nothing).
TEST_F(winport, configuredname) {
    char path[64];
    ASSERT_TRUE(portpath(testport(), path, sizeof path));
    int fd = serialopen(path, 115200);
    ASSERT_GE(fd, 0) << path << ": " << serialerror();
    EXPECT_EQ(serialclose(fd), 0);
    const char* names[] = {"COM3", "com12", "COM231", "\\\\.\\COM10", "\\\\.\\CNCA0"};
    for (const char* name : names) {
        ASSERT_TRUE(portpath(name, path, sizeof path)) << name;
        EXPECT_STREQ(path, name);
    }
    char small[5];
    EXPECT_FALSE(portpath("COM12", small, sizeof small));
}

// Nothing arrives: a timed read answers 0, and a wake-up ends an unlimited
// wait at once.
TEST_F(winport, timeoutandwake) {
    int fd = serialopen(testport(), 115200);
    ASSERT_GE(fd, 0) << serialerror();
    char buf[16];
    EXPECT_EQ(serialread(fd, buf, sizeof buf, 50, -1), 0);
    EXPECT_EQ(serialread(fd, buf, sizeof buf, 0, -1), 0);
    int wake = wakeopen();
    ASSERT_GE(wake, 0);
    wakepost(wake);
    EXPECT_EQ(serialread(fd, buf, sizeof buf, -1, wake), 0);
    wakedrain(wake);
    EXPECT_EQ(serialread(fd, buf, sizeof buf, 50, wake), 0);
    wakeclose(wake);
    // Bytes that came while nobody read are still there afterwards.
    ASSERT_EQ(serialwrite(fd, "late", 4, 5000, nullptr), 0);
    EXPECT_EQ(readback(fd, 4), "late");
    EXPECT_EQ(serialclose(fd), 0);
}

TEST(winportnames, missingportismissing) {
    EXPECT_LT(serialopen("COM231", 115200), 0);
    EXPECT_EQ(serialfault(serialerrno()), portfault::missing) << serialerror();
    EXPECT_LT(serialopen("COM3", 0), 0);
    EXPECT_EQ(serialerrno(), EINVAL);
}

// The peer hangs up, and the port reports itself gone instead of
// reading nothing for ever.
TEST_F(winport, hangupisgone) {
    int fd = serialopen(testport(), 115200);
    ASSERT_GE(fd, 0) << serialerror();
    ASSERT_EQ(serialwrite(fd, "HANGUP\n", 7, 5000, nullptr), 0);
    char buf[64];
    long k = 0;
    for (int i = 0; i < 400; i++) {
        k = serialread(fd, buf, sizeof buf, 100, -1);
        if (k < 0) break;
    }
    EXPECT_LT(k, 0);
    EXPECT_TRUE(serialgone()) << serialerror();
    serialclose(fd);
}

} // namespace
