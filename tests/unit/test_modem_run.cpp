// A transfer run on a line (transfer/modemrun.h), the queue that hands a
// connection's reads to it (serial/readqueue.h) and the meter of its status
// line: two runs joined in memory, scripted lines that stop, break, keep
// talking after a cancel or repeat their last EOT.
#include "serial/readqueue.h"
#include "transfer/modemrun.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string take(readqueue& q, int32_t cap, int32_t waitms = 0) {
    uint8_t buf[queuebytes];
    int32_t n = q.take(buf, cap, waitms);
    return n < 0 ? "<failed>" : std::string(reinterpret_cast<char*>(buf), size_t(n));
}

TEST(ReadQueue, EachReadStaysAPiece) {
    readqueue q;
    EXPECT_EQ(q.room(0), queuebytes);
    q.put("abc", 3);
    q.put("de", 2);
    EXPECT_EQ(take(q, 100), "abc");
    q.put("fghij", 5);
    // A piece longer than the taker's room comes in parts, still before the next.
    EXPECT_EQ(take(q, 1), "d");
    EXPECT_EQ(take(q, 100), "e");
    EXPECT_EQ(take(q, 2), "fg");
    EXPECT_EQ(take(q, 100), "hij");
    EXPECT_EQ(take(q, 100), "");
    // Over the ring's end and back.
    std::string big(queuebytes - 20, 'x');
    q.put(big.data(), int32_t(big.size()));
    EXPECT_EQ(q.room(0), 20);
    EXPECT_EQ(take(q, queuebytes), big);
    std::string wrap = "0123456789abcdefghij";
    q.put(wrap.data(), int32_t(wrap.size()));
    EXPECT_EQ(take(q, 100), wrap);
}

TEST(ReadQueue, FullByPiecesOrBytes) {
    readqueue q;
    for (int i = 0; i < queuepieces; i++) q.put("x", 1);
    EXPECT_EQ(q.room(0), 0);
    q.put("y", 1);   // no room: the caller asks first; nothing is taken in
    EXPECT_EQ(take(q, 10), "x");
    EXPECT_EQ(q.room(0), queuebytes - queuepieces + 1);
}

TEST(ReadQueue, AFailureComesAfterWhatCameBefore) {
    readqueue q;
    q.put("last", 4);
    q.fail();
    q.put("late", 4);   // after the failure: dropped
    EXPECT_EQ(take(q, 100), "last");
    EXPECT_EQ(take(q, 100, 1000), "<failed>");
    q.reset();
    EXPECT_EQ(take(q, 100), "");
    q.put("new", 3);
    EXPECT_EQ(take(q, 100), "new");
}

TEST(ReadQueue, ATakerWaitsForThePutter) {
    readqueue q;
    std::thread putter([&] {
        while (q.room(10) == 0) {
        }
        q.put("hello", 5);
    });
    EXPECT_EQ(take(q, 100, 60000), "hello");
    putter.join();
}

TEST(ModemMeter, BytesAcrossTheFilesOfABatch) {
    auto at = [](const char* name, int64_t done, int64_t total, int32_t files) {
        modemprogress p;
        std::strcpy(p.name, name);
        p.done = done;
        p.total = total;
        p.files = files;
        return p;
    };
    struct row {
        modemprogress p;
        int64_t ms, bytes, rate;
    } rows[] = {
        {at("a", 0, 3000, 0), 0, 0, 0},
        {at("a", 1024, 3000, 0), 250, 1024, 0},          // the first look at bytes: no rate yet
        {at("a", 2048, 3000, 0), 500, 2048, 8192},
        {at("b", 100, 500, 1), 750, 3100, 6200},         // a ended unseen at 3000; b began
        {at("b", 500, 500, 1), 1000, 3500, 4666},
        {at("b", 500, 500, 2), 1250, 3500, 3500},        // b ended as it was seen
        {at("", 0, -1, 2), 1500, 3500, 2800},            // the empty block 0 of the end
    };
    modemmeter m;
    for (const row& r : rows) {
        m.see(r.p, r.ms);
        EXPECT_EQ(m.bytes, r.bytes) << r.ms;
        EXPECT_EQ(m.rate, r.rate) << r.ms;
    }
    // XMODEM: one nameless file without a size.
    modemmeter x;
    x.see(at("", 512, -1, 0), 250);
    x.see(at("", 1024, -1, 1), 500);
    EXPECT_EQ(x.bytes, 1024);
}

// One end of a line in memory: reads come from in, writes go to out, each
// write one read for the other end.
struct memorywire : modemwire {
    readqueue& in;
    readqueue& out;
    memorywire(readqueue& in, readqueue& out) : in(in), out(out) {}
    int32_t read(uint8_t* p, int32_t cap, int32_t waitms) override { return in.take(p, cap, waitms); }
    bool write(const uint8_t* p, int32_t n) override {
        while (out.room(100) < n) {
        }
        out.put(reinterpret_cast<const char*>(p), n);
        return true;
    }
    void drain(int32_t) override {}
};

struct memorysource : modemsource {
    std::vector<std::string> datas;
    size_t at = 0;
    std::string name;
    bool next(modemfile& f) override {
        if (at >= datas.size()) return false;
        name = "file" + std::to_string(at);
        f.name = name.c_str();
        f.namelength = int32_t(name.size());
        f.size = int64_t(datas[at].size());
        at++;
        return true;
    }
    int32_t read(int64_t offset, uint8_t* p, int32_t n) override {
        std::memcpy(p, datas[at - 1].data() + offset, size_t(n));
        return n;
    }
};

struct memorysink : modemsink {
    std::vector<std::string> names, datas;
    std::vector<bool> whole;
    bool begin(const modemfile& f) override {
        names.emplace_back(f.name, size_t(f.namelength));
        datas.emplace_back();
        return true;
    }
    bool write(const uint8_t* p, int32_t n) override {
        datas.back().append(reinterpret_cast<const char*>(p), size_t(n));
        return true;
    }
    bool end(bool w) override {
        whole.push_back(w);
        return true;
    }
};

struct countingwatch : modemwatch {
    std::atomic<int> reports{0}, ends{0};
    modemend end = modemend::running;
    void progress(const modemprogress&, int64_t) override { reports++; }
    void ended(modemend e, const modemprogress&) override {
        end = e;
        ends++;
    }
};

TEST(ModemRun, ABatchBetweenTwoRuns) {
    readqueue tosender, toreceiver;
    memorywire senderwire(tosender, toreceiver), receiverwire(toreceiver, tosender);
    memorysource source;
    source.datas = {std::string(1, 'a'), std::string(5000, 'b'), std::string(1025, '\x1A'), ""};
    memorysink sink;
    modemsender s(modemprotocol::ymodem, source);
    modemreceiver r(modemprotocol::ymodem, sink);
    std::atomic<bool> never{false};
    countingwatch sw, rw;
    modemoutcome so, ro;
    std::thread receiver([&] { ro = runmodem(r, receiverwire, never, rw, 0); });
    so = runmodem(s, senderwire, never, sw);
    receiver.join();
    EXPECT_EQ(so.end, modemend::done);
    EXPECT_EQ(ro.end, modemend::done);
    EXPECT_FALSE(so.linelost || ro.linelost);
    EXPECT_EQ(sink.names, (std::vector<std::string>{"file0", "file1", "file2", "file3"}));
    EXPECT_EQ(sink.datas, source.datas);
    EXPECT_EQ(so.progress.files, 4);
    EXPECT_EQ(sw.ends.load(), 1);
    EXPECT_EQ(sw.end, modemend::done);
    EXPECT_GE(sw.reports.load(), 1);   // at least the last one
}

// A scripted line: each read answers the next piece (nothing once they are
// used up), and every write is kept.
struct scriptwire : modemwire {
    std::mutex m;
    std::deque<std::string> pieces;
    std::string written;
    bool breaks = false;   // -1 once the pieces are used up
    int32_t read(uint8_t* p, int32_t cap, int32_t waitms) override {
        std::unique_lock<std::mutex> lk(m);
        if (pieces.empty()) {
            if (breaks) return -1;
            lk.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(waitms < 10 ? waitms : 10));
            return 0;
        }
        std::string s = pieces.front();
        pieces.pop_front();
        int32_t n = int32_t(s.size()) < cap ? int32_t(s.size()) : cap;
        std::memcpy(p, s.data(), size_t(n));
        return n;
    }
    bool write(const uint8_t* p, int32_t n) override {
        std::lock_guard<std::mutex> g(m);
        written.append(reinterpret_cast<const char*>(p), size_t(n));
        return true;
    }
    void drain(int32_t) override {}
    void add(const std::string& s) {
        std::lock_guard<std::mutex> g(m);
        pieces.push_back(s);
    }
    size_t left() {
        std::lock_guard<std::mutex> g(m);
        return pieces.size();
    }
    std::string out() {
        std::lock_guard<std::mutex> g(m);
        return written;
    }
};

// A data block of XMODEM with CRCs.
std::string block(uint8_t number, char fill) {
    uint8_t b[modemblockbytes];
    std::memset(b + 3, fill, 128);
    int32_t n = makeblock(b, number, 128, true);
    return std::string(reinterpret_cast<char*>(b), size_t(n));
}

TEST(ModemRun, AStopCancelsThePeer) {
    scriptwire w;
    memorysource source;
    source.datas = {"data"};
    modemsender s(modemprotocol::xmodem, source);
    std::atomic<bool> stop{true};
    countingwatch watch;
    modemoutcome o = runmodem(s, w, stop, watch);
    EXPECT_EQ(o.end, modemend::cancelled);
    EXPECT_FALSE(o.linelost);
    EXPECT_EQ(w.out(), std::string(modemcancels, '\x18'));
    EXPECT_EQ(watch.end, modemend::cancelled);
}

TEST(ModemRun, ALineThatBreaksEndsTheOpenFile) {
    scriptwire w;
    w.add(block(1, 'x'));
    w.breaks = true;
    memorysink sink;
    modemreceiver r(modemprotocol::xmodem, sink);
    std::atomic<bool> never{false};
    countingwatch watch;
    modemoutcome o = runmodem(r, w, never, watch);
    EXPECT_TRUE(o.linelost);
    EXPECT_EQ(o.end, modemend::cancelled);
    EXPECT_EQ(sink.datas, std::vector<std::string>{std::string(128, 'x')});
    EXPECT_EQ(sink.whole, std::vector<bool>{false});
    EXPECT_EQ(watch.ends.load(), 1);
}

// After a cancel the peer's blocks still on their way are read and dropped,
// not left for whoever reads the line next.
TEST(ModemRun, WhatFollowsACancelIsSwallowed) {
    scriptwire w;
    for (int i = 0; i < 20; i++) w.add(block(uint8_t(i + 1), 'y'));
    memorysink sink;
    modemreceiver r(modemprotocol::xmodem, sink);
    std::atomic<bool> stop{true};
    countingwatch watch;
    modemoutcome o = runmodem(r, w, stop, watch);
    EXPECT_EQ(o.end, modemend::cancelled);
    EXPECT_EQ(w.left(), 0u);
}

// A receiver that is done still answers a repeated EOT (its ACK was lost).
TEST(ModemRun, ADoneReceiverAnswersTheLineAMoment) {
    scriptwire w;
    w.add(block(1, 'z'));
    w.add("\x04");
    w.add("\x04");
    memorysink sink;
    modemreceiver r(modemprotocol::xmodem, sink);
    std::atomic<bool> never{false};
    countingwatch watch;
    std::thread again([&] {
        // Once the end was acknowledged, the sender sends its EOT again.
        while (watch.ends.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        w.add("\x04");
    });
    modemoutcome o = runmodem(r, w, never, watch, modemlingerms);
    again.join();
    EXPECT_EQ(o.end, modemend::done);
    std::string out = w.out();
    EXPECT_EQ(out.substr(out.size() - 3), "\x06\x06\x06");   // the block, the EOT, the EOT again
    EXPECT_EQ(sink.datas, std::vector<std::string>{std::string(128, 'z')});
}

} // namespace
