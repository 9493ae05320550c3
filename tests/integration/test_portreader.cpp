// The port's reader on a real pseudo-terminal: it reads on while nobody
// takes, stops at a full ring without losing a byte, hands the bytes before
// a hangup over before the failure, and lets go of the line when stopped.
#include "base/serialport.h"
#include "serial/portreader.h"
#include "testpty.h"
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// A pty pair whose slave the reader reads, started in each test.
struct portreadertest : ::testing::Test {
    testpty pty;
    int fd = -1;
    portreader r;
    void SetUp() override {
        if (pty.ok()) fd = serialopen(pty.path.c_str(), 115200);
        ASSERT_GE(fd, 0);
        r.start(fd);
    }
    void TearDown() override {
        r.stop();
        if (fd >= 0) serialclose(fd);
    }
};

// Takes until n bytes came or a take brought nothing for waitms.
std::string takeall(portreader& r, size_t n, int waitms = 5000) {
    std::string got;
    char buf[65536];
    while (got.size() < n) {
        long k = r.take(buf, sizeof buf, waitms);
        if (k <= 0) break;
        got.append(buf, size_t(k));
    }
    return got;
}

TEST_F(portreadertest, AFullRingHoldsTheLineBackAndNothingIsLost) {
    std::string sent;
    for (size_t i = 0; sent.size() < 3 * size_t(ringcapacity); i++) sent += "line " + std::to_string(i) + "\r\n";
    bool written = false;
    std::thread writer([&] { written = writeall(pty.master, sent); });
    // Nobody takes for a while: the ring fills and the writer waits on the
    // line (a loaded machine that fills less only makes the test weaker).
    usleep(300000);
    std::string got = takeall(r, sent.size());
    writer.join();
    EXPECT_TRUE(written);
    ASSERT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent);
}

// A take that waits for a large batch during a flood gets the bytes of a
// line that has gone quiet at once, not after its wait: a flood's last
// lines must not wait for bytes that are not coming. Every byte of a long
// stream taken in large batches arrives, in order.
TEST_F(portreadertest, ALargeBatchTakeEndsWhenTheLineRunsDry) {
    ASSERT_TRUE(writeall(pty.master, "tail of a flood\r\n"));
    char buf[65536];
    auto t0 = std::chrono::steady_clock::now();
    long k = r.take(buf, sizeof buf, 60000, 65536);
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(std::string(buf, size_t(k > 0 ? k : 0)), "tail of a flood\r\n");
    EXPECT_LT(waited, 30.0);   // not the take's whole minute

    std::string sent;
    for (size_t i = 0; sent.size() < 2000000; i++) sent += "line " + std::to_string(i) + "\r\n";
    bool written = false;
    std::thread writer([&] { written = writeall(pty.master, sent); });
    std::string got;
    while (got.size() < sent.size()) {
        k = r.take(buf, sizeof buf, 5000, 65536);
        if (k <= 0) break;
        got.append(buf, size_t(k));
    }
    writer.join();
    EXPECT_TRUE(written);
    ASSERT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent);
}

TEST_F(portreadertest, BytesBeforeAHangupComeBeforeTheFailure) {
    ASSERT_TRUE(writeall(pty.master, "abc"));
    EXPECT_EQ(takeall(r, 3), "abc");
    pty.closeslave();
    pty.closemaster();
    char buf[16];
    EXPECT_EQ(r.take(buf, sizeof buf, 5000), -1);
    EXPECT_TRUE(r.failgone);
    // The failure is answered once.
    EXPECT_EQ(r.take(buf, sizeof buf, 0), 0);
}

TEST_F(portreadertest, AStoppedReaderLetsGoOfTheLineAndStartsAfresh) {
    // A take waiting for bytes ends when the reader stops (one that begins
    // after the stop does not wait at all).
    long waited = 1;
    std::thread taker([&] {
        char buf[16];
        waited = r.take(buf, sizeof buf, 60000);
    });
    usleep(100000);
    r.stop();
    taker.join();
    EXPECT_EQ(waited, 0);
    // Stopped, it reads nothing: the byte stays with the line for the next start.
    ASSERT_TRUE(writeall(pty.master, "x"));
    char buf[16];
    EXPECT_EQ(r.take(buf, sizeof buf, 60000), 0);
    r.start(fd);
    EXPECT_EQ(takeall(r, 1), "x");
}

} // namespace
