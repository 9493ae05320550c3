// Files between lumi and lumi-peer over real terminal devices. Two
// pseudo-terminal pairs joined master to master make a null-modem cable:
// lumi (the whole window, headless, connected through lumi.txt) opens one
// slave, lumi-peer the other, and the test sees every byte that crosses.
#include "app/window.h"
#include "app/statusbar.h"
#include "app/statuslog.h"
#include "base/uilock.h"
#include "editor/editor.h"
#include "headless.h"
#include "serial/connection.h"
#include "transfer/frame.h"
#include "transfer/sender.h"
#include "transfer/transfer.h"
#include "testfiles.h"
#include "testpty.h"
#include "peerprocess.h"
#include "views/events.h"
#include "scratchtest.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>


namespace {

// Waits for what another thread or process brings about; the bound only
// keeps a broken build from hanging, it measures nothing.
// Two pty pairs whose masters are joined by a thread.
struct cable {
    testpty end[2];           // raw before either program opens its slave
    int master[2] = {-1, -1};
    std::string path[2];
    int stopper[2] = {-1, -1};
    std::thread pump;
    std::mutex m;
    std::string crossed[2];   // bytes from side i to the other side

    cable() {
        for (int i = 0; i < 2; i++) {
            if (!end[i].ok()) return;
            master[i] = end[i].master;
            path[i] = end[i].path;
            fcntl(master[i], F_SETFL, fcntl(master[i], F_GETFL) | O_NONBLOCK);
        }
        if (pipe(stopper) != 0) return;
        pump = std::thread([this] { run(); });
    }
    ~cable() {
        if (pump.joinable()) {
            char c = 0;
            (void)!write(stopper[1], &c, 1);
            pump.join();
        }
        for (int fd : {stopper[0], stopper[1]})
            if (fd >= 0) close(fd);
    }
    std::string seen(int from) {
        std::lock_guard<std::mutex> g(m);
        return crossed[from];
    }
    void run() {
        char buf[4096];
        for (;;) {
            pollfd p[3] = {{master[0], POLLIN, 0}, {master[1], POLLIN, 0}, {stopper[0], POLLIN, 0}};
            if (poll(p, 3, -1) < 0 && errno != EINTR) return;
            if (p[2].revents) return;
            for (int i = 0; i < 2; i++) {
                if (!(p[i].revents & POLLIN)) continue;
                ssize_t n = read(master[i], buf, sizeof buf);
                if (n <= 0) continue;
                {
                    std::lock_guard<std::mutex> g(m);
                    crossed[i].append(buf, size_t(n));
                }
                // Nobody reading the other end for a while: the bytes are
                // dropped, as on a cable with nothing plugged in.
                writeall(master[1 - i], buf, size_t(n), 2000);
            }
        }
    }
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

const std::string ack(reinterpret_cast<const char*>(transferack), 12);
const std::string question = "???????????????????\n";


// What the transfer code reports, kept while lumi's own reporting goes on:
// the link the transfer record talks through, in front of lumi's own.
class keepinglink : public transferlink {
public:
    explicit keepinglink(transferlink& lumi) : lumi(lumi) {}

    bool haveline() override { return lumi.haveline(); }
    bool write(const void* bytes, size_t n) override { return lumi.write(bytes, n); }
    void reply(const char* bytes, uint32_t n) override { lumi.reply(bytes, n); }
    void local(const char* p, int32_t n) override {
        {
            std::lock_guard<std::mutex> g(lock);
            localtext.append(p, size_t(n));
        }
        lumi.local(p, n);
    }
    void status(const char* t, int left, bool frequent) override {
        std::function<void(const char*)> told;
        {
            std::lock_guard<std::mutex> g(lock);
            reports.emplace_back(left, t);
            told = onreport;
        }
        lumi.status(t, left, frequent);
        if (told) told(t);
    }

    // Also told of every status message, after lumi showed it. Any thread.
    void setonreport(std::function<void(const char*)> f) {
        std::lock_guard<std::mutex> g(lock);
        onreport = std::move(f);
    }
    std::string lastleft() {
        std::lock_guard<std::mutex> g(lock);
        for (auto it = reports.rbegin(); it != reports.rend(); ++it)
            if (it->first == 1) return it->second;
        return "";
    }
    std::string shownlocally() {
        std::lock_guard<std::mutex> g(lock);
        return localtext;
    }

private:
    transferlink& lumi;
    std::mutex lock;
    std::vector<std::pair<int, std::string>> reports;
    std::string localtext;
    std::function<void(const char*)> onreport;
};

class TransferPty : public scratchtest {
protected:
    TransferPty() : scratchtest("transfer-pty") {}
    cable line;
    std::unique_ptr<teststart> start;
    std::unique_ptr<keepinglink> keep;   // used by the threads of start, which go first

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(scratchtest::SetUp());
        ASSERT_TRUE(peerprocess::built()) << "build lumi-peer first: " << peerprocess::executable();
        ASSERT_FALSE(line.path[1].empty());
        start = startheadless();
        FILE* f = std::fopen("lumi.txt", "wb");
        ASSERT_TRUE(f);
        std::fprintf(f, "%s 115200\n", line.path[0].c_str());
        std::fclose(f);
        // Hooked before the serial thread first runs (it starts with the
        // first connect).
        keep = std::make_unique<keepinglink>(ctx().links.transfer);
        ctx().transfer.link = keep.get();
        uiguard g(uilock());
        ASSERT_TRUE(ctx().line.connect());
    }
    void TearDown() override {
        if (start) {
            if (keep) keep->setonreport(nullptr);
            {
                uiguard g(uilock());
                ctx().win.dispatch(buttondisconnect, 0, 0, 0, 0, 0);
            }
            start.reset();
        }
        keep.reset();
        scratchtest::TearDown();
    }
    context& ctx() { return start->ctx; }
    std::string lastleft() { return keep->lastleft(); }
    std::string edittext() {
        uiguard g(uilock());
        editor& e = start->edit();
        return std::string(e.text, size_t(e.length));
    }
};

} // namespace

TEST_F(TransferPty, LumiSendsPeerReceives) {
    ASSERT_EQ(mkdir("in", 0755), 0);
    std::string data = pattern(50000, 1);
    writefile(at("out.bin"), data, 1600000000);
    peerprocess peer({"receive", line.path[1], at("in")}, dir);
    ASSERT_TRUE(eventually([&] { return peer.holds(line.path[1]); }));
    // The message log tells what the status bar said, whatever came after.
    const std::string logfile = at("status.log");
    std::FILE* log = std::fopen(logfile.c_str(), "w");
    ASSERT_NE(log, nullptr);
    setvbuf(log, nullptr, _IONBF, 0);
    ctx().status.log.setstream(log);

    EXPECT_TRUE(sendfile(ctx().transfer, at("out.bin").c_str(), 300));
    ASSERT_TRUE(eventually([&] { return peer.finished(); }));
    EXPECT_EQ(peer.exitcode(), 0) << bytesof(peer.err);
    EXPECT_EQ(bytesof(at("in/out.bin")), data);
    EXPECT_EQ(mtimeof(at("in/out.bin")), 1600000000);
    EXPECT_EQ(bytesof(peer.out), "out.bin\t50000\n");
    EXPECT_EQ(lastleft(), "文件" + at("out.bin") + "发送完毕");

    // lumi's side of the line: the question-mark lines, 1 + 179 frames and
    // the closing lines; the peer's answer shows in the editor as received.
    std::string lines;
    for (int i = 0; i < 16; i++) lines += question;
    ASSERT_TRUE(eventually([&] { return line.seen(0).size() >= 320u + 300u * 180 + 320u; }));
    std::string sent = line.seen(0);
    ASSERT_EQ(sent.size(), 320u + 300u * 180 + 320u);
    EXPECT_EQ(sent.substr(0, 320), lines);
    EXPECT_EQ(sent.substr(sent.size() - 320), lines);
    const std::string answer = "对方收到文件out.bin\n" + ack;
    EXPECT_TRUE(eventually([&] { return line.seen(1) == answer; })) << line.seen(1);
    // The completion text is shown; the acknowledgement is said, not shown.
    const std::string completion = "对方收到文件out.bin\n";
    ASSERT_TRUE(eventually([&] { return bytesof(logfile).find(reinterpret_cast<const char*>(u8"对方已确认收到文件")) != std::string::npos; }));
    EXPECT_NE(edittext().find(completion), std::string::npos) << edittext();
    EXPECT_EQ(edittext().find("\xF7\xFC"), std::string::npos);
    ctx().status.log.setstream(nullptr);
    std::fclose(log);
}

TEST_F(TransferPty, PeerSendsLumiReceives) {
    // A name that is not ASCII: UTF-8 on both file systems, GBK on the line
    // and in every text lumi shows.
    const std::string name = "\xE4\xB8\xAD\xE6\x96\x87 data.txt";
    const std::string gbkname = "\xD6\xD0\xCE\xC4 data.txt";
    ASSERT_EQ(mkdir("src", 0755), 0);
    std::string data = pattern(28001, 2);
    writefile(at("src/" + name), data, 1234567890);
    peerprocess peer({"send", line.path[1], at("src/" + name)}, dir);
    ASSERT_TRUE(eventually([&] { return bytesof(at(name)) == data; }));
    EXPECT_EQ(mtimeof(at(name)), 1234567890);
    // The peer's send includes its fixed 10-second pause.
    ASSERT_TRUE(eventually([&] { return peer.finished(); }, 60000));
    EXPECT_EQ(peer.exitcode(), 0) << bytesof(peer.err);
    EXPECT_EQ(lastleft(), "文件" + gbkname + "接收成功");
    const std::string answer = "对方收到文件" + gbkname + "\n" + ack;
    EXPECT_TRUE(eventually([&] { return line.seen(0) == answer; })) << line.seen(0);
    EXPECT_EQ(keep->shownlocally(), "本地收到文件" + gbkname + "\n");
    EXPECT_NE(edittext().find("本地收到文件" + gbkname + "\n"), std::string::npos);
}

TEST_F(TransferPty, StopDuringTheSendEndsWithoutClosingLines) {
    ASSERT_EQ(mkdir("in", 0755), 0);
    std::string data = pattern(2000, 3);
    writefile(at("s.bin"), data, 1500000000);
    peerprocess peer({"receive", line.path[1], at("in")}, dir);
    ASSERT_TRUE(eventually([&] { return peer.holds(line.path[1]); }));
    // The user presses "停止发送" while the frames are going out.
    keep->setonreport([this](const char* t) {
        if (std::strncmp(t, "已发送", 6) == 0) {
            uiguard g(uilock());
            ctx().win.dispatch(buttonstopsend, 0, 0, 0, 0, 0);
        }
    });
    EXPECT_FALSE(sendfile(ctx().transfer, at("s.bin").c_str(), 300));
    EXPECT_EQ(lastleft(), "停止发送文件" + at("s.bin"));
    // Every frame still went, so the peer has the file; nothing followed them.
    ASSERT_TRUE(eventually([&] { return peer.finished(); }));
    EXPECT_EQ(peer.exitcode(), 0) << bytesof(peer.err);
    EXPECT_EQ(bytesof(at("in/s.bin")), data);
    ASSERT_TRUE(eventually([&] { return line.seen(0).size() >= 320u + 300u * 9; }));
    std::string sent = line.seen(0);
    EXPECT_EQ(sent.size(), 320u + 300u * 9);
    EXPECT_EQ(sent.substr(sent.size() - 2), "\xF7\xFC");
}
