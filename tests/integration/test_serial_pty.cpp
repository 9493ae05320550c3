// The serial link over a real pseudo-terminal pair: the test holds the master
// side as the peer, lumi.txt in a scratch working directory names the slave,
// and the whole window is built headless. Buttons and keys go in as the
// window's own events; what the peer receives is read from the master.
#include "app/window.h"
#include "options/optionset.h"
#include "options/capturelog.h"
#include "app/liveoptions.h"
#include "app/statusbar.h"
#include "app/statuslog.h"
#include "base/textconv.h"
#include "base/uilock.h"
#include "editor/editor.h"
#include "headless.h"
#include "base/portcause.h"
#include "serial/opencause.h"
#include "serial/connection.h"
#include "testpty.h"
#include "scratchtest.h"
#include "testfiles.h"
#include "views/events.h"
#include <gtest/gtest.h>
#include <thread>
#include <future>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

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
    void send(const std::string& b) const { writeall(master, b); }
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

std::string fmt(const char* f, const std::string& s) {
    char b[1024];
    std::snprintf(b, sizeof b, f, s.c_str());
    return b;
}

// The failure message with the reason shown for a device that is not there.
std::string missing(const std::string& name) {
    return "打开串口" + name + "失败！" + opencause(portfault::missing, 0, listserialports());
}

// Points the link at target in one step, as udev re-creates a by-id link.
void pointlink(const std::string& link, const std::string& target) {
    std::string fresh = link + ".new";
    unlink(fresh.c_str());
    ASSERT_EQ(symlink(target.c_str(), fresh.c_str()), 0);
    ASSERT_EQ(rename(fresh.c_str(), link.c_str()), 0);
}

class SerialPty : public scratchtest {
protected:
    SerialPty() : scratchtest("serial") {}
    peer line;
    std::unique_ptr<teststart> start;   // lumi's window, its connection in ctx().line

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(scratchtest::SetUp());
        start = startheadless();
        ASSERT_GE(line.master, 0);
        config(line.slave + " 115200\n");
    }
    void TearDown() override {
        if (start) {
            button(buttondisconnect);
            start.reset();
        }
        scratchtest::TearDown();
    }
    context& ctx() { return start->ctx; }
    static void config(const std::string& text) {
        FILE* f = std::fopen("lumi.txt", "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    void button(int n) { ctx().win.dispatch(n, 0, 0, 0, 0, 0); }
    bool active() { return ctx().line.active.load(); }
    bool watching() { return ctx().line.watching.load(); }
    void type(const std::string& s) {
        for (unsigned char c : s) ctx().win.onchar(c, 1, 0);
    }
    void enter() { ctx().win.onkeydown(13, 1, 0x1C, 0); }

    std::string edittext() {
        uiguard g(uilock());
        editor& e = start->edit();
        return std::string(e.text, size_t(e.length));
    }
    bool allreceived(int32_t from, int32_t to) {
        uiguard g(uilock());
        editor& e = start->edit();
        for (int32_t i = from; i < to; i++)
            if (e.rxmarks[i] != 1) return false;
        return true;
    }
    // The pixels of the right status pane, with any waiting message drawn.
    std::vector<uint32_t> rightpixels() {
        uiguard g(uilock());
        ctx().win.flushpending();
        std::vector<uint32_t> px;
        const region& pane = ctx().status.rightpane;
        if (!ctx().status.placed || !pane.target) return px;
        for (int32_t y = pane.top; y <= pane.bottom; y++)
            for (int32_t x = pane.left; x <= pane.right; x++) px.push_back(pane.target->rows[y][x]);
        return px;
    }
    // Whether the right pane shows exactly what the status bar would draw
    // for text.
    bool rightshows(const std::string& text) {
        uiguard g(uilock());
        std::vector<uint32_t> now = rightpixels();
        ctx().status.report(text.c_str(), 0);
        return rightpixels() == now;
    }
    // The same, for a report another thread makes later: the pane's pixels
    // are put back when they differ, so that asking again and again is fair.
    bool rightwillshow(const std::string& text) {
        uiguard g(uilock());
        std::vector<uint32_t> now = rightpixels();
        ctx().status.show(text.c_str(), 0);
        if (rightpixels() == now) return true;
        const region& pane = ctx().status.rightpane;
        size_t i = 0;
        for (int32_t y = pane.top; y <= pane.bottom; y++)
            for (int32_t x = pane.left; x <= pane.right; x++) pane.target->rows[y][x] = now[i++];
        // Drawn over behind the status bar's back: its next message draws the pane whole.
        ctx().status.forget();
        return false;
    }
    void connect() {
        button(buttonconnect);
        ASSERT_TRUE(active());
        ASSERT_TRUE(rightshows(fmt("打开串口%s成功！", line.slave)));
    }
};

TEST_F(SerialPty, ConnectShowsItsMessage) {
    connect();
    EXPECT_STREQ(ctx().line.portname, line.slave.c_str());
    EXPECT_FALSE(rightshows(fmt("打开串口%s失败！", line.slave)));   // the picture tells them apart
}

// Names come as the file system's bytes, UTF-8 here; the status bar shows
// them as the characters they are.
TEST_F(SerialPty, AUtf8NameIsShownAsItsCharacters) {
    const std::string link = dir + "/\xe4\xb8\xb2\xe5\x8f\xa3";   // "串口" in UTF-8
    pointlink(link, line.slave);
    config(link + " 9600");
    button(buttonconnect);
    ASSERT_TRUE(active());
    EXPECT_TRUE(rightshows("打开串口" + dir + "/串口成功！"));
    button(buttondisconnect);
    EXPECT_TRUE(rightshows("断开串口" + dir + "/串口"));
    // A name that is no UTF-8 is taken for GBK (a lumi.txt written on
    // Windows) and shown as it is.
    pointlink(dir + "/串口", line.slave);
    config(dir + "/串口 9600");
    button(buttonconnect);
    ASSERT_TRUE(active());
    EXPECT_TRUE(rightshows("打开串口" + dir + "/串口成功！"));
    unlink((dir + "/串口").c_str());
    unlink(link.c_str());
}

TEST_F(SerialPty, FailedConnectsShowTheirMessage) {
    char plain[] = "/tmp/lumi-nt-XXXXXX";   // a short path to a file that is no terminal
    int f = mkstemp(plain);
    ASSERT_GE(f, 0);
    close(f);
    // Another program holds the line under its lock.
    int other = open(line.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    const std::string longname = "/dev/pts/" + std::string(300, '9');
    const std::pair<std::string, std::string> cases[] = {
        {"/dev/pts/999999 9600", missing("/dev/pts/999999")},
        {"ttyNOSUCH 9600", missing("ttyNOSUCH")},
        {std::string(plain) + " 9600", "打开串口" + std::string(plain) + "失败！（不是串口设备）"},
        {line.slave + " 9600", "打开串口" + line.slave + "失败！（串口被其他程序占用）"},
        // Longer than 255 bytes: refused with its length instead of the name.
        {longname + " 9600", "打开串口失败！（串口名有309字节，最多255字节）"},
        {line.slave + std::string(255 - line.slave.size(), '/') + "x 9600",
         "打开串口失败！（串口名有256字节，最多255字节）"},
        // A folder and a link that leads back to itself.
        {dir + " 9600", "打开串口" + dir + "失败！（这是一个文件夹）"},
        {dir + "/loop 9600", "打开串口" + dir + "/loop失败！（符号链接太多层）"},
    };
    ASSERT_EQ(symlink((dir + "/loop").c_str(), (dir + "/loop").c_str()), 0);
    for (const auto& [cfg, message] : cases) {
        config(cfg);
        button(buttonconnect);
        EXPECT_FALSE(active()) << cfg;
        EXPECT_TRUE(rightshows(message)) << cfg;
    }
    close(other);
    unlink(plain);
    // A rate the line refuses fails the connect and closes the port again.
    for (const char* rate : {"0", "-5"}) {
        config(line.slave + " " + rate);
        button(buttonconnect);
        EXPECT_FALSE(active()) << rate;
        EXPECT_TRUE(rightshows("打开串口" + line.slave + "失败！（不支持波特率" + rate + "）")) << rate;
    }
    char c;
    EXPECT_LT(read(line.master, &c, 1), 0);   // nothing holds the slave
    // Exactly 255 bytes naming the pty (the path padded with slashes) opens:
    // the stable names of USB adapters are long.
    std::string padded = line.slave;
    padded.insert(5, std::string(255 - padded.size(), '/'));
    ASSERT_EQ(padded.size(), 255u);
    config(padded + " 9600");
    button(buttonconnect);
    EXPECT_TRUE(active());
    EXPECT_TRUE(rightshows("打开串口" + padded + "成功！"));
}

TEST_F(SerialPty, AConfigurationThatIsNoRegularFileIsRefused) {
    connect();
    // A named pipe nobody writes would hold the window in its open; it is
    // refused at once, and the connect ends there (the open port was closed
    // first, as every connect does).
    ASSERT_EQ(unlink("lumi.txt"), 0);
    ASSERT_EQ(mkfifo("lumi.txt", 0644), 0);
    button(buttonconnect);
    EXPECT_FALSE(active());
    EXPECT_TRUE(rightshows("lumi.txt不是普通文件"));
    ASSERT_EQ(unlink("lumi.txt"), 0);
    ASSERT_EQ(mkdir("lumi.txt", 0755), 0);
    button(buttonconnect);
    EXPECT_FALSE(active());
    EXPECT_TRUE(rightshows("lumi.txt不是普通文件"));
    ASSERT_EQ(rmdir("lumi.txt"), 0);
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

TEST_F(SerialPty, AFrameStartThatNeverCompletesIsShownAfterASecond) {
    connect();
    // A board's last prompt behind a stray frame start, and after a flood of
    // starts a closing line: nothing more comes, so after a second without a
    // byte they are text. (The wait is bounded by the helper, not measured.)
    std::string start("\xF7\xFE", 2);
    line.send(start + "login: ");
    ASSERT_TRUE(eventually([&] { return edittext() == start + "login: "; })) << edittext();
    std::string flood;
    for (int i = 0; i < 1000; i++) flood += start;
    line.send(flood + "bye\r\n");
    std::string want = start + "login: " + flood + "bye\r\n";
    ASSERT_TRUE(eventually([&] { return edittext() == want; })) << edittext().size();
}

TEST_F(SerialPty, TypedLineAndCtrlCReachThePeer) {
    connect();
    type("hi there");
    enter();
    EXPECT_EQ(line.receive(10), "hi there\r\n");
    // Reported by the writer once the bytes have gone out.
    EXPECT_TRUE(eventually([&] { return rightwillshow(fmt("向%s发送10个字节,h,104", line.slave)); }));
    type("\xD6\xD0");
    enter();
    EXPECT_EQ(line.receive(4), "\xD6\xD0\r\n");
    EXPECT_TRUE(eventually([&] { return rightwillshow(fmt("向%s发送4个字节,\xD6,-42", line.slave)); }));
    ctx().win.onchar(3, 1, 0);
    EXPECT_EQ(line.receive(1), "\x03");
}

// More than the writer holds waiting fails at once, and says why in words.
TEST_F(SerialPty, AWriteBeyondTheQueueSaysSo) {
    connect();
    std::string big((size_t(16) << 20) + 1, 'q');
    {
        uiguard g(uilock());
        start->edit().sendfunc(big.data(), uint32_t(big.size()));
    }
    EXPECT_TRUE(eventually([&] {
        return rightwillshow(fmt("向%s发送16777217个字节失败：等待发送的数据太多（最多16MB）", line.slave));
    }));
    EXPECT_TRUE(active());
}

TEST_F(SerialPty, AWriteTheLineDoesNotTakeIsReportedAsFailed) {
    connect();
    // The peer reads nothing: the pty's buffers fill, the line stops taking
    // bytes, and after a while the write gives up.
    std::string big(1 << 20, 'w');
    {
        uiguard g(uilock());
        start->edit().sendfunc(big.data(), uint32_t(big.size()));
    }
    EXPECT_TRUE(eventually([&] { return rightwillshow(fmt("向%s发送1048576个字节失败：对方长时间不接收", line.slave)); }));
    // The port stays open, and the next write goes out once the peer reads.
    EXPECT_TRUE(active());
    std::string drained = line.receive(big.size(), 200);
    EXPECT_GT(drained.size(), 0u);
    EXPECT_LT(drained.size(), big.size());
    type("ok");
    enter();
    EXPECT_EQ(line.receive(4), "ok\r\n");
}

TEST_F(SerialPty, TypedLinesNeverWaitForTheLine) {
    connect();
    // More than the pty holds: the line stops taking bytes until the peer
    // reads. The window hands the write on and goes on at once, so it can
    // take two more lines before the peer has read a byte; everything then
    // arrives whole and in order. (A write made on the window thread would
    // have given up on the silent line before the peer started reading.)
    std::string big(1 << 20, 'w');
    {
        uiguard g(uilock());
        start->edit().sendfunc(big.data(), uint32_t(big.size()));
    }
    type("one");
    enter();
    type("two");
    enter();
    std::string want = big + "one\r\ntwo\r\n";
    EXPECT_TRUE(line.receive(want.size()) == want);
    EXPECT_TRUE(eventually([&] { return rightwillshow(fmt("向%s发送5个字节,t,116", line.slave)); }));
}

TEST_F(SerialPty, DisconnectStopsBothDirections) {
    std::vector<uint32_t> before = rightpixels();
    button(buttondisconnect);   // not connected: nothing happens
    EXPECT_EQ(rightpixels(), before);
    connect();
    button(buttondisconnect);
    EXPECT_FALSE(active());
    EXPECT_TRUE(rightshows(fmt("断开串口%s", line.slave)));
    // The slave is closed: the master reads an error instead of waiting.
    char c;
    EXPECT_LT(read(line.master, &c, 1), 0);
    // Typed text is not sent, and the user is told so.
    type("x");
    enter();
    EXPECT_TRUE(eventually([&] { return rightwillshow(fmt("向%s发送3个字节失败：串口未连接", line.slave)); }));
    ctx().win.onchar(3, 1, 0);
    EXPECT_TRUE(eventually([&] { return rightwillshow(fmt("向%s发送1个字节失败：串口未连接", line.slave)); }));
    EXPECT_LT(read(line.master, &c, 1), 0);
}

TEST_F(SerialPty, ReconnectReadsTheConfigurationAgain) {
    connect();
    peer other;
    ASSERT_GE(other.master, 0);
    config(other.slave + " 9600\n");
    button(buttonconnect);
    ASSERT_TRUE(active());
    EXPECT_TRUE(rightshows(fmt("打开串口%s成功！", other.slave)));
    char c;
    EXPECT_LT(read(line.master, &c, 1), 0);   // the first port was closed
    other.send("from the other\r\n");
    ASSERT_TRUE(eventually([&] { return edittext() == "from the other\r\n"; })) << edittext();
    type("back");
    enter();
    EXPECT_EQ(other.receive(6), "back\r\n");
    // The writer reports the line once it has gone out: that report must not
    // land on the pane after the next connect's message.
    EXPECT_TRUE(eventually([&] { return rightwillshow(fmt("向%s发送6个字节,b,98", other.slave)); }));

    // A connect that fails still closes the open port first; typed text then
    // goes nowhere, and says so.
    config("/dev/pts/999999 9600\n");
    button(buttonconnect);
    EXPECT_FALSE(active());
    EXPECT_TRUE(rightshows(missing("/dev/pts/999999")));
    EXPECT_LT(read(other.master, &c, 1), 0);
    type("lost");
    enter();
    EXPECT_TRUE(eventually([&] { return rightwillshow("向/dev/pts/999999发送6个字节失败：串口未连接"); }));
}

TEST_F(SerialPty, PeerHangingUpClosesThePort) {
    connect();
    line.send("last words\r\n");
    ASSERT_TRUE(eventually([&] { return edittext() == "last words\r\n"; }));
    std::string name = line.slave;
    line.hangup();
    ASSERT_TRUE(eventually([&] { return !active(); }));
    EXPECT_TRUE(rightshows(fmt("串口%s已断开", name)));
    EXPECT_TRUE(watching());
    // A fresh connection ends the watching and works.
    peer next;
    config(next.slave + " 115200\n");
    button(buttonconnect);
    ASSERT_TRUE(active());
    EXPECT_FALSE(watching());
    next.send("again");
    ASSERT_TRUE(eventually([&] { return edittext() == "last words\r\nagain"; })) << edittext();
}

// What a test's devices are, in place of the system's answer: every line
// reads as the one adapter, so that a new pty stands for it coming back.
deviceidentity theadapter(const char*) { return {"usb", "0403:6001 serial A50285BI if 00"}; }
deviceidentity theadapterport(int) { return theadapter(nullptr); }

TEST_F(SerialPty, ALostPortIsReopenedWhenItComesBack) {
    // The port is named by a link, as /dev/serial/by-id names an adapter;
    // the link is pointed at a new line when "the adapter" comes back.
    const std::string link = dir + "/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    ctx().line.identifypath = theadapter;
    ctx().line.identifyport = theadapterport;
    pointlink(link, line.slave);
    config(link + " 9600\n");
    button(buttonconnect);
    ASSERT_TRUE(active());
    line.send("before\r\n");
    ASSERT_TRUE(eventually([&] { return edittext() == "before\r\n"; }));
    line.hangup();
    ASSERT_TRUE(eventually([&] { return !active(); }));
    EXPECT_TRUE(rightshows(fmt("串口%s已断开", link)));
    EXPECT_TRUE(watching());
    // A line typed while the port is away goes nowhere, now or later.
    type("while away");
    enter();

    peer next;
    ASSERT_GE(next.master, 0);
    pointlink(link, next.slave);
    ASSERT_TRUE(eventually([&] { return active(); }));
    EXPECT_FALSE(watching());
    EXPECT_TRUE(rightshows(fmt("串口%s已重新连接", link)));
    EXPECT_EQ(ctx().line.settings.baudrate, 9600);   // the rate it had
    // Both directions work on the new line.
    type("back");
    enter();
    EXPECT_EQ(next.receive(6), "back\r\n");
    next.send("after\r\n");
    ASSERT_TRUE(eventually([&] { return edittext().find("after\r\n") != std::string::npos; })) << edittext();
    unlink(link.c_str());
}

// The slave's settings as the master sees them, to tell whether anything
// opened the slave and set it up.
std::string settingsof(int master) {
    termios t{};
    if (tcgetattr(master, &t) < 0) return "";
    char b[96];
    std::snprintf(b, sizeof b, "%x %x %x %x %x", unsigned(t.c_iflag), unsigned(t.c_oflag), unsigned(t.c_cflag),
                  unsigned(t.c_lflag), unsigned(cfgetospeed(&t)));
    return b;
}

// Another program's new terminal under the lost port's name is not taken
// for it: lumi says so once, leaves the terminal as it was, and watches on.
TEST_F(SerialPty, ALostPortIsNotReopenedOnAnotherTerminal) {
    const std::string link = dir + "/port";
    pointlink(link, line.slave);
    config(link + " 9600\n");
    button(buttonconnect);
    ASSERT_TRUE(active());
    line.hangup();
    ASSERT_TRUE(eventually([&] { return !active(); }));
    peer other;
    ASSERT_GE(other.master, 0);
    termios cooked{};
    ASSERT_EQ(tcgetattr(other.master, &cooked), 0);
    cooked.c_lflag |= ICANON | ECHO;   // as a shell's terminal would be
    ASSERT_EQ(tcsetattr(other.master, TCSANOW, &cooked), 0);
    const std::string before = settingsof(other.master);
    pointlink(link, other.slave);
    const std::string refusal = fmt("串口%s不是原来的设备，未连接", link);
    ASSERT_TRUE(eventually([&] { return rightwillshow(refusal); }));
    EXPECT_FALSE(active());
    EXPECT_TRUE(watching());
    EXPECT_EQ(settingsof(other.master), before);
    type("not for it");
    enter();
    EXPECT_EQ(other.receive(1, 300), "");
    button(buttondisconnect);
    EXPECT_FALSE(watching());
    unlink(link.c_str());
}

// The kernel gives a new pair the lowest free number: another program's
// terminal soon has the lost port's very name /dev/pts/N.
TEST_F(SerialPty, AReusedTerminalNumberIsNotReopened) {
    connect();
    const std::string name = line.slave;
    line.hangup();
    ASSERT_TRUE(eventually([&] { return !active(); }));
    std::vector<std::unique_ptr<peer>> others;
    for (int i = 0; i < 8 && (others.empty() || others.back()->slave != name); i++)
        others.push_back(std::make_unique<peer>());
    if (others.back()->slave != name) GTEST_SKIP() << "the kernel gave " << name << " to another program";
    const std::string before = settingsof(others.back()->master);
    ASSERT_TRUE(eventually([&] { return rightwillshow(fmt("串口%s不是原来的设备，未连接", name)); }));
    EXPECT_FALSE(active());
    EXPECT_EQ(settingsof(others.back()->master), before);
}

// A USB adapter is known by its vendor, product and serial number: another
// adapter that becomes the same /dev/ttyUSB0 is refused, the own one taken
// back.
std::mutex pluggedlock;   // the connection's thread asks while the test changes it
deviceidentity plugged;   // what stands at the path now
deviceidentity pluggedpath(const char*) {
    std::lock_guard<std::mutex> g(pluggedlock);
    return plugged;
}
deviceidentity pluggedport(int) { return pluggedpath(nullptr); }
void plug(const char* key) {
    std::lock_guard<std::mutex> g(pluggedlock);
    plugged = {"usb", key};
}

TEST_F(SerialPty, OnlyTheSameAdapterIsReopened) {
    const std::string link = dir + "/ttyUSB0";
    ctx().line.identifypath = pluggedpath;
    ctx().line.identifyport = pluggedport;
    plug("1a86:7523 at 1-1.2 if 00");
    pointlink(link, line.slave);
    config(link + " 9600\n");
    button(buttonconnect);
    ASSERT_TRUE(active());
    line.hangup();
    ASSERT_TRUE(eventually([&] { return !active(); }));
    peer next;
    ASSERT_GE(next.master, 0);
    pointlink(link, next.slave);
    plug("0403:6001 serial A50285BI if 00");
    ASSERT_TRUE(eventually([&] { return rightwillshow(fmt("串口%s不是原来的设备，未连接", link)); }));
    EXPECT_FALSE(active());
    plug("1a86:7523 at 1-1.2 if 00");
    ASSERT_TRUE(eventually([&] { return active(); }));
    EXPECT_TRUE(rightwillshow(fmt("串口%s已重新连接", link)));
    unlink(link.c_str());
}

TEST_F(SerialPty, DisconnectEndsTheWatching) {
    const std::string link = dir + "/port";
    pointlink(link, line.slave);
    config(link + " 115200\n");
    button(buttonconnect);
    ASSERT_TRUE(active());
    line.hangup();
    ASSERT_TRUE(eventually([&] { return watching(); }));
    button(buttondisconnect);
    EXPECT_FALSE(watching());
    EXPECT_TRUE(rightshows(fmt("断开串口%s", link)));
    peer next;
    pointlink(link, next.slave);
    // A few watch periods later the line is still not taken: with the slave
    // unopened the master sees a hangup.
    usleep(useconds_t(watchms) * 3 * 1000);
    EXPECT_FALSE(active());
    pollfd p = {next.master, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 1);
    EXPECT_TRUE(p.revents & POLLHUP);
    unlink(link.c_str());
}

// A terminal paused with Ctrl+S (or a pipe nobody reads) takes no more of
// standard error: showing a message, a click, must not wait on it. The lines
// that do not fit are dropped and counted in the log.
TEST_F(SerialPty, AStuckMessageLogNeverHoldsTheWindow) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::FILE* stream = fdopen(ends[1], "w");
    ASSERT_NE(stream, nullptr);
    ctx().status.log.setstream(stream);
    const int shown = 2000;
    const std::string text(200, 'm');   // 400 kB in all: more than the pipe and the queue hold
    std::promise<void> finished;
    std::future<void> answered = finished.get_future();
    std::thread window([&] {
        for (int i = 0; i < shown; i++) ctx().status.show(text.c_str(), 0);
        button(buttonconnect);
        finished.set_value();
    });
    EXPECT_EQ(answered.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // Now the terminal goes on: everything queued comes out, then the count.
    std::string got;
    std::thread reader([&] {
        char buf[65536];
        for (ssize_t n; (n = read(ends[0], buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    });
    window.join();
    EXPECT_TRUE(active());
    ctx().status.log.setstream(nullptr);
    std::fclose(stream);
    reader.join();
    close(ends[0]);
    const uint64_t dropped = ctx().status.log.dropped();
    EXPECT_GT(dropped, 0u);
    size_t lines = 0, count = 0;
    for (size_t at = 0; (at = got.find(std::string(200, 'm') + "\n", at)) != std::string::npos; at += 201) lines++;
    for (size_t at = 0; (at = got.find(reinterpret_cast<const char*>(u8"丢弃了"), at)) != std::string::npos; at++)
        count += std::strtoull(got.c_str() + at + std::strlen(reinterpret_cast<const char*>(u8"丢弃了")), nullptr, 10);
    EXPECT_EQ(count, dropped);
    EXPECT_EQ(lines + dropped, uint64_t(shown));
    EXPECT_NE(got.find(reinterpret_cast<const char*>(u8"打开串口")), std::string::npos);
}

// The menu's capture log without a name gets one of its own time, and the
// status bar says which file it is.
TEST_F(SerialPty, TheMenusLogIsNamedByItsTime) {
    connect();
    const int64_t before = int64_t(std::time(nullptr));
    ctx().options.set(optionkind::log, true);
    const int64_t after = int64_t(std::time(nullptr));
    std::string name;
    for (int64_t t = before; t <= after && name.empty(); t++)
        if (access(timedlogname(t).c_str(), F_OK) == 0) name = timedlogname(t);
    ASSERT_FALSE(name.empty());
    EXPECT_TRUE(rightshows("接收记录写入" + name));
    line.send("logged\r\n");
    ASSERT_TRUE(eventually([&] { return edittext() == "logged\r\n"; }));
    ctx().options.set(optionkind::log, false);
    EXPECT_EQ(bytesof(name), "logged\r\n");
    EXPECT_EQ(access("lumi.log", F_OK), -1);
}

// The folder of the capture log removed while a board streams: the status
// bar says so within a flush period, instead of the bytes going nowhere.
TEST_F(SerialPty, ALogWhoseFolderIsRemovedSaysSo) {
    ASSERT_EQ(mkdir("run", 0700), 0);
    optionset o;
    o.logpath = dir + "/run/cap.log";
    ctx().options.turnon(o);
    connect();
    line.send("kept\r\n");
    ASSERT_TRUE(eventually([&] { return bytesof(o.logpath) == "kept\r\n"; }));
    const std::string messagepath = dir + "/messages.log";
    std::FILE* messages = std::fopen(messagepath.c_str(), "w");
    ASSERT_NE(messages, nullptr);
    setvbuf(messages, nullptr, _IONBF, 0);
    ctx().status.log.setstream(messages);
    ASSERT_EQ(std::system("rm -rf run"), 0);
    // The failure closes the log; the board goes on printing, and its byte
    // counts take the pane: the message log holds what was said. The log's
    // own thread writes it, after the option is already off.
    const std::string said = gbktoutf8("写接收记录" + o.logpath + "失败：文件或它所在的文件夹已被删除");
    auto logged = [&] {
        ctx().status.log.drain();
        return bytesof(messagepath);
    };
    EXPECT_TRUE(eventually([&] {
        line.send("more\r\n");
        return !ctx().options.on(optionkind::log) && logged().find(said) != std::string::npos;
    })) << logged();
    ctx().status.log.setstream(nullptr);
    std::fclose(messages);
    EXPECT_TRUE(active());   // reception goes on
}

TEST_F(SerialPty, TheMessageLogHasTheMessagesButNotTheReports) {
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    ctx().status.log.setstream(log);
    connect();
    type("hi");
    enter();
    EXPECT_EQ(line.receive(4), "hi\r\n");
    line.send("text\r\n");
    ASSERT_TRUE(eventually([&] { return edittext().find("text\r\n") != std::string::npos; }));
    button(buttondisconnect);
    ctx().status.log.setstream(nullptr);
    std::rewind(log);
    std::vector<std::string> got;
    char buf[1024];
    while (std::fgets(buf, sizeof buf, log)) got.push_back(std::string(buf).substr(13));
    std::fclose(log);
    const std::vector<std::string> want = {
        reinterpret_cast<const char*>(u8"打开串口") + line.slave + reinterpret_cast<const char*>(u8"成功！\n"),
        reinterpret_cast<const char*>(u8"断开串口") + line.slave + "\n",
    };
    EXPECT_EQ(got, want);
}

} // namespace
