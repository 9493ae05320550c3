// All four threads at once over one real terminal device: the serial thread
// takes in text at full speed with the frames of a file interleaved (and a
// few broken frames), the window thread types lines and sends them, and a
// file sender pushes another file out through the same port. Run under
// ThreadSanitizer this is the check that the one ui lock and the port's write
// lock keep them apart; in any build it checks that nothing is lost or torn.
#include "app/window.h"
#include "base/serialport.h"
#include "base/uilock.h"
#include "editor/editor.h"
#include "headless.h"
#include "testpty.h"
#include "serial/connection.h"
#include "transfer/split.h"
#include "transfer/frame.h"
#include "transfer/sender.h"
#include "transfer/transfer.h"
#include "testfiles.h"
#include "views/events.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The frames of one file as a peer sends them: header, then data in order.
std::vector<std::string> framesof(const std::string& name, const std::string& data, int64_t id) {
    std::vector<std::string> out;
    uint8_t f[framesize] = {}, rec[statrecordsize] = {};
    putle(rec + stat_mtime_at, 1700000000, 8);
    putle(rec + stat_ctime_at, 1700000000, 8);
    makeheader(f, id, int64_t(data.size()), name.c_str(), rec);
    out.emplace_back(reinterpret_cast<char*>(f), framesize);
    for (size_t k = 0; k * packetbytes < data.size(); k++) {
        size_t n = std::min<size_t>(packetbytes, data.size() - k * packetbytes);
        std::memset(f + framedata_at, 0, packetbytes);
        std::memcpy(f + framedata_at, data.data() + k * packetbytes, n);
        setindex(f, int64_t(k));
        out.emplace_back(reinterpret_cast<char*>(f), framesize);
    }
    return out;
}

// Received text of a known form: numbered lines, so that a lost, doubled or
// reordered piece shows.
std::string textline(int i) {
    char b[80];
    std::snprintf(b, sizeof b, "rx %06d the quick brown fox jumps over the lazy dog\r\n", i);
    return b;
}

class Concurrency : public ::testing::Test {
protected:
    char dir[64] = "/tmp/lumi-concurrency-XXXXXX";
    char home[4096] = {};
    testpty pty;
    int master = -1;
    std::string slavepath;
    std::mutex m;
    std::string fromlumi;   // every byte lumi wrote to the line
    std::atomic<bool> stop{false};
    std::thread reader;
    std::unique_ptr<teststart> start;

    void SetUp() override {
        ASSERT_TRUE(getcwd(home, sizeof home));
        ASSERT_NE(mkdtemp(dir), nullptr);
        ASSERT_EQ(chdir(dir), 0);
        ASSERT_TRUE(pty.ok());
        master = pty.master;
        slavepath = pty.path;
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        // Whatever lumi writes is taken off the line at once.
        reader = std::thread([this] {
            char buf[4096];
            while (!stop) {
                pollfd p = {master, POLLIN, 0};
                if (poll(&p, 1, 50) <= 0) continue;
                ssize_t n = read(master, buf, sizeof buf);
                if (n > 0) {
                    std::lock_guard<std::mutex> g(m);
                    fromlumi.append(buf, size_t(n));
                }
            }
        });
        start = startheadless();
        FILE* f = std::fopen("lumi.txt", "wb");
        ASSERT_TRUE(f);
        std::fprintf(f, "%s 115200\n", slavepath.c_str());
        std::fclose(f);
        uiguard g(uilock());
        ASSERT_TRUE(start->ctx.line.connect());
    }
    void TearDown() override {
        if (start) {
            {
                uiguard g(uilock());
                start->win().dispatch(buttondisconnect, 0, 0, 0, 0, 0);
            }
            start.reset();
        }
        stop = true;
        if (reader.joinable()) reader.join();
        ASSERT_EQ(chdir(home), 0);
        std::string cmd = std::string("rm -rf '") + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // Writes all of s to lumi, waiting while the line is full.
    void tolumi(const std::string& s) {
        if (!writeall(master, s)) ADD_FAILURE() << "write to lumi: " << serialerror();
    }
    std::string seen() {
        std::lock_guard<std::mutex> g(m);
        return fromlumi;
    }
    std::string edittext() {
        uiguard g(uilock());
        editor& e = start->edit();
        return std::string(e.text, size_t(e.length));
    }
};

} // namespace

TEST_F(Concurrency, ReceivingTypingAndSendingAtOnce) {
    const std::string infile = pattern(40000, 1);    // peer -> lumi
    const std::string outfile = pattern(30000, 2);   // lumi -> peer
    {
        FILE* f = std::fopen("out.bin", "wb");
        ASSERT_TRUE(f);
        std::fwrite(outfile.data(), 1, outfile.size(), f);
        std::fclose(f);
    }
    std::vector<std::string> frames = framesof("in.bin", infile, 0x1234567890LL);
    const int textlines = 3000;
    std::atomic<bool> peerdone{false};

    // The peer: numbered text lines at full speed, a frame after every few,
    // and now and then a run that looks like a frame but is not one.
    std::thread peer([&] {
        size_t next = 0;
        for (int i = 0; i < textlines; i++) {
            std::string s = textline(i);
            if (i % 20 == 10 && next < frames.size()) s += frames[next++];
            if (i % 500 == 250) s += "\xF7\xFE" + std::string(298, 'z');   // no end marker
            tolumi(s);
        }
        while (next < frames.size()) tolumi(frames[next++]);
        peerdone = true;
    });
    // The sender: a file out through the same port, short pause.
    std::atomic<bool> sent{false}, sendok{false};
    std::thread sender([&] {
        sendok = sendfile(start->ctx.transfer, (std::string(dir) + "/out.bin").c_str(), 50);
        sent = true;
    });
    // The window thread: lines typed character by character, each sent on
    // Enter, while the others run.
    // Typing goes on until both the peer and the sender are done, so that it
    // overlaps the whole of both.
    std::vector<std::string> typed;
    for (int i = 0; i < 60 || !sent || !peerdone; i++) {
        char line[40];
        std::snprintf(line, sizeof line, "typed line %05d", i);
        typed.push_back(std::string(line) + "\r\n");
        for (const char* p = line; *p; p++) start->win().onchar(uint8_t(*p), 1, 0);
        start->win().onkeydown(13, 1, 0x1C, 0);
        usleep(2000);
    }
    peer.join();
    sender.join();
    EXPECT_TRUE(sendok);

    // The received file, whole; the answer to it went out.
    ASSERT_TRUE(eventually([&] { return bytesof("in.bin") == infile; })) << bytesof("in.bin").size();

    // Every received line is in the editor once, in order, unbroken.
    std::string all;
    for (int i = 0; i < textlines; i++) all += textline(i);
    ASSERT_TRUE(eventually([&] { return edittext().find(textline(textlines - 1)) != std::string::npos; }));
    std::string text = edittext();
    // Received bytes go in front of what is being typed, never into it:
    // every typed line stands whole in the editor, in order.
    size_t at = 0;
    for (size_t i = 0; i < typed.size(); i++) {
        size_t q = text.find(typed[i], at);
        ASSERT_NE(q, std::string::npos) << "typed line " << i << " broken up in the editor";
        at = q + typed[i].size();
    }
    // A typed line sent while a received line was half in stands between its
    // two pieces, as it should: the received stream is the text without the
    // typed lines.
    std::string received;
    at = 0;
    for (const std::string& t : typed) {
        size_t q = text.find(t, at);
        received.append(text, at, q - at);
        at = q + t.size();
    }
    received.append(text, at, std::string::npos);
    at = 0;
    for (int i = 0; i < textlines; i++) {
        size_t p = received.find(textline(i), at);
        ASSERT_NE(p, std::string::npos) << "line " << i << " lost or torn";
        at = p + textline(i).size();
    }

    // What lumi wrote: question-mark lines, the frames of out.bin and the
    // typed lines, each write whole. Split it as a receiver would.
    const std::string ack(reinterpret_cast<const char*>(transferack), 12);
    ASSERT_TRUE(eventually([&] { return seen().find(ack) != std::string::npos; }));
    ASSERT_TRUE(eventually([&] {
        std::string s = seen();
        return s.size() >= 640u + 300u * (1 + (outfile.size() + 279) / 280);
    }));
    // Typed lines go out through the serial side's writer, after Enter has
    // returned: the last one may still be on its way.
    ASSERT_TRUE(eventually([&] { return seen().find(typed.back()) != std::string::npos; }));
    std::string line = seen();
    std::string textout;
    std::map<int64_t, std::string> packets;
    int64_t size = -1;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(line.data());
    int32_t len = int32_t(line.size());
    while (len > 0) {
        rxpiece piece = splitreceived(p, len);
        if (piece.kind == piecekind::wait) break;
        if (piece.kind == piecekind::frame) {
            int64_t index = frameindex(p);
            if (index == -1) size = get64(p + framesize_at);
            else packets[index] = std::string(reinterpret_cast<const char*>(p + framedata_at), packetbytes);
        } else {
            textout.append(reinterpret_cast<const char*>(p), size_t(piece.length));
        }
        p += piece.length;
        len -= piece.length;
    }
    ASSERT_EQ(size, int64_t(outfile.size()));
    std::string rebuilt;
    for (auto& [k, v] : packets) rebuilt += v;
    rebuilt.resize(std::min(rebuilt.size(), outfile.size()));
    EXPECT_EQ(rebuilt, outfile);
    // Each typed line reached the line whole and in order, between frames.
    at = 0;
    for (size_t i = 0; i < typed.size(); i++) {
        size_t q = textout.find(typed[i], at);
        ASSERT_NE(q, std::string::npos) << "typed line " << i << " lost or torn";
        at = q + typed[i].size();
    }
    EXPECT_NE(textout.find("对方收到文件in.bin\n"), std::string::npos);
}
