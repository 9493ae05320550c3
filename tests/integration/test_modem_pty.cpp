// XMODEM and YMODEM in lumi (the whole window, headless, connected through
// lumi.txt) against lumi-peer, over a line of two pseudo-terminal pairs
// joined by tests/support/ptyrelay.py, which records every byte and can
// spoil some. While a transfer runs its bytes never reach the editor and a
// typed line is refused; afterwards the line is the editor's again.
#include "app/statuslog.h"
#include "base/uilock.h"
#include "editor/editor.h"
#include "headless.h"
#include "peerprocess.h"
#include "scratchtest.h"
#include "serial/connection.h"
#include "testfiles.h"
#include "testpty.h"
#include "views/events.h"
#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The relay: two raw pty pairs joined, end A for lumi, end B for lumi-peer.
// faults as ptyrelay.py takes them ("ab" is what lumi writes).
struct relay {
    pid_t pid = -1;
    std::string dir, a, b;

    relay(const std::string& dir, std::vector<std::string> faults) : dir(dir) {
        std::vector<std::string> args = {"python3", std::string(LUMI_SOURCE_DIR) + "/tests/support/ptyrelay.py", dir,
                                         "--quiet"};
        args.insert(args.end(), faults.begin(), faults.end());
        std::vector<char*> argv;
        for (std::string& s : args) argv.push_back(s.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, (dir + "/relay.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, (dir + "/relay.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawnp(&pid, "python3", &fa, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        if (pid < 0 || !eventually([&] { return access((dir + "/ready").c_str(), F_OK) == 0; }, 30000)) return;
        a = bytesof(dir + "/a.port");
        b = bytesof(dir + "/b.port");
    }
    ~relay() { end(); }
    // The cable is pulled: both ends hang up.
    void end() {
        if (pid < 0) return;
        kill(pid, SIGTERM);
        int status;
        waitpid(pid, &status, 0);
        pid = -1;
    }
    bool ok() const { return !a.empty() && !b.empty(); }
    std::string fromlumi() const { return bytesof(dir + "/ab.bin"); }
};

void writefile(const std::string& path, const std::string& data, time_t mtime) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    struct timespec t[2] = {};
    t[0].tv_sec = t[1].tv_sec = mtime;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
}

time_t mtimeof(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

std::set<std::string> filesin(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// The message log is UTF-8; this file's plain literals become GBK.
std::string u(const char8_t* text) { return reinterpret_cast<const char*>(text); }

class ModemPty : public scratchtest {
protected:
    ModemPty() : scratchtest("modem-pty") {}
    std::unique_ptr<relay> line;
    std::unique_ptr<teststart> start;
    std::FILE* log = nullptr;

    // The relay with faults, lumi connected to its end A, every status
    // message in status.log.
    void open(std::vector<std::string> faults = {}) {
        ASSERT_TRUE(peerprocess::built()) << "build lumi-peer first: " << peerprocess::executable();
        ASSERT_EQ(mkdir("line", 0755), 0);
        line = std::make_unique<relay>(at("line"), faults);
        ASSERT_TRUE(line->ok()) << bytesof(at("line/relay.err"));
        start = startheadless();
        FILE* f = std::fopen("lumi.txt", "wb");
        ASSERT_TRUE(f);
        std::fprintf(f, "%s 115200\n", line->a.c_str());
        std::fclose(f);
        log = std::fopen(at("status.log").c_str(), "w");
        ASSERT_NE(log, nullptr);
        setvbuf(log, nullptr, _IONBF, 0);
        ctx().status.log.setstream(log);
        uiguard g(uilock());
        ASSERT_TRUE(ctx().line.connect());
    }
    void TearDown() override {
        if (start) {
            ctx().status.log.setstream(nullptr);
            start.reset();
        }
        if (log) std::fclose(log);
        line.reset();
        scratchtest::TearDown();
    }
    context& ctx() { return start->ctx; }
    // The message log is written by its own thread: what was said so far is
    // in the file once it has drained.
    std::string messages() {
        if (start) ctx().status.log.drain();
        return bytesof(at("status.log"));
    }
    bool said(const std::string& text) { return messages().find(text) != std::string::npos; }
    std::string edittext() {
        uiguard g(uilock());
        editor& e = start->edit();
        return std::string(e.text, size_t(e.length));
    }
    bool begin(modemcommand c, std::vector<std::string> paths, bool dropsub = false) {
        uiguard g(uilock());
        return ctx().modem.start(c, paths, dropsub);
    }
    // Text from the far end reaches the editor, and a typed line the far end.
    void lineisback(const std::string& far) {
        int fd = ::open(far.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(writeall(fd, std::string("back\r\n")));
        EXPECT_TRUE(eventually([&] { return edittext().find("back\r\n") != std::string::npos; })) << edittext();
        {
            uiguard g(uilock());
            ctx().line.queueline("typed\r\n", 7);
        }
        std::string got;
        EXPECT_TRUE(eventually([&] {
            char buf[64];
            long n = read(fd, buf, sizeof buf);
            if (n > 0) got.append(buf, size_t(n));
            return got.find("typed\r\n") != std::string::npos;
        })) << got;
        ::close(fd);
    }
};

} // namespace

TEST_F(ModemPty, YmodemSendToPeer) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_EQ(mkdir("in", 0755), 0);
    std::string data = pattern(70001, 1);
    writefile(at("out.bin"), data, 1600000000);
    peerprocess peer({"yrecv", line->b, at("in")}, dir);
    ASSERT_TRUE(eventually([&] { return peer.holds(line->b); }));
    ASSERT_TRUE(begin(modemcommand::ysend, {at("out.bin")}));
    ASSERT_TRUE(eventually([&] { return peer.finished(); }));
    EXPECT_EQ(peer.exitcode(), 0) << bytesof(peer.err);
    EXPECT_EQ(bytesof(at("in/out.bin")), data);
    EXPECT_EQ(mtimeof(at("in/out.bin")), 1600000000);
    EXPECT_EQ(bytesof(peer.out), "out.bin\t70001\n");
    ASSERT_TRUE(ctx().modem.wait(30000));
    EXPECT_TRUE(said(u(u8"YMODEM发送文件out.bin完毕：70001字节"))) << messages();
    ASSERT_NO_FATAL_FAILURE(lineisback(line->b));
}

TEST_F(ModemPty, XmodemReceiveDropsPaddingAndNeverReplaces) {
    ASSERT_NO_FATAL_FAILURE(open());
    std::string data = pattern(1000, 2) + "x";   // ends in no SUB
    writefile(at("src.bin"), data, 1500000000);
    writefile(at("got.bin"), "older", 1400000000);
    peerprocess peer({"xsend", line->b, at("src.bin")}, dir);
    ASSERT_TRUE(eventually([&] { return peer.holds(line->b); }));
    ASSERT_TRUE(begin(modemcommand::xreceive, {at("got.bin")}, true));
    ASSERT_TRUE(eventually([&] { return peer.finished(); }));
    EXPECT_EQ(peer.exitcode(), 0) << bytesof(peer.err);
    ASSERT_TRUE(ctx().modem.wait(30000));
    EXPECT_EQ(bytesof(at("got.bin")), "older");
    EXPECT_EQ(bytesof(at("got(1).bin")), data);
    EXPECT_TRUE(said(u(u8"XMODEM接收文件got(1).bin成功：1001字节"))) << messages();
    // Nothing of the transfer reached the editor.
    EXPECT_EQ(edittext().find('\x01'), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(lineisback(line->b));
}

TEST_F(ModemPty, YmodemBatchIntoTheWorkingFolder) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_EQ(mkdir("src", 0755), 0);
    ASSERT_EQ(mkdir("src/sub", 0755), 0);
    // lumi.txt from the peer lands beside lumi's own as lumi(1).txt.
    std::string a = pattern(3000, 3), b = "/dev/null 9600\n", c;
    writefile(at("src/a.bin"), a, 1600000100);
    writefile(at("src/sub/lumi.txt"), b, 1600000200);
    writefile(at("src/empty"), c, 1600000300);
    std::string config = bytesof(at("lumi.txt"));
    peerprocess peer({"ysend", line->b, at("src/a.bin"), at("src/sub/lumi.txt"), at("src/empty")}, dir);
    ASSERT_TRUE(eventually([&] { return peer.holds(line->b); }));
    ASSERT_TRUE(begin(modemcommand::yreceive, {}));
    ASSERT_TRUE(eventually([&] { return peer.finished(); }));
    EXPECT_EQ(peer.exitcode(), 0) << bytesof(peer.err);
    ASSERT_TRUE(ctx().modem.wait(30000));
    EXPECT_EQ(bytesof(at("a.bin")), a);
    EXPECT_EQ(mtimeof(at("a.bin")), 1600000100);
    EXPECT_EQ(bytesof(at("lumi.txt")), config);
    EXPECT_EQ(bytesof(at("lumi(1).txt")), b);
    EXPECT_EQ(bytesof(at("empty")), "");
    EXPECT_TRUE(said(u(u8"YMODEM接收3个文件成功（最后一个empty），共3015字节"))) << messages();
    EXPECT_TRUE(said(u(u8"YMODEM已接收文件lumi(1).txt：15字节"))) << messages();
}

TEST_F(ModemPty, TypedLinesWaitForTheEndOfATransfer) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(begin(modemcommand::yreceive, {}));
    // A byte typed into the stream would break it: refused, and said.
    {
        uiguard g(uilock());
        ctx().line.queueline("hello\r\n", 7);
    }
    EXPECT_TRUE(said(u(u8"发送7个字节失败：正在传输文件"))) << messages();
    // A second transfer, or a frame send, waits for this one.
    EXPECT_FALSE(begin(modemcommand::ysend, {at("lumi.txt")}));
    EXPECT_TRUE(said(u(u8"正在传输文件，请等待"))) << messages();
    ctx().modem.stop();
    ASSERT_TRUE(ctx().modem.wait(30000));
    EXPECT_TRUE(said(u(u8"YMODEM接收文件失败：已停止"))) << messages();
    // lumi asked with 'C' and then told the peer with CAN.
    std::string sent = line->fromlumi();
    EXPECT_EQ(sent.find("hello"), std::string::npos);
    EXPECT_NE(sent.find("C"), std::string::npos) << sent;
    EXPECT_NE(sent.find("\x18\x18\x18\x18\x18"), std::string::npos) << sent;
    ASSERT_NO_FATAL_FAILURE(lineisback(line->b));
}

TEST_F(ModemPty, StopInTheMiddleCancelsThePeer) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_EQ(mkdir("in", 0755), 0);
    writefile(at("big.bin"), pattern(3000000, 4), 1600000000);
    peerprocess peer({"yrecv", line->b, at("in")}, dir);
    ASSERT_TRUE(eventually([&] { return peer.holds(line->b); }));
    ASSERT_TRUE(begin(modemcommand::ysend, {at("big.bin")}));
    ASSERT_TRUE(eventually([&] { return line->fromlumi().size() > 100000; }));
    {
        uiguard g(uilock());
        ctx().win.dispatch(buttonstopsend, 0, 0, 0, 0, 0);
    }
    ASSERT_TRUE(ctx().modem.wait(30000));
    EXPECT_TRUE(said(u(u8"YMODEM发送文件big.bin失败：已停止"))) << messages();
    ASSERT_TRUE(eventually([&] { return peer.finished(); }));
    EXPECT_EQ(peer.exitcode(), 1);
    EXPECT_NE(bytesof(peer.err).find("(peercancelled)"), std::string::npos) << bytesof(peer.err);
    // The peer kept nothing of a file that did not arrive whole.
    EXPECT_TRUE(filesin(at("in")).empty());
    ASSERT_NO_FATAL_FAILURE(lineisback(line->b));
}

TEST_F(ModemPty, PeerCancelEndsWithAMessage) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_EQ(mkdir("src", 0755), 0);
    writefile(at("src/big.bin"), pattern(3000000, 5), 1600000000);
    peerprocess peer({"ysend", line->b, at("src/big.bin")}, dir);
    ASSERT_TRUE(eventually([&] { return peer.holds(line->b); }));
    ASSERT_TRUE(begin(modemcommand::yreceive, {}));
    ASSERT_TRUE(eventually([&] { return bytesof(at("line/ba.bin")).size() > 100000; }));
    kill(peer.pid, SIGINT);
    ASSERT_TRUE(ctx().modem.wait(30000));
    EXPECT_TRUE(said(u(u8"YMODEM接收文件big.bin失败：对方取消"))) << messages();
    EXPECT_EQ(filesin(dir).count("big.bin"), 0u);
    ASSERT_TRUE(eventually([&] { return peer.finished(); }));
    ASSERT_NO_FATAL_FAILURE(lineisback(line->b));
}

// A damaged line: a byte lost and a byte flipped each way; the blocks go
// again and the file arrives whole.
TEST_F(ModemPty, FaultsOnTheLineAreRepaired) {
    ASSERT_NO_FATAL_FAILURE(open({"--drop", "ab:3000", "--flip", "ab:9000", "--drop", "ba:2", "--flip", "ba:6"}));
    ASSERT_EQ(mkdir("in", 0755), 0);
    std::string data = pattern(20000, 6);
    writefile(at("out.bin"), data, 1600000000);
    peerprocess peer({"yrecv", line->b, at("in")}, dir);
    ASSERT_TRUE(eventually([&] { return peer.holds(line->b); }));
    ASSERT_TRUE(begin(modemcommand::ysend, {at("out.bin")}));
    ASSERT_TRUE(eventually([&] { return peer.finished(); }));
    EXPECT_EQ(peer.exitcode(), 0) << bytesof(peer.err);
    EXPECT_EQ(bytesof(at("in/out.bin")), data);
    ASSERT_TRUE(ctx().modem.wait(30000));
    EXPECT_TRUE(said(u(u8"YMODEM发送文件out.bin完毕：20000字节"))) << messages();
}

// The cable pulled in the middle: the transfer ends at once with the reason,
// and lumi goes on.
TEST_F(ModemPty, ALostLineEndsTheTransfer) {
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(begin(modemcommand::yreceive, {}));
    ASSERT_TRUE(eventually([&] { return line->fromlumi().find('C') != std::string::npos; }));
    line->end();
    ASSERT_TRUE(ctx().modem.wait(30000));
    // Closed under it, or a write that failed first: either way it says so.
    EXPECT_TRUE(said(u(u8"YMODEM接收文件失败："))) << messages();
    EXPECT_FALSE(ctx().modem.running());
}

// Without an open port nothing starts, and the status bar says why; a
// cancelled chooser starts nothing either.
TEST_F(ModemPty, NothingStartsWithoutAPort) {
    start = startheadless();
    log = std::fopen(at("status.log").c_str(), "w");
    ASSERT_NE(log, nullptr);
    setvbuf(log, nullptr, _IONBF, 0);
    ctx().status.log.setstream(log);
    EXPECT_FALSE(begin(modemcommand::xsend, {at("x")}));
    EXPECT_TRUE(said(u(u8"XMODEM发送文件失败：串口未连接"))) << messages();
    start->desktop.openanswers.push_back("");
    ctx().modem.command(modemcommand::ysend);
    EXPECT_FALSE(ctx().modem.running());
}

// The menu's dialogs: the save chooser names the file, the question decides
// the padding.
TEST_F(ModemPty, TheXmodemReceiveAsksForAFileAndThePadding) {
    ASSERT_NO_FATAL_FAILURE(open());
    std::string data = pattern(300, 7) + "y";
    writefile(at("src.bin"), data, 1500000000);
    for (bool dropsub : {false, true}) {
        std::string name = dropsub ? "dropped.bin" : "padded.bin";
        start->desktop.saveanswers.push_back(at(name));
        start->desktop.yesnoanswers.push_back(dropsub);
        peerprocess peer({"xsend", line->b, at("src.bin")}, dir);
        ASSERT_TRUE(eventually([&] { return peer.holds(line->b); }));
        ctx().modem.command(modemcommand::xreceive);
        ASSERT_TRUE(eventually([&] { return peer.finished(); }));
        EXPECT_EQ(peer.exitcode(), 0) << bytesof(peer.err);
        std::string want = dropsub ? data : data + std::string(384 - data.size(), '\x1A');
        // Said at once; the next command does not wait for the moment the
        // receiver still answers the line.
        std::string done = u(u8"XMODEM接收文件") + name + u(u8"成功：") + std::to_string(want.size()) + u(u8"字节");
        ASSERT_TRUE(eventually([&] { return said(done); })) << messages();
        EXPECT_EQ(bytesof(at(name)), want) << name;
    }
    ASSERT_TRUE(ctx().modem.wait(30000));
    ASSERT_EQ(start->desktop.questions.size(), 2u);
}
