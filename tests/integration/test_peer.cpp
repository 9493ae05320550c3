// lumi-peer as a user meets it: its errors, and its pseudo-terminal mode
// with lumi (the headless window) connected to the link it makes.
#include "app/window.h"
#include "base/uilock.h"
#include "editor/editor.h"
#include "headless.h"
#include "serial/connection.h"
#include "transfer/sender.h"
#include "transfer/transfer.h"
#include "testfiles.h"
#include "testpty.h"
#include "peerprocess.h"
#include "views/events.h"
#include "scratchtest.h"
#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// lumi-peer runs in a UTF-8 locale.
const std::vector<std::string> utf8env = {"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"};

class Peer : public scratchtest {
protected:
    Peer() : scratchtest("peer") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(scratchtest::SetUp());
        ASSERT_TRUE(peerprocess::built()) << "build lumi-peer first: " << peerprocess::executable();
    }
};

} // namespace

// Each mistake ends at once with one line on stderr and its exit status.
TEST_F(Peer, ErrorsAreOneClearLine) {
    testpty pty;
    ASSERT_TRUE(pty.ok());
    const std::string slave = pty.path;
    FILE* f = std::fopen("plain", "wb");
    std::fclose(f);
    struct c { std::vector<std::string> args; int code; std::string says; };
    const std::vector<c> cases = {
        {{}, 2, "no command given"},
        {{"bogus"}, 2, "unknown command bogus"},
        {{"--frob", "term", slave}, 2, "unknown option --frob"},
        {{"send", slave}, 2, "send takes PORT FILE"},
        {{"--baud", "0", "term", slave}, 2, "bad baud rate: 0"},
        {{"--baud=9600x", "term", slave}, 2, "bad baud rate: 9600x"},
        {{"term", slave, "--keep-going"}, 2, "--keep-going belongs to receive"},
        {{"send", "/dev/lumi-no-such-port", at("plain")}, 2, "cannot open port /dev/lumi-no-such-port"},
        {{"receive", at("plain")}, 2, "cannot open port " + at("plain")},
        {{"send", slave, at("missing.bin")}, 2, "cannot read " + at("missing.bin")},
        {{"send", slave, dir}, 2, "it is a directory"},
        {{"receive", slave, at("nodir")}, 2, "cannot enter directory " + at("nodir")},
        {{"pty", "--link", at("plain")}, 2, "will not replace " + at("plain")},
        {{"pty", "--baud", "9600"}, 2, "a pseudo-terminal has no baud rate"},
    };
    for (const c& t : cases) {
        std::string shown;
        for (auto& a : t.args) shown += a + " ";
        SCOPED_TRACE(shown);
        peerprocess p(t.args, dir, utf8env);
        ASSERT_TRUE(eventually([&] { return p.finished(); }));
        EXPECT_EQ(p.exitcode(), t.code);
        std::string e = p.errors();
        EXPECT_EQ(e.rfind("lumi-peer: ", 0), 0u) << e;
        EXPECT_NE(e.find(t.says), std::string::npos) << e;
        EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
        EXPECT_EQ(p.output(), "");
    }
    peerprocess help({"--help"}, dir, utf8env);
    ASSERT_TRUE(eventually([&] { return help.finished(); }));
    EXPECT_EQ(help.exitcode(), 0);
    EXPECT_NE(help.output().find("lumi-peer [--baud N] send PORT FILE"), std::string::npos);
}

// The pseudo-terminal mode with lumi connected to its link: text both ways
// (GBK on the line, UTF-8 on the terminal), a file from lumi, the link gone
// when the peer ends.
TEST_F(Peer, PtyModeWithLumiConnected) {
    std::string link = at("port");
    peerprocess peer({"pty", "--link", link}, dir, utf8env);
    ASSERT_TRUE(eventually([&] { return peer.output().find('\n') != std::string::npos; })) << peer.errors();
    std::string slave = peer.output().substr(0, peer.output().find('\n'));
    char target[256] = {};
    ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), slave);
    EXPECT_EQ(access("lumi.txt", F_OK), -1);   // the peer leaves lumi.txt alone

    std::unique_ptr<teststart> start = startheadless();
    window& win = start->win();
    FILE* f = std::fopen("lumi.txt", "wb");
    ASSERT_TRUE(f);
    std::fprintf(f, "%s 115200\n", link.c_str());
    std::fclose(f);
    {
        uiguard g(uilock());
        ASSERT_TRUE(start->ctx.line.connect());
    }
    // lumi types a line: the peer shows it in UTF-8.
    const std::string typed = "\xD6\xD0\xCE\xC4 hi";   // 中文 in GBK
    {
        uiguard g(uilock());
        for (unsigned char c : typed) win.onchar(c, 1, 0);
        win.onkeydown(13, 1, 0x1C, 0);
    }
    ASSERT_TRUE(eventually([&] { return peer.output().find("\xE4\xB8\xAD\xE6\x96\x87 hi\r\n") != std::string::npos; }))
        << peer.output();

    // A line typed at the peer reaches lumi's editor in GBK with CR LF.
    peer.type("\xE4\xBD\xA0\xE5\xA5\xBD there\n");   // 你好
    const std::string want = "\xC4\xE3\xBA\xC3 there\r\n";
    auto edittext = [&] {
        uiguard g(uilock());
        editor& e = start->edit();
        return std::string(e.text, size_t(e.length));
    };
    ASSERT_TRUE(eventually([&] { return edittext().find(want) != std::string::npos; })) << edittext();

    // A file from lumi lands in the peer's directory; lumi sees the answer.
    ASSERT_EQ(mkdir("src", 0755), 0);
    std::string data(3000, 'x');
    for (size_t i = 0; i < data.size(); i++) data[i] = char(i * 31);
    f = std::fopen("src/file.bin", "wb");
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    EXPECT_TRUE(sendfile(start->ctx.transfer, at("src/file.bin").c_str(), 200));
    ASSERT_TRUE(eventually([&] { return bytesof(at("file.bin")) == data; }));
    ASSERT_TRUE(eventually([&] { return edittext().find("对方收到文件file.bin\n") != std::string::npos; }));
    EXPECT_NE(peer.errors().find("file.bin\t3000"), std::string::npos) << peer.errors();

    {
        uiguard g(uilock());
        win.dispatch(buttondisconnect, 0, 0, 0, 0, 0);
    }
    kill(peer.pid, SIGTERM);
    ASSERT_TRUE(eventually([&] { return peer.finished(); }));
    EXPECT_EQ(peer.exitcode(), 0) << peer.errors();
    struct stat st {};
    EXPECT_NE(lstat(link.c_str(), &st), 0);   // the link is gone with the peer
}

// receive --keep-going takes one file after another until it is stopped.
TEST_F(Peer, ReceiveKeepsGoing) {
    // Raw before the peer opens it: the first frame may reach the line
    // before the peer has set it up, and a cooked line would mangle it.
    testpty pty;
    ASSERT_TRUE(pty.ok());
    const std::string slave = pty.path;
    ASSERT_EQ(mkdir("in", 0755), 0);
    peerprocess peer({"receive", slave, at("in"), "--keep-going"}, dir, utf8env);
    // The test plays the sender on the master with lumi's own sender.
    struct masterline : transferlink {
        int master = -1;
        bool haveline() override { return true; }
        bool write(const void* p, size_t n) override { return writeall(master, p, n); }
        void reply(const char*, uint32_t) override {}
        void local(const char*, int32_t) override {}
        void status(const char*, int, bool) override {}
    } line;
    line.master = pty.master;
    transferrecord record;
    record.link = &line;
    ASSERT_TRUE(eventually([&] {
        char fd[64];
        std::snprintf(fd, sizeof fd, "/proc/%d/fd", int(peer.pid));
        std::string cmd = std::string("ls -l ") + fd + " 2>/dev/null | grep -q '" + slave + "$'";
        return std::system(cmd.c_str()) == 0;
    }));
    for (int i = 0; i < 2; i++) {
        std::string name = "k" + std::to_string(i) + ".txt";
        std::string data(size_t(500 + i * 700), char('a' + i));
        FILE* f = std::fopen(name.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
        EXPECT_TRUE(sendfile(record, at(name).c_str(), 0));
        ASSERT_TRUE(eventually([&] { return bytesof(at("in/" + name)) == data; }));
    }
    ASSERT_TRUE(eventually([&] { return peer.output() == "k0.txt\t500\nk1.txt\t1200\n"; })) << peer.output();
    EXPECT_FALSE(peer.finished());
    kill(peer.pid, SIGTERM);
    ASSERT_TRUE(eventually([&] { return peer.finished(); }));
    EXPECT_EQ(peer.exitcode(), 0);
}

// A board's prompt behind a stray frame start: the start never grows into a
// frame, and once it has waited a second with no new byte it goes on as text,
// the prompt behind it too (as lumi shows it).
TEST_F(Peer, HeldFrameStartGoesOnAsText) {
    testpty pty;
    ASSERT_TRUE(pty.ok());
    const std::string slave = pty.path;
    peerprocess peer({"term", slave}, dir, utf8env);
    ASSERT_TRUE(eventually([&] { return peer.holds(slave); }));
    ASSERT_TRUE(writeall(pty.master, std::string("\xF7\xFE" "board> ")));
    ASSERT_TRUE(eventually([&] { return peer.output().find("board> ") != std::string::npos; })) << peer.output();
    kill(peer.pid, SIGTERM);
    ASSERT_TRUE(eventually([&] { return peer.finished(); }));
}
