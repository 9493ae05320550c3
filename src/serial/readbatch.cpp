// The connection's thread: it sleeps while the port is closed, watches a
// lost port's path, and otherwise takes what the reader has read in batches
// and runs the receive processing over each.
#include "base/uilock.h"
#include "serial/connection.h"
#include "serial/receive.h"
#include "serial/rxtap.h"
#include "transfer/split.h"
#include <cstdio>
#include <cstring>

void rxstored(connection* s, int32_t n) {
    s->rxfill += n;
    if (s->rxfill <= rxcompactat) return;
    int32_t u = s->rxfill - s->rxused;
    if (u < rxkeepwhole) {
        std::memmove(s->rxbuf, s->rxbuf + s->rxused, size_t(u));
        s->rxfill = u;
    } else {
        // Processing fell far behind: only the newest bytes survive.
        std::memmove(s->rxbuf, s->rxbuf + s->rxfill - rxkeeplast, size_t(rxkeeplast));
        s->rxfill = rxkeeplast;
    }
    s->rxused = 0;
}

namespace {
// The receive buffer of a connection, shown through its link: the pieces
// are cut and handed on under the ui lock, because a connect resets the
// buffer under it.
class windowowner : public receiveowner {
public:
    explicit windowowner(connection* s) : s(s) {}
    void lock() override { uilock().lock(); }
    void unlock() override { uilock().unlock(); }
    bool pending(const uint8_t** p, int32_t* n) override {
        if (!s->link || !s->link->ready()) return false;
        *p = reinterpret_cast<const uint8_t*>(s->rxbuf) + s->rxused;
        *n = s->rxfill - s->rxused;
        return true;
    }
    void consume(int32_t n) override { s->rxused += n; }
    void text(const char* p, int32_t n) override {
        s->link->text(p, n);
        char text[portnamecapacity + 48];
        std::snprintf(text, sizeof text, "从%s接收到:%d字节", s->portlabel, n);
        // Pieces come at a high rate; only the last report before a
        // presentation can be seen.
        s->status->later(text, 0);
    }
    // The peer confirms a file this side sent; it is no text to keep.
    void ack(const char*, int32_t) override { s->status->show("对方已确认收到文件", 1); }
    transferrecord& transfer() override { return *s->transfer; }

private:
    connection* s;
};

void receivepending(connection* s, bool held) {
    if (!s->transfer) return;
    windowowner owner(s);
    receiveall(owner, held);
}

// Bytes held for the rest of a frame that has not come for heldstartms are
// handed on as text (after a read that brought nothing).
void releaseheld(connection* s) {
    if (std::chrono::steady_clock::now() - s->lastbytes < std::chrono::milliseconds(heldstartms)) return;
    receivepending(s, true);
}

constexpr int32_t readunit = 64;         // a batch gathers at least this much while bytes keep coming
constexpr int32_t takemax = 65536;       // one take from the reader brings at most this
constexpr int32_t readbatch = 65536;     // bytes taken before the processing runs once
constexpr int firstwaitms = 325;         // a silent line: one take waits this long
constexpr int gapwaitms = 5;             // gap that ends a batch while fewer than readunit came
// A batch of at least floodbatch bytes means the line is flooding: the next
// take then waits for floodtake bytes (or the line to run dry, or
// floodwaitms), so that the reader fills its ring undisturbed and one take
// brings a large batch. Taking each of the reader's 4 KB pieces the moment
// it lands costs a wake-up and a handover of the ring's lock per piece, and
// on a small machine that ping-pong, not the handling of the bytes, set the
// pace of a flood (a reader alone drained a pty at 1.6x the rate it reached
// while handing each piece on). A slow line runs dry between its reads, so
// its bytes are taken as soon as they are read, as before. The wait stays
// under the frame pace's quiet time (base/framepace.h), or a flood would
// look quiet between its batches and be shown once per batch instead of at
// a frame rate.
constexpr int32_t floodbatch = 4096;
constexpr int32_t floodtake = 65536;
constexpr int floodwaitms = 1;

// Takes what the reader has read into the buffer at rxfill, then compacts as
// the buffer's thresholds say. Answers what the reader's take answered.
// readlock held.
long readinto(connection* s, int waitms, int32_t atleast = 1) {
    // Everything taken so far has been handed on: the next bytes go to the
    // front again, so that a stream keeps to the first pages of the buffer
    // (backed at the connect) instead of walking through all of it.
    if (s->rxused == s->rxfill) s->rxfill = s->rxused = 0;
    int32_t room = rxcapacity - s->rxfill;
    int32_t want = room < takemax ? room : takemax;
    long n = s->reader.take(s->rxbuf + s->rxfill, size_t(want), waitms, atleast);
    if (n <= 0) return n;
    // The capture log sees every byte before a compaction may drop any.
    if (receivetap* t = s->tap.load(std::memory_order_acquire)) t->read(s->rxbuf + s->rxfill, int32_t(n));
    rxstored(s, int32_t(n));
    return n;
}
} // namespace

void processreceived(connection* s, uint32_t) { receivepending(s, false); }

void connection::run() {
    for (;;) {
        bool watch = false;
        {
            std::unique_lock<std::mutex> lk(idlelock);
            idlewake.wait(lk, [this] { return quitting.load() || active.load() || watching.load(); });
            if (quitting.load()) return;
            if (!active.load()) {
                // Watching a lost port: a look every watchms, cut short by a
                // connect or "断开".
                watch = !idlewake.wait_for(lk, std::chrono::milliseconds(watchms), [this] {
                    return quitting.load() || active.load() || !watching.load();
                });
            }
        }
        if (watch) watchstep();
        else onidle(0);
    }
}

bool connection::divertstep() {
    // A transfer that falls behind leaves the rest in the reader's ring.
    int32_t room = handoff.room(gapwaitms);
    if (room == 0) return true;
    long n = 0;
    bool gone = false, failed = false;
    uint32_t gen;
    {
        std::lock_guard<std::mutex> rl(readlock);
        if (!active.load() || fd < 0 || !diverted.load()) return true;
        gen = generation.load();
        // One take is one piece: the transfer learns which bytes came
        // together, as a read of the port would tell it.
        n = reader.take(piece, size_t(room < readpiece ? room : readpiece), firstwaitms);
        if (n > 0) {
            // The capture log sees the transfer's bytes like any others.
            if (receivetap* t = tap.load(std::memory_order_acquire)) t->read(piece, int32_t(n));
            handoff.put(piece, int32_t(n));
        } else if (n < 0) {
            if (reader.failgone) gone = true;
            else failed = true;
        }
    }
    if (n > 0) lastbytes = std::chrono::steady_clock::now();
    if (receivetap* t = tap.load(std::memory_order_acquire)) t->idle();
    if (gone) portlost(gen);
    else if (failed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
}

bool connection::onidle(int32_t) {
    if (!active.load()) return true;
    // The one look per read at whether a transfer has the line.
    if (diverted.load(std::memory_order_relaxed)) return divertstep();
    int32_t got = 0;
    bool gone = false, failed = false;
    uint32_t gen;
    void (*processing)(connection*, uint32_t);
    {
        std::lock_guard<std::mutex> rl(readlock);
        if (!active.load() || fd < 0) return true;
        gen = generation.load();
        processing = onreceive;
        // The first bytes may be long in coming; then the batch goes on while
        // bytes follow within a few milliseconds, up to the read unit; and
        // whatever more the reader already has is taken at once, up to a batch.
        long n = flooding ? readinto(this, floodwaitms, floodtake) : 0;
        if (n == 0) n = readinto(this, firstwaitms);
        if (n > 0) {
            got += int32_t(n);
            while (got < readunit && (n = readinto(this, gapwaitms)) > 0) got += int32_t(n);
            while (n > 0 && got < readbatch && (n = readinto(this, 0)) > 0) got += int32_t(n);
        }
        if (n < 0) {
            if (reader.failgone) gone = true;
            else failed = true;
        }
    }
    flooding = got >= floodbatch;
    if (got > 0) lastbytes = std::chrono::steady_clock::now();
    if (got > 0 && processing) processing(this, uint32_t(got));
    else if (got == 0 && !gone && !failed && processing == processreceived) releaseheld(this);
    if (receivetap* t = tap.load(std::memory_order_acquire)) t->idle();
    if (gone) portlost(gen);
    else if (failed) std::this_thread::sleep_for(std::chrono::milliseconds(10));   // a failing line is not read in a tight loop
    return true;
}
