// The serial link over a real pseudo-terminal pair: the test holds the master
// side as the peer, lumi.txt in a scratch working directory names the slave,
// and the whole window is built headless. Buttons and keys go in as the
// window's own events; what the peer receives is read from the master.
#include "app/bitmapwin.h"
#include "app/statusbar.h"
#include "app/uilock.h"
#include "editor/editview.h"
#include "headless.h"
#include "testpty.h"
#include "serial/rs232.h"
#include <gtest/gtest.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Waits for a condition that another thread brings about; the bound only
// keeps a broken build from hanging, it measures nothing.
template <class F> bool eventually(F f, int ms = 10000) {
    for (int t = 0; t < ms; t += 2) {
        if (f()) return true;
        usleep(2000);
    }
    return f();
}

struct peer {
    testpty pty;
    int master = -1;
    std::string slave;

    peer() {
        if (!pty.ok()) return;
        master = pty.master;
        slave = pty.path;
        // lumi opens the slave by its path, raw already, so that bytes sent
        // before lumi has set the line up are not mangled; the master stays
        // open as long as this peer lives, so the slave can be opened again
        // and again.
        pty.closeslave();
    }
    void hangup() {
        pty.closemaster();
        master = -1;
    }
    void send(const std::string& b) const {
        size_t off = 0;
        while (off < b.size()) {
            ssize_t w = write(master, b.data() + off, b.size() - off);
            if (w > 0) off += size_t(w);
            else if (w < 0 && errno != EINTR && errno != EAGAIN) return;
        }
    }
    // Reads until n bytes came or the line stays silent for quietms.
    std::string receive(size_t n, int quietms = 3000) const {
        std::string got;
        char buf[4096];
        while (got.size() < n) {
            pollfd p = {master, POLLIN, 0};
            if (poll(&p, 1, quietms) <= 0) break;
            ssize_t r = read(master, buf, sizeof buf);
            if (r <= 0) break;
            got.append(buf, size_t(r));
        }
        return got;
    }
};

std::string edittext() {
    uiguard g(uilock());
    editview* e = mainwin->mainedit;
    return std::string(e->text, size_t(e->length));
}

bool allreceived(int32_t from, int32_t to) {
    uiguard g(uilock());
    editview* e = mainwin->mainedit;
    for (int32_t i = from; i < to; i++)
        if (e->rxmarks[i] != 1) return false;
    return true;
}

// The pixels of the right status pane, with any waiting message drawn.
std::vector<uint32_t> rightpixels() {
    uiguard g(uilock());
    mainwin->flushpending();
    std::vector<uint32_t> px;
    if (!rightpane) return px;
    for (int32_t y = rightpane->top; y <= rightpane->bottom; y++)
        for (int32_t x = rightpane->left; x <= rightpane->right; x++)
            px.push_back(cursurface->rows[y][x]);
    return px;
}

// Whether the right pane shows exactly what showstatus would draw for text.
bool rightshows(const std::string& text) {
    uiguard g(uilock());
    std::vector<uint32_t> now = rightpixels();
    showstatus(text.c_str(), 0);
    return rightpixels() == now;
}

std::string fmt(const char* f, const std::string& s) {
    char b[256];
    std::snprintf(b, sizeof b, f, s.c_str());
    return b;
}

class SerialPty : public ::testing::Test {
protected:
    char dir[64] = "/tmp/lumi-serial-XXXXXX";
    char home[4096] = {};
    peer line;

    void SetUp() override {
        ASSERT_TRUE(getcwd(home, sizeof home));
        ASSERT_NE(mkdtemp(dir), nullptr);
        ASSERT_EQ(chdir(dir), 0);
        startheadless();
        ASSERT_GE(line.master, 0);
        config(line.slave + " 115200\n");
    }
    void TearDown() override {
        button(308);
        std::remove("lumi.txt");
        ASSERT_EQ(chdir(home), 0);
        rmdir(dir);
    }
    static void config(const std::string& text) {
        FILE* f = std::fopen("lumi.txt", "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    static void button(int n) { mainwin->dispatch(n, 0, 0, 0, 0, 0); }
    static bool active() {
        CLRS232* s = mainrs232.load();
        return s && s->active.load();
    }
    static void type(const std::string& s) {
        for (unsigned char c : s) mainwin->onchar(c, 1, 0);
    }
    static void enter() { mainwin->onkeydown(13, 1, 0x1C, 0); }
    void connect() {
        button(307);
        ASSERT_TRUE(active());
        ASSERT_TRUE(rightshows(fmt("打开串口%s成功！", line.slave)));
    }
};

TEST_F(SerialPty, ConnectShowsItsMessage) {
    connect();
    EXPECT_STREQ(mainrs232.load()->portname, line.slave.c_str());
    EXPECT_FALSE(rightshows(fmt("打开串口%s失败！", line.slave)));   // the picture tells them apart
}

TEST_F(SerialPty, FailedConnectsShowTheirMessage) {
    char plain[] = "/tmp/lumi-nt-XXXXXX";   // a short path to a file that is no terminal
    int f = mkstemp(plain);
    ASSERT_GE(f, 0);
    close(f);
    const std::string longname = "/dev/pts/" + std::string(40, '9');
    const std::pair<std::string, std::string> cases[] = {
        {"/dev/pts/999999 9600", "打开串口/dev/pts/999999失败！"},
        {std::string(plain) + " 9600", "打开串口" + std::string(plain) + "失败！"},
        {longname + " 9600", "打开串口" + longname.substr(0, 29) + "失败！"},
        // 29 bytes is still a name; one more is not, even for a real port.
        {line.slave + std::string(29 - line.slave.size(), '/') + "x 9600",
         "打开串口" + line.slave + std::string(29 - line.slave.size(), '/') + "失败！"},
    };
    for (const auto& [cfg, message] : cases) {
        config(cfg);
        button(307);
        EXPECT_FALSE(active()) << cfg;
        EXPECT_TRUE(rightshows(message)) << cfg;
    }
    unlink(plain);
    // Exactly 29 bytes naming the pty (the path padded with slashes) opens.
    std::string padded = line.slave;
    padded.insert(5, std::string(29 - padded.size(), '/'));
    ASSERT_EQ(padded.size(), 29u);
    config(padded + " 9600");
    button(307);
    EXPECT_TRUE(active());
    EXPECT_TRUE(rightshows("打开串口" + padded + "成功！"));
}

TEST_F(SerialPty, ReceivedTextReachesTheEditorInOrder) {
    connect();
    // One piece at a time: each shows with its byte count.
    const std::string pieces[] = {"hello\r\n", "\xD6\xD0\xCE\xC4 text\r\n", "ab\xF7\xA1" "cd"};
    std::string all;
    for (const std::string& p : pieces) {
        line.send(p);
        all += p;
        ASSERT_TRUE(eventually([&] { return edittext() == all; })) << edittext();
    }
    // The last one came as two pieces (F7 and its second byte end the first).
    EXPECT_TRUE(rightshows(fmt("从%s接收到:2字节", line.slave)));
    EXPECT_TRUE(allreceived(0, int32_t(all.size())));

    // A long stream in many writes: every byte, in order.
    std::string big;
    for (int i = 0; i < 20000; i++) big += "line " + std::to_string(i) + "\r\n";
    line.send(big);
    all += big;
    ASSERT_TRUE(eventually([&] { return edittext().size() == all.size(); }, 30000)) << edittext().size();
    EXPECT_TRUE(edittext() == all);
    EXPECT_TRUE(allreceived(0, int32_t(all.size())));
}

TEST_F(SerialPty, FramesAreTakenOutOfTheText) {
    connect();
    // A header announcing an empty file: a frame, consumed and never shown.
    std::string frame(300, '\0');
    frame[0] = char(0xF7), frame[1] = char(0xFE);
    frame[2] = 0x11;                             // identity 0x11
    for (int i = 10; i < 18; i++) frame[i] = char(0xFF);   // index -1
    std::memcpy(&frame[26], "x.bin", 5);
    frame[298] = char(0xF7), frame[299] = char(0xFC);
    // A run that starts like a frame but has no end marker is text, and the
    // text behind it is not held back.
    std::string falsestart = std::string("\xF7\xFE", 2) + std::string(298, 'z');
    line.send("ab" + frame + "cd" + falsestart + "tail");
    std::string want = "abcd" + falsestart + "tail";
    ASSERT_TRUE(eventually([&] { return edittext() == want; })) << edittext().size();
}

TEST_F(SerialPty, TypedLineAndCtrlCReachThePeer) {
    connect();
    type("hi there");
    enter();
    EXPECT_EQ(line.receive(10), "hi there\r\n");
    EXPECT_TRUE(rightshows(fmt("向%s发送10个字节,h,104", line.slave)));
    type("\xD6\xD0");
    enter();
    EXPECT_EQ(line.receive(4), "\xD6\xD0\r\n");
    EXPECT_TRUE(rightshows(fmt("向%s发送4个字节,\xD6,-42", line.slave)));
    mainwin->onchar(3, 1, 0);
    EXPECT_EQ(line.receive(1), "\x03");
}

TEST_F(SerialPty, AWriteTheLineDoesNotTakeIsReportedAsFailed) {
    connect();
    // The peer reads nothing: the pty's buffers fill, the line stops taking
    // bytes, and after a while the write gives up.
    std::string big(1 << 20, 'w');
    {
        uiguard g(uilock());
        mainwin->mainedit->sendfunc(big.data(), uint32_t(big.size()));
    }
    EXPECT_TRUE(rightshows(fmt("向%s发送1048576个字节失败", line.slave)));
    // The port stays open, and the next write goes out once the peer reads.
    EXPECT_TRUE(active());
    std::string drained = line.receive(big.size(), 200);
    EXPECT_GT(drained.size(), 0u);
    EXPECT_LT(drained.size(), big.size());
    type("ok");
    enter();
    EXPECT_EQ(line.receive(4), "ok\r\n");
}

TEST_F(SerialPty, DisconnectStopsBothDirections) {
    std::vector<uint32_t> before = rightpixels();
    button(308);   // not connected: nothing happens
    EXPECT_EQ(rightpixels(), before);
    connect();
    button(308);
    EXPECT_FALSE(active());
    EXPECT_TRUE(rightshows(fmt("断开串口%s", line.slave)));
    // The slave is closed: the master reads an error instead of waiting.
    char c;
    EXPECT_LT(read(line.master, &c, 1), 0);
    // Typed text is not sent and nothing is reported.
    before = rightpixels();
    type("x");
    enter();
    mainwin->onchar(3, 1, 0);
    EXPECT_EQ(rightpixels(), before);
}

TEST_F(SerialPty, ReconnectReadsTheConfigurationAgain) {
    connect();
    peer other;
    ASSERT_GE(other.master, 0);
    config(other.slave + " 9600\n");
    button(307);
    ASSERT_TRUE(active());
    EXPECT_TRUE(rightshows(fmt("打开串口%s成功！", other.slave)));
    char c;
    EXPECT_LT(read(line.master, &c, 1), 0);   // the first port was closed
    other.send("from the other\r\n");
    ASSERT_TRUE(eventually([&] { return edittext() == "from the other\r\n"; })) << edittext();
    type("back");
    enter();
    EXPECT_EQ(other.receive(6), "back\r\n");

    // A connect that fails still closes the open port first; typed text then
    // goes nowhere, and says nothing.
    config("/dev/pts/999999 9600\n");
    button(307);
    EXPECT_FALSE(active());
    EXPECT_TRUE(rightshows("打开串口/dev/pts/999999失败！"));
    EXPECT_LT(read(other.master, &c, 1), 0);
    std::vector<uint32_t> before = rightpixels();
    type("lost");
    enter();
    EXPECT_EQ(rightpixels(), before);
}

TEST_F(SerialPty, PeerHangingUpClosesThePort) {
    connect();
    line.send("last words\r\n");
    ASSERT_TRUE(eventually([&] { return edittext() == "last words\r\n"; }));
    std::string name = line.slave;
    line.hangup();
    ASSERT_TRUE(eventually([] { return !active(); }));
    EXPECT_TRUE(rightshows(fmt("串口%s已断开", name)));
    // The thread waits again, and a fresh connection works.
    peer next;
    config(next.slave + " 115200\n");
    button(307);
    ASSERT_TRUE(active());
    next.send("again");
    ASSERT_TRUE(eventually([&] { return edittext() == "last words\r\nagain"; })) << edittext();
}

} // namespace
