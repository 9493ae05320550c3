// The line settings where a user meets them, on real pseudo-terminals with
// the whole window built headless: lumi.txt's words and the command line's
// flags as the connect sets them (read back on the other side of the pair,
// with the kernel's own TCGETS2), a refusal that fails the connect whole,
// the reconnect that sets them again, the line end of a typed line, the
// control lines and the break through the port seam (a double that records
// the requests, and the system's own calls on a pty, which has no such
// lines), "发送文件" under XON/XOFF, and the port chooser end to end on the
// null desktop.
#include "app/cmdline.h"
#include "app/context.h"
#include "base/textconv.h"
#include "base/uilock.h"
#include "editor/editor.h"
#include "headless.h"
#include "scratchtest.h"
#include "serial/config.h"
#include "serial/connection.h"
#include "testfiles.h"
#include "testpty.h"
#include "views/events.h"
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr tcflag_t framebits = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
constexpr tcflag_t flowbits = IXON | IXOFF | IXANY;

termios2 settingsof(int fd) {
    termios2 t;
    std::memset(&t, 0, sizeof t);
    EXPECT_EQ(ioctl(fd, TCGETS2, &t), 0) << std::strerror(errno);
    return t;
}

// The other side of the line: the master of a pair whose slave lumi opens.
struct peer {
    testpty pty;
    int master = -1;
    std::string slave;
    peer() {
        if (!pty.ok()) return;
        master = pty.master;
        slave = pty.path;
        pty.closeslave();
    }
    void hangup() {
        pty.closemaster();
        master = -1;
    }
    void send(const std::string& b) const { writeall(master, b); }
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
    // Whether anything holds the slave: the master reads EIO when nothing does.
    bool held() const {
        char c;
        return read(master, &c, 1) >= 0 || errno != EIO;
    }
};

// The port seam's double: every request in calls, the levels it was set
// to, an answer for every call (0, or a reason such as ENOTSUP), and waits
// that can be held until the test lets them go.
struct recorder : portcontrol {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> calls;
    bool dtr = true, rts = true;   // as a driver leaves them after the open
    int answer = 0;
    bool hold = false;      // waits block until released
    bool waiting = false;   // a wait is being held
    bool released = false;

    int setcontrol(int, controlline line, bool on) override {
        std::lock_guard<std::mutex> g(lock);
        calls.push_back(std::string(line == controlline::dtr ? "dtr" : "rts") + (on ? " on" : " off"));
        if (answer) return answer;
        (line == controlline::dtr ? dtr : rts) = on;
        return 0;
    }
    int getcontrol(int, controllines* m) override {
        std::lock_guard<std::mutex> g(lock);
        if (answer) return answer;
        m->dtr = dtr;
        m->rts = rts;
        return 0;
    }
    int sendbreak(int, int ms) override {
        std::lock_guard<std::mutex> g(lock);
        calls.push_back("break " + std::to_string(ms));
        return answer;
    }
    void wait(int ms) override {
        std::unique_lock<std::mutex> g(lock);
        calls.push_back("wait " + std::to_string(ms));
        if (!hold) return;
        waiting = true;
        changed.notify_all();
        changed.wait(g, [this] { return released; });
        waiting = false;
    }
    std::vector<std::string> taken() {
        std::lock_guard<std::mutex> g(lock);
        std::vector<std::string> c;
        c.swap(calls);
        return c;
    }
};

class lineconnect : public scratchtest {
protected:
    lineconnect() : scratchtest("line") {}
    peer line;
    std::unique_ptr<teststart> start;
    std::FILE* log = nullptr;
    long logread = 0;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(scratchtest::SetUp());
        ASSERT_GE(line.master, 0);
        start = startheadless();
        log = std::tmpfile();
        ASSERT_NE(log, nullptr);
        ctx().status.log.setstream(log);
    }
    void TearDown() override {
        if (start) {
            button(buttondisconnect);
            ctx().status.log.setstream(nullptr);
            start.reset();
        }
        if (log) std::fclose(log);
        scratchtest::TearDown();
    }
    context& ctx() { return start->ctx; }
    connection& conn() { return ctx().line; }
    static void config(const std::string& text) {
        FILE* f = std::fopen("lumi.txt", "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    void button(int n) { ctx().win.dispatch(n, 0, 0, 0, 0, 0); }
    bool active() { return conn().active.load(); }
    void type(const std::string& s) {
        for (unsigned char c : s) ctx().win.onchar(c, 1, 0);
    }
    void enter() { ctx().win.onkeydown(13, 1, 0x1C, 0); }
    // The messages shown since the last look, as the message log has them
    // (UTF-8, without their time).
    std::vector<std::string> messages() {
        ctx().status.log.drain();
        std::fflush(log);
        std::fseek(log, logread, SEEK_SET);
        std::vector<std::string> got;
        char buf[2048];
        while (std::fgets(buf, sizeof buf, log)) {
            std::string m = buf;
            if (!m.empty() && m.back() == '\n') m.pop_back();
            got.push_back(m.size() > 13 ? m.substr(13) : m);
        }
        logread = std::ftell(log);
        return got;
    }
    // The last message shown, as GBK would show it.
    std::string last() {
        std::vector<std::string> m = messages();
        return m.empty() ? "" : m.back();
    }
    static std::string utf8(const std::string& gbk) { return gbktoutf8(gbk); }
    static lineoptions flags(std::vector<const char*> args) {
        commandline c = parsecommandline(int(args.size()), args.data());
        EXPECT_EQ(c.what, commandline::run) << gbktoutf8(c.problem);
        return c.line;
    }
    // Waits until the control thread has reported.
    bool controlsdone() {
        return eventually([&] { return !conn().controlbusy.load(); });
    }
};

// Whether the kernel keeps a frame on a pty (Linux 6.x keeps only 8 data
// bits without parity there), asked on a pair of its own.
bool ptykeeps(tcflag_t cflag) {
    testpty probe;
    if (!probe.ok()) return false;
    termios2 t = settingsof(probe.slave);
    t.c_cflag = (t.c_cflag & ~framebits) | cflag;
    if (ioctl(probe.slave, TCSETS2, &t) != 0) return false;
    return (settingsof(probe.slave).c_cflag & framebits) == cflag;
}

// The words of lumi.txt and the flags of the command line, as the system
// reports the line after the connect.
TEST_F(lineconnect, TheConnectSetsWhatTheWordsAndFlagsSay) {
    struct connectcase {
        const char* words;                 // after the port
        std::vector<const char*> flags;    // the command line's, without a port
        int32_t baud;
        tcflag_t cflag;
        tcflag_t iflag;
    } cases[] = {
        {"9600", {}, 9600, CS8, 0},
        {"9600 8N2 rtscts", {}, 9600, CS8 | CSTOPB | CRTSCTS, 0},
        {"19200 xonxoff hex", {}, 19200, CS8, IXON | IXOFF},
        {"4800 8n2 eol=lf", {}, 4800, CS8 | CSTOPB, 0},
        {"250000 8N1 rtscts", {}, 250000, CS8 | CRTSCTS, 0},
        // A flag wins over the word for the same setting; the others stay.
        {"9600 8N2 rtscts", {"--stopbits", "1"}, 9600, CS8 | CRTSCTS, 0},
        {"9600 8N2 rtscts", {"--flow=xonxoff"}, 9600, CS8 | CSTOPB, IXON | IXOFF},
        {"57600", {"--stopbits", "2", "--flow", "rtscts"}, 57600, CS8 | CSTOPB | CRTSCTS, 0},
    };
    for (const connectcase& c : cases) {
        SCOPED_TRACE(c.words);
        conn().commandflags = flags(c.flags);
        // Another program left hardware flow control and parity behind.
        termios2 left = settingsof(line.master);
        left.c_cflag |= CRTSCTS;
        left.c_iflag |= IXON;
        ASSERT_EQ(ioctl(line.master, TCSETS2, &left), 0);
        config(line.slave + " " + c.words + "\n");
        button(buttonconnect);
        ASSERT_TRUE(active()) << last();
        EXPECT_EQ(last(), utf8("打开串口" + line.slave + "成功！"));
        termios2 t = settingsof(line.master);
        EXPECT_EQ(t.c_cflag & framebits, c.cflag);
        EXPECT_EQ(t.c_iflag & flowbits, c.iflag);
        EXPECT_EQ(t.c_ospeed, unsigned(c.baud));
        EXPECT_EQ(conn().settings.baudrate, c.baud);
        button(buttondisconnect);
        messages();
    }
}

// A frame the driver does not keep fails the connect with its reason; the
// line stays as it was and nothing holds the port.
TEST_F(lineconnect, ARefusedFrameFailsTheConnectWhole) {
    struct refusal {
        const char* words;
        tcflag_t cflag;
        const char* why;
    } cases[] = {
        {"9600 7E1", CS7 | PARENB, "（不支持7E1）"},
        {"9600 8O2 rtscts", CS8 | PARENB | PARODD | CSTOPB | CRTSCTS, "（不支持8O2 rtscts）"},
        {"9600 5N1 xonxoff", CS5, "（不支持5N1 xonxoff）"},
        {"9600 8M1", CS8 | PARENB | PARODD | CMSPAR, "（不支持8M1）"},
    };
    int refused = 0;
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.words);
        if (ptykeeps(c.cflag)) continue;   // this kernel's pty keeps it
        refused++;
        termios2 before = settingsof(line.master);
        config(line.slave + " " + c.words + "\n");
        button(buttonconnect);
        EXPECT_FALSE(active());
        EXPECT_EQ(last(), utf8("打开串口" + line.slave + "失败！" + c.why));
        termios2 after = settingsof(line.master);
        EXPECT_EQ(after.c_cflag & framebits, before.c_cflag & framebits);
        EXPECT_EQ(after.c_iflag & flowbits, before.c_iflag & flowbits);
        EXPECT_FALSE(line.held());
    }
    if (!refused) GTEST_SKIP() << "this kernel's pseudo-terminals keep every frame";
    // A refused rate still says so as before.
    config(line.slave + " 0 8N1\n");
    button(buttonconnect);
    EXPECT_FALSE(active());
    EXPECT_EQ(last(), utf8("打开串口" + line.slave + "失败！（不支持波特率0）"));
}

// A word that cannot be is named after the connect, which goes on with the
// rest; so is one that rtscts overrides, from lumi.txt or across the doors.
TEST_F(lineconnect, WrongWordsAreNamedAndTheRestApplies) {
    struct wordcase {
        const char* words;
        std::vector<const char*> flags;
        const char* note;
        tcflag_t cflag;
    } cases[] = {
        {"9600 9N1 8N2", {}, "（lumi.txt 9N1：数据位应为 5、6、7 或 8）", CS8 | CSTOPB},
        {"9600 dtr=yes", {}, "（lumi.txt dtr=yes：DTR 应为 on 或 off）", CS8},
        {"9600 rtscts rts=off", {}, "（lumi.txt rtscts 流控时 RTS 由驱动控制，不能再设 rts）", CS8 | CRTSCTS},
        {"9600 rts=on", {"--flow", "rtscts"}, "（lumi.txt rtscts 流控时 RTS 由驱动控制，不能再设 rts）", CS8 | CRTSCTS},
    };
    recorder seam;
    conn().control = &seam;
    for (const wordcase& c : cases) {
        SCOPED_TRACE(c.words);
        conn().commandflags = flags(c.flags);
        config(line.slave + " " + c.words + "\n");
        button(buttonconnect);
        ASSERT_TRUE(active());
        EXPECT_EQ(last(), utf8("打开串口" + line.slave + "成功！" + c.note));
        EXPECT_EQ(settingsof(line.master).c_cflag & framebits, c.cflag);
        // RTS is the driver's under rtscts: nobody set it.
        for (const std::string& call : seam.taken()) EXPECT_NE(call.substr(0, 3), "rts");
        button(buttondisconnect);
        messages();
    }
}

// The levels at connect go through the seam; on a pty, which has no control
// lines, the connect stays and says so.
TEST_F(lineconnect, LevelsAtConnect) {
    recorder seam;
    conn().control = &seam;
    config(line.slave + " 9600 dtr=off rts=on\n");
    button(buttonconnect);
    ASSERT_TRUE(active());
    EXPECT_EQ(seam.taken(), (std::vector<std::string>{"dtr off", "rts on"}));
    EXPECT_EQ(conn().level(controlline::dtr), 0);
    EXPECT_EQ(conn().level(controlline::rts), 1);
    // Not named: left as the driver has them.
    config(line.slave + " 9600\n");
    button(buttonconnect);
    EXPECT_TRUE(seam.taken().empty());

    conn().control = &systemcontrol();
    config(line.slave + " 9600 dtr=off\n");
    button(buttonconnect);
    ASSERT_TRUE(active());
    EXPECT_EQ(messages().back(), utf8("打开串口" + line.slave + "成功！（该串口不支持DTR/RTS）"));
    EXPECT_EQ(conn().level(controlline::dtr), -1);
}

// The menu's commands through the seam: the requests each one makes, in
// order, and what the status bar says.
TEST_F(lineconnect, TheMenusCommandsMakeTheirRequests) {
    recorder seam;
    conn().control = &seam;
    linecommands& menu = ctx().commands;
    // Nothing open: nothing asked of the port.
    menu.toggle(controlline::dtr);
    EXPECT_EQ(last(), utf8("未连接串口，不能设置DTR"));
    menu.reset();
    EXPECT_EQ(last(), utf8("未连接串口，不能复位目标板"));
    menu.sendbreak();
    EXPECT_EQ(last(), utf8("未连接串口，不能发送BREAK"));
    EXPECT_TRUE(seam.taken().empty());

    config(line.slave + " 115200\n");
    button(buttonconnect);
    ASSERT_TRUE(active());
    messages();
    EXPECT_TRUE(menu.level(controlline::dtr));
    menu.toggle(controlline::dtr);
    EXPECT_EQ(last(), utf8("DTR已设为无效(off)"));
    EXPECT_FALSE(menu.level(controlline::dtr));
    menu.toggle(controlline::dtr);
    EXPECT_EQ(last(), utf8("DTR已设为有效(on)"));
    menu.toggle(controlline::rts);
    EXPECT_EQ(last(), utf8("RTS已设为无效(off)"));
    EXPECT_EQ(seam.taken(), (std::vector<std::string>{"dtr off", "dtr on", "rts off"}));
    seam.rts = true;

    // Each reset word's pulse, then the lines back at their levels (both on).
    struct resetcase {
        const char* word;
        std::vector<std::string> calls;
        const char* said;
    } resets[] = {
        {"", {"dtr on", "wait 100", "dtr off", "dtr on"}, "DTR有效100毫秒"},
        {"reset=30", {"dtr on", "wait 30", "dtr off", "dtr on"}, "DTR有效30毫秒"},
        {"reset=rts:50", {"rts on", "wait 50", "rts off", "rts on"}, "RTS有效50毫秒"},
        {"reset=dtr-rts", {"dtr on", "rts on", "wait 100", "dtr off", "rts off", "dtr on", "rts on"},
         "DTR和RTS有效100毫秒"},
        {"reset=esp32:120", {"dtr off", "rts on", "wait 120", "dtr off", "rts off", "dtr on", "rts on"},
         "ESP32复位，EN拉低120毫秒"},
        {"reset=esp32-boot",
         {"dtr off", "rts on", "wait 100", "dtr on", "rts off", "wait 50", "dtr off", "rts off", "dtr on", "rts on"},
         "ESP32进入下载模式，EN拉低100毫秒"},
    };
    for (const resetcase& r : resets) {
        SCOPED_TRACE(r.word);
        config(line.slave + " 115200 " + r.word + "\n");
        button(buttonconnect);
        ASSERT_TRUE(active());
        messages();
        seam.taken();
        menu.reset();
        ASSERT_TRUE(controlsdone());
        EXPECT_EQ(seam.taken(), r.calls);
        EXPECT_EQ(last(), utf8(std::string("已复位目标板：") + r.said));
    }
    menu.sendbreak();
    ASSERT_TRUE(controlsdone());
    EXPECT_EQ(seam.taken(), (std::vector<std::string>{"break 250"}));
    EXPECT_EQ(last(), utf8("已发送BREAK（250毫秒）"));

    // RTS under rtscts belongs to the driver.
    config(line.slave + " 115200 rtscts\n");
    button(buttonconnect);
    ASSERT_TRUE(active());
    messages();
    menu.toggle(controlline::rts);
    EXPECT_EQ(last(), utf8("rtscts 流控时 RTS 由驱动控制，不能设置"));
    conn().current.reset = {resetkind::esp32, 100};
    menu.reset();
    EXPECT_EQ(last(), utf8("rtscts 流控时 RTS 由驱动控制，复位不能用 RTS"));
    EXPECT_TRUE(seam.taken().empty());

    // A port without the lines says so, for every command.
    config(line.slave + " 115200\n");
    button(buttonconnect);
    messages();
    seam.answer = ENOTSUP;
    menu.toggle(controlline::dtr);
    EXPECT_EQ(last(), utf8("该串口不支持DTR/RTS"));
    menu.reset();
    ASSERT_TRUE(controlsdone());
    EXPECT_EQ(last(), utf8("该串口不支持DTR/RTS"));
    menu.sendbreak();
    ASSERT_TRUE(controlsdone());
    EXPECT_EQ(last(), utf8("该串口不支持BREAK"));
    // Another failure says its cause.
    seam.answer = EIO;
    menu.toggle(controlline::rts);
    EXPECT_EQ(last().rfind(utf8("设置RTS失败："), 0), 0u) << last();
}

// A reset waits without the ui lock: the window goes on meanwhile, a second
// command is turned away, a disconnect in the middle ends the pulse.
TEST_F(lineconnect, AResetKeepsTheWindowGoing) {
    recorder seam;
    seam.hold = true;
    conn().control = &seam;
    config(line.slave + " 115200 reset=dtr:200\n");
    button(buttonconnect);
    ASSERT_TRUE(active());
    messages();
    ctx().commands.reset();
    {
        std::unique_lock<std::mutex> g(seam.lock);
        ASSERT_TRUE(seam.changed.wait_for(g, std::chrono::seconds(60), [&] { return seam.waiting; }));
    }
    // The control thread waits; the ui lock is free for another thread.
    bool took = false;
    std::thread other([&] {
        uiguard g(uilock());
        took = true;
    });
    other.join();
    EXPECT_TRUE(took);
    ctx().commands.sendbreak();
    EXPECT_EQ(last(), utf8("正在复位目标板或发送BREAK，请稍候"));
    ctx().commands.toggle(controlline::dtr);
    EXPECT_EQ(last(), utf8("正在复位目标板或发送BREAK，请稍候"));
    button(buttondisconnect);
    {
        std::lock_guard<std::mutex> g(seam.lock);
        seam.released = true;
    }
    seam.changed.notify_all();
    ASSERT_TRUE(controlsdone());
    EXPECT_EQ(last(), utf8("复位目标板中断：串口已断开"));
    EXPECT_EQ(seam.taken(), (std::vector<std::string>{"dtr on", "wait 200"}));
}

// The system's own calls on a pty: the kernel has no control lines and no
// break there, and the user is told so.
TEST_F(lineconnect, APtyHasNoControlLines) {
    config(line.slave + " 115200\n");
    button(buttonconnect);
    ASSERT_TRUE(active());
    messages();
    linecommands& menu = ctx().commands;
    EXPECT_FALSE(menu.level(controlline::dtr));
    EXPECT_FALSE(menu.level(controlline::rts));
    menu.toggle(controlline::dtr);
    EXPECT_EQ(last(), utf8("该串口不支持DTR/RTS"));
    menu.reset();
    ASSERT_TRUE(controlsdone());
    EXPECT_EQ(last(), utf8("该串口不支持DTR/RTS"));
    menu.sendbreak();
    ASSERT_TRUE(controlsdone());
    EXPECT_EQ(last(), utf8("该串口不支持BREAK"));
    // The line goes on working.
    type("ok");
    enter();
    EXPECT_EQ(line.receive(4), "ok\r\n");
}

// A port that comes back gets its settings and levels again, not only its
// rate.
// Every line reads as the one adapter: a new pty stands for it coming back.
deviceidentity theadapter(const char*) { return {"usb", "0403:6001 serial A50285BI if 00"}; }
deviceidentity theadapterport(int) { return theadapter(nullptr); }

TEST_F(lineconnect, TheReconnectSetsEverythingAgain) {
    recorder seam;
    conn().control = &seam;
    conn().identifypath = theadapter;
    conn().identifyport = theadapterport;
    const std::string link = dir + "/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    ASSERT_EQ(symlink(line.slave.c_str(), link.c_str()), 0);
    config(link + " 9600 8N2 rtscts dtr=off\n");
    button(buttonconnect);
    ASSERT_TRUE(active());
    EXPECT_EQ(seam.taken(), (std::vector<std::string>{"dtr off"}));
    line.hangup();
    ASSERT_TRUE(eventually([&] { return conn().watching.load(); }));
    peer next;
    ASSERT_GE(next.master, 0);
    std::string fresh = link + ".new";
    ASSERT_EQ(symlink(next.slave.c_str(), fresh.c_str()), 0);
    ASSERT_EQ(rename(fresh.c_str(), link.c_str()), 0);
    ASSERT_TRUE(eventually([&] { return active(); }));
    termios2 t = settingsof(next.master);
    EXPECT_EQ(t.c_cflag & framebits, tcflag_t(CS8 | CSTOPB | CRTSCTS));
    EXPECT_EQ(t.c_ospeed, 9600u);
    EXPECT_EQ(seam.taken(), (std::vector<std::string>{"dtr off"}));
    unlink(link.c_str());
}

// The line end of a typed line comes from eol=; hex send is left alone.
TEST_F(lineconnect, TypedLinesEndAsTheWordSays) {
    struct endcase {
        const char* words;
        const char* typed;
        std::string sent;
    } cases[] = {
        {"115200", "at", "at\r\n"},
        {"115200 eol=lf", "at", "at\n"},
        {"115200 eol=cr", "at", "at\r"},
        {"115200 eol=none", "at", "at"},
        {"115200 eol=lf hex-send", "41 0d 0a", "A\r\n"},
        {"115200 eol=none hex-send", "0d", "\r"},
    };
    for (const endcase& c : cases) {
        SCOPED_TRACE(c.words);
        config(line.slave + " " + c.words + "\n");
        button(buttonconnect);
        ASSERT_TRUE(active());
        type(c.typed);
        enter();
        EXPECT_EQ(line.receive(c.sent.size(), 1000), c.sent);
        if (std::strstr(c.words, "hex-send")) ctx().options.set(optionkind::hexsend, false);
    }
    // The command line's --eol wins over the word.
    conn().commandflags = flags({"--eol", "cr"});
    config(line.slave + " 115200 eol=lf\n");
    button(buttonconnect);
    type("x");
    enter();
    EXPECT_EQ(line.receive(2, 1000), "x\r");
}

// lumi's frames carry 0x11 and 0x13, which XON/XOFF would take off the line.
TEST_F(lineconnect, XonXoffRefusesFileSends) {
    start->desktop.openanswers.push_back("/etc/hostname");
    config(line.slave + " 115200 xonxoff\n");
    button(buttonconnect);
    ASSERT_TRUE(active());
    messages();
    button(buttonsendfile);
    EXPECT_EQ(last(), utf8("XON/XOFF流控时不能发送文件（文件帧中的0x11、0x13会被流控吞掉）"));
    EXPECT_EQ(start->desktop.openanswers.size(), 1u);   // no file was asked for
    EXPECT_FALSE(ctx().transfer.sendbusy.load());
}

lineoptions chooserline(int bytesize, paritykind parity, int stopbits, flowkind flow, linelevel dtr, linelevel rts) {
    lineoptions o;
    o.line.bytesize = uint8_t(bytesize);
    o.line.parity = parity;
    o.line.stopbits = uint8_t(stopbits);
    o.line.flow = flow;
    o.dtr = dtr;
    o.rts = rts;
    return o;
}

// The chooser opens with what the next connect would use, lists the ports
// with the current one, and its OK writes lumi.txt (keeping the words it
// does not show) and connects at the choice.
TEST_F(lineconnect, TheChoosersOkWritesLumiTxtAndConnects) {
    nulldesktop& desk = start->desktop;
    config(line.slave + " 57600 7O2 dtr=off hex eol=lf reset=dtr:50 later=1\r\n");
    conn().commandflags = flags({"--parity", "even"});
    portchoice answer;
    answer.port = line.slave;
    answer.baud = 9600;
    answer.line = chooserline(8, paritykind::none, 2, flowkind::rtscts, linelevel::keep, linelevel::keep);
    desk.portanswers.push_back(answer);
    ctx().commands.chooseport();
    ASSERT_EQ(desk.portshown.size(), 1u);
    const portchoice& shown = desk.portshown[0];
    EXPECT_EQ(shown.port, line.slave);
    EXPECT_EQ(shown.baud, 57600);
    EXPECT_EQ(frameword(shown.line.line), "7E2");   // the flag over the word
    EXPECT_EQ(shown.line.dtr, linelevel::off);
    EXPECT_EQ(shown.line.eol, lineend::lf);
    // The pty is no device of the machine's list, but it is there.
    ASSERT_FALSE(desk.portlists[0].empty());
    EXPECT_EQ(desk.portlists[0][0].name, line.slave);
    EXPECT_TRUE(desk.portlists[0][0].present);

    EXPECT_EQ(bytesof("lumi.txt"), line.slave + " 9600 8N2 rtscts hex eol=lf reset=dtr:50 later=1\r\n");
    ASSERT_TRUE(active());
    termios2 t = settingsof(line.master);
    EXPECT_EQ(t.c_cflag & framebits, tcflag_t(CS8 | CSTOPB | CRTSCTS));
    EXPECT_EQ(t.c_ospeed, 9600u);
    EXPECT_EQ(last(), utf8("打开串口" + line.slave + "成功！"));
    // The choice counts over the flag from now on; the line end still holds.
    type("y");
    enter();
    EXPECT_EQ(line.receive(2, 1000), "y\n");
    button(buttonconnect);
    EXPECT_EQ(settingsof(line.master).c_cflag & framebits, tcflag_t(CS8 | CSTOPB | CRTSCTS));
}

TEST_F(lineconnect, TheChoosersCancelChangesNothing) {
    nulldesktop& desk = start->desktop;
    const std::string text = "/dev/ttyNOSUCH9 9600 8E1\n";
    config(text);
    portchoice cancel;   // no port: the user cancels
    desk.portanswers.push_back(cancel);
    ctx().commands.chooseport();
    EXPECT_EQ(bytesof("lumi.txt"), text);
    EXPECT_FALSE(active());
    EXPECT_EQ(last(), utf8("没有改变串口"));
    // The port that is gone is listed first, marked absent.
    ASSERT_FALSE(desk.portlists[0].empty());
    EXPECT_EQ(desk.portlists[0][0].name, "/dev/ttyNOSUCH9");
    EXPECT_FALSE(desk.portlists[0][0].present);
    // No answer at all is a cancel too.
    ctx().commands.chooseport();
    EXPECT_EQ(bytesof("lumi.txt"), text);
}

// A port on the command line: the choice is used and nothing is written.
TEST_F(lineconnect, WithAPortOnTheCommandLineNothingIsWritten) {
    nulldesktop& desk = start->desktop;
    conn().setcommandport("/dev/ttyNOSUCH9", 115200);
    portchoice answer;
    answer.port = line.slave;
    answer.baud = 19200;
    answer.line = chooserline(8, paritykind::none, 1, flowkind::xonxoff, linelevel::keep, linelevel::keep);
    desk.portanswers.push_back(answer);
    ctx().commands.chooseport();
    EXPECT_EQ(desk.portshown[0].port, "/dev/ttyNOSUCH9");
    EXPECT_EQ(desk.portshown[0].baud, 115200);
    struct stat st;
    EXPECT_NE(stat("lumi.txt", &st), 0);
    ASSERT_TRUE(active());
    termios2 t = settingsof(line.master);
    EXPECT_EQ(t.c_iflag & flowbits, tcflag_t(IXON | IXOFF));
    EXPECT_EQ(t.c_ospeed, 19200u);
    // The next "连接" keeps the choice.
    button(buttonconnect);
    ASSERT_TRUE(active());
    EXPECT_STREQ(conn().portname, line.slave.c_str());
    EXPECT_EQ(settingsof(line.master).c_ospeed, 19200u);
}

// What stands at lumi.txt must be a regular file to be written.
TEST_F(lineconnect, TheChooserWritesOnlyARegularFile) {
    nulldesktop& desk = start->desktop;
    ASSERT_EQ(mkfifo("lumi.txt", 0644), 0);
    portchoice answer;
    answer.port = line.slave;
    answer.baud = 9600;
    desk.portanswers.push_back(answer);
    ctx().commands.chooseport();
    EXPECT_EQ(last(), utf8("lumi.txt不是普通文件，没有写入"));
    EXPECT_FALSE(active());
    struct stat st;
    ASSERT_EQ(stat("lumi.txt", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    unlink("lumi.txt");
    // No file yet: one is made.
    desk.portanswers.push_back(answer);
    ctx().commands.chooseport();
    EXPECT_EQ(bytesof("lumi.txt"), line.slave + " 9600 8N1\n");
    EXPECT_TRUE(active());
}

} // namespace
