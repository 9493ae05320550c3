// XMODEM and YMODEM in memory: the CRC, the sum, blocks and block 0 from
// tables; a sender against a receiver over a simulated line whose clock only
// moves when both sides wait, for every protocol and the edge sizes, with the
// streams cut into reads every way that is cheap; bytes dropped, flipped,
// held back past a timeout and the line cut, each either repaired by
// retransmission or ending with the outcome it calls for; and scripted peers
// for the waits, the counts and the cancels.
#include "transfer/xymodem.h"
#include <gtest/gtest.h>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// Both helpers work with explicit lengths, so NUL bytes inside a block or a name survive the trip
// through std::string. The pointer from u8 looks into its argument and is good only while that
// string lives unchanged.
std::string bytes(const uint8_t* p, int32_t n) { return std::string(reinterpret_cast<const char*>(p), size_t(n)); }
const uint8_t* u8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// n bytes of every value in a fixed pseudo-random order.
std::string pattern(size_t n, unsigned seed) {
    std::string s(n, 0);
    // Unsigned arithmetic wraps by definition, so the same seed gives the same bytes on every
    // platform. The added 1 keeps the state from starting at zero when the seed is 0.
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after very few
        // steps; the lowest one merely alternates.
        s[i] = char(x >> 24);
    }
    return s;
}

// ------------------------------------------------------------ files in memory

struct memfile {
    // Stays empty for XMODEM, which carries no name on the line.
    std::string name;
    std::string data;
    // -1 stands for no time at all; 0 is a real time, which batch() uses for its big file.
    int64_t mtime = -1;
    bool sized = true;   // the source says its size
};

// Hands out its files in order. next() moves current to the file just announced and read() serves
// that one, so reading before a successful next() is an error. Names are passed as pointers into
// files, so the vector must not change while a transfer runs.
struct memsource : modemsource {
    std::vector<memfile> files;
    int next_ = 0;
    int current = -1;
    int64_t failat = -1;   // read() fails at this offset of the first file
    // Counts calls of next(), the one that reports the end included: a batch of one file asks
    // twice.
    int asked = 0;

    bool next(modemfile& f) override {
        asked++;
        if (next_ >= int(files.size())) return false;
        current = next_++;
        const memfile& m = files[current];
        f.name = m.name.c_str();
        f.namelength = int32_t(m.name.size());
        // -1 tells the sender that the size is unknown; the data itself can still be read to its
        // end.
        f.size = m.sized ? int64_t(m.data.size()) : -1;
        f.mtime = m.mtime;
        return true;
    }
    int32_t read(int64_t offset, uint8_t* p, int32_t n) override {
        EXPECT_GE(current, 0);
        const std::string& d = files[current].data;
        // An offset equal to the size is allowed and yields 0 bytes, which is how the end of the
        // data shows.
        EXPECT_GE(offset, 0);
        EXPECT_LE(offset, int64_t(d.size()));
        // What counts is where a read starts: with failat 2048, the read at 1024 still succeeds
        // and the one at 2048 returns -1. Later files are unaffected.
        if (current == 0 && failat >= 0 && offset >= failat) return -1;
        int64_t left = int64_t(d.size()) - offset;
        // Near the end fewer bytes come back than were asked for. With 129 bytes, a read of 128 at
        // offset 128 returns 1; the padding is the sender's work.
        int32_t k = left < n ? int32_t(left) : n;
        std::memcpy(p, d.data() + offset, size_t(k));
        return k;
    }
};

struct gotfile {
    std::string name;
    int64_t size = -1, mtime = -1;
    std::string data;
    bool ended = false, whole = false;
};

// Records what the receiver delivers and checks the order of its calls: begin, then writes, then
// one end. The inside flag is set from an accepted begin to its end, so a second begin, or a write
// or end outside a file, fails the test.
struct memsink : modemsink {
    std::vector<gotfile> files;
    bool inside = false;
    bool refuse = false;
    // -1 turns the failure off.
    int64_t failafter = -1;   // write() fails once this many bytes are in

    bool begin(const modemfile& f) override {
        EXPECT_FALSE(inside);
        EXPECT_GE(f.namelength, 0);
        EXPECT_LE(f.namelength, modemrawnamemax);
        // The name must be NUL-terminated and hold no NUL before its stated length, so that length
        // and strlen agree for whoever uses either.
        EXPECT_EQ(f.name[f.namelength], 0);
        EXPECT_EQ(std::strlen(f.name), size_t(f.namelength));
        // The file is recorded before a refusal is returned, so a test can still see which name
        // was offered.
        files.push_back({std::string(f.name, size_t(f.namelength)), f.size, f.mtime, "", false, false});
        if (refuse) return false;
        // Set only after acceptance: a refused file was never opened, and an end() for it would
        // fail the check there.
        inside = true;
        return true;
    }
    bool write(const uint8_t* p, int32_t n) override {
        EXPECT_TRUE(inside);
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 1024);
        // A write that would pass the limit fails whole and adds nothing. With a limit of 1000 and
        // 128-byte blocks, seven blocks (896) go in and the eighth, which would make 1024, is
        // refused.
        if (failafter >= 0 && int64_t(files.back().data.size()) + n > failafter) return false;
        files.back().data.append(reinterpret_cast<const char*>(p), size_t(n));
        return true;
    }
    bool end(bool whole) override {
        EXPECT_TRUE(inside);
        inside = false;
        // ended and whole are kept apart, so a file that was closed as incomplete can be told from
        // one that was never closed.
        files.back().ended = true;
        files.back().whole = whole;
        return true;
    }
};

// ------------------------------------------------------------ the line

enum class faultkind { none, drop, flip, delay, cut };

struct fault {
    faultkind kind = faultkind::none;
    int dir = 0;          // 0: sender to receiver, 1: receiver to sender
    // Counted over the bytes put on the line, lost ones included. A retransmission has new
    // offsets, so a fault strikes once and the repeated bytes pass unharmed.
    int64_t at = 0;       // the byte's offset in that direction
    int64_t ms = 0;       // delay: how long it and everything behind it are held
};

// How the bytes that have arrived are handed over: at most `most` per read,
// never across a cut, or in random pieces.
struct reads {
    // The default is larger than any input here, so whatever has arrived goes over in one read.
    int32_t most = 1 << 30;
    // Indexed by direction like fault::dir; -1 means no cut. A cut here merely splits a read,
    // unlike faultkind::cut, which kills the line.
    int64_t cut[2] = {-1, -1};
    // 0 turns random pieces off; other values are mixed into the generator, so a run can be
    // repeated exactly.
    uint32_t seed = 0;
};

struct outcome {
    // Both start as running, so a side that has not finished when the loop gives up is reported as
    // such and not as done.
    modemend sender = modemend::running, receiver = modemend::running;
    int64_t ms = 0;               // simulated time at the end
    int64_t crossed[2] = {0, 0};  // bytes put on the line each way
    modemprogress sent, got;
};

struct pipe {
    // Arrival times never decrease from front to back, which lets run() find the next arrival by
    // looking at the front alone.
    std::deque<std::pair<uint8_t, int64_t>> q;   // byte, when it arrives
    // Includes dropped bytes, so it can be larger than the number that ever enters the queue.
    int64_t count = 0;
    int64_t last = 0;                            // arrival of the newest byte
};

// Connects a sender and a receiver through two queues under a simulated clock. put() moves an
// engine's output onto its pipe and applies the faults, deliver() hands arrived bytes to the other
// engine, and run() alternates the two and advances the time. It keeps references to both engines,
// which must outlive it.
struct line {
    line(modemsender& s, modemreceiver& r) : s(s), r(r) {}
    modemsender& s;
    modemreceiver& r;
    std::vector<fault> faults;
    reads how;
    int64_t senderstart = 0;   // the sender starts this much later than the receiver
    int64_t cancelat = -1;     // the sender (dir 0) or receiver (dir 1) cancels once this many bytes went its way
    int canceldir = 0;
    pipe p[2];
    // One flag for both directions: a cut in either one silences the whole line from that byte on.
    bool dead = false;
    // A plain function pointer, so a lambda given here cannot capture; the progress test keeps its
    // list in a static for that reason.
    void (*step)(line&) = nullptr;   // called after each read handed over
    uint32_t rnd = 1;

    // Empties the engine's output onto one pipe. The count moves for every byte, before the faults
    // decide what becomes of it.
    void put(modemline& e, int dir, int64_t now) {
        int32_t n = e.outlength();
        const uint8_t* b = e.outbytes();
        for (int32_t i = 0; i < n; i++) {
            int64_t off = p[dir].count++;
            uint8_t c = b[i];
            // No byte may overtake an earlier one. If a byte was held until 11000 and the next is
            // put at 10000, that one arrives at 11000 too.
            int64_t when = now > p[dir].last ? now : p[dir].last;
            bool drop = dead;
            for (const fault& f : faults) {
                if (f.dir != dir || f.at != off) continue;
                if (f.kind == faultkind::drop) drop = true;
                // Inverting every bit guarantees a different value whatever the byte was.
                if (f.kind == faultkind::flip) c ^= 0xFF;
                if (f.kind == faultkind::delay) when = now + f.ms;
                // dead outlives this call, so later bytes both ways are lost. Bytes queued before
                // the cut still arrive.
                if (f.kind == faultkind::cut) dead = drop = true;
            }
            if (drop) continue;
            // Updated for surviving bytes only, so a delay on a byte that is also dropped holds
            // nothing up.
            p[dir].last = when;
            p[dir].q.push_back({c, when});
        }
        // Reported after the loop, because b points at the engine's pending output until then. The
        // engine is told that everything left, including bytes the line loses, as a real port
        // would do.
        e.sent(n);
    }

    int32_t readsize(int dir, int32_t avail) {
        int32_t k = avail < how.most ? avail : how.most;
        if (how.seed) {
            rnd = rnd * 1103515245u + 12345u + how.seed;
            // Gives 1 to 1100, never 0, so a read always makes progress. The upper end exceeds the
            // 1029 bytes of the longest block, so one piece may hold a block and the start of the
            // next.
            int32_t r = int32_t((rnd >> 16) % 1100) + 1;
            if (r < k) k = r;
        }
        (void)dir;
        return k;
    }

    // Hands over one read from pipe dir; false when nothing has arrived.
    bool deliver(int dir, int64_t now, int64_t& taken) {
        // The count taken covers the bytes the engine accepted, which is what the cut offsets
        // refer to. It belongs to run(), so it survives from one read to the next.
        pipe& q = p[dir];
        int32_t avail = 0;
        while (avail < int32_t(q.q.size()) && q.q[size_t(avail)].second <= now) avail++;
        if (avail == 0) return false;
        int32_t k = readsize(dir, avail);
        // A cut falls on the offset counted over the bytes that arrive.
        if (how.cut[dir] > taken && how.cut[dir] < taken + k) k = int32_t(how.cut[dir] - taken);
        uint8_t buf[4096];
        std::vector<uint8_t> big;
        uint8_t* b = buf;
        // Reads are usually small and use the stack; a large backlog gets a heap buffer, so one
        // read really holds everything that arrived.
        if (k > int32_t(sizeof buf)) {
            big.resize(size_t(k));
            b = big.data();
        }
        for (int32_t i = 0; i < k; i++) b[i] = q.q[size_t(i)].first;
        int32_t used = dir == 0 ? r.receive(b, k, now) : s.receive(b, k, now);
        EXPECT_GE(used, 0);
        EXPECT_LE(used, k);
        // Bytes the engine did not take stay at the front and are offered again, as an engine may
        // stop early when its output is full.
        for (int32_t i = 0; i < used; i++) q.q.pop_front();
        taken += used;
        // Accepting nothing counts as no movement. Otherwise run() would keep offering the same
        // bytes without the clock ever moving.
        return used > 0;
    }

    // Runs the transfer until both sides finish, no event is left, or the simulated limit (four
    // hours by default) is passed. Time stands still as long as bytes move, so timeouts of minutes
    // cost no real time.
    outcome run(int64_t limitms = 4 * 3600 * 1000) {
        int64_t now = 0;
        int64_t taken[2] = {0, 0};
        r.start(now);
        bool started = senderstart == 0;
        if (started) s.start(now);
        // The cap ends the loop even if two engines keep exchanging bytes at the same instant,
        // which the time limit would not stop.
        for (long steps = 0; steps < 50000000; steps++) {
            // Output is collected first in every round, so replies from the last read, a tick, a
            // start or a cancel are on the line before anything is judged finished.
            put(s, 0, now);
            put(r, 1, now);
            if (cancelat >= 0 && p[canceldir].count >= cancelat) {
                if (canceldir == 0) s.cancel(now);
                else r.cancel(now);
                // Cleared so that the cancel happens once. The continue then puts the cancel's own
                // bytes on the line before the finished check below.
                cancelat = -1;
                continue;
            }
            // Both must be finished: a receiver that is done stays in the loop to answer a
            // repeated end while its sender still waits.
            if (s.finished() && r.finished()) break;
            bool moved = false;
            // Until the sender starts, the receiver's asks pile up in the pipe and are met later
            // as old input.
            if (started && deliver(1, now, taken[1])) moved = true;
            if (deliver(0, now, taken[0])) moved = true;
            if (moved && step) step(*this);
            if (moved) continue;
            // Nothing to hand over: the clock moves to the next event.
            int64_t next = r.wake();
            if (started && s.wake() < next) next = s.wake();
            if (!started && senderstart < next) next = senderstart;
            for (pipe& q : p)
                if (!q.q.empty() && q.q.front().second > now && q.q.front().second < next) next = q.q.front().second;
            if (next == INT64_MAX) break;   // neither side will ever act again
            if (next > limitms) break;
            // A timer that is already due leaves the clock where it is and is served by the ticks
            // below; time never runs backwards.
            if (next > now) now = next;
            if (!started && now >= senderstart) {
                started = true;
                s.start(now);
                continue;
            }
            // Both engines are ticked whichever timer was due, so tick() may come before an
            // engine's own wake time and must then change nothing.
            if (started) s.tick(now);
            r.tick(now);
        }
        outcome o;
        o.sender = s.end;
        o.receiver = r.end;
        o.ms = now;
        o.crossed[0] = p[0].count;
        o.crossed[1] = p[1].count;
        o.sent = s.progress;
        o.got = r.progress;
        return o;
    }
};

// What a receiver that keeps the padding holds for an XMODEM file: the data
// and SUB up to the end of the sender's last block (1K senders finish a
// short tail in 128-byte blocks).
std::string padded(const std::string& d, modemprotocol p) {
    // Walks the blocks as the sender cuts them, then fills up to where the last one ends. In
    // XMODEM, 200 bytes take two blocks, so 56 SUBs follow; an empty file takes no block and stays
    // empty.
    int64_t off = 0, n = int64_t(d.size());
    while (off < n) {
        int64_t left = n - off;
        off += p == modemprotocol::xmodem1k && left > modemtailbytes ? 1024 : 128;
    }
    return d + std::string(size_t(off - n), char(modemsub));
}

// With dropsub: the SUB run at the end of the last block is gone.
std::string unpadded(const std::string& d, modemprotocol p) {
    std::string s = padded(d, p);
    // The trim stops at the start of the last block, because earlier blocks have been written by
    // then. For 200 SUBs the second block starts at 128, so 128 of them remain.
    size_t last = s.size(), blockstart = 0;
    for (int64_t off = 0, n = int64_t(d.size()); off < n;) {
        blockstart = size_t(off);
        off += p == modemprotocol::xmodem1k && n - off > modemtailbytes ? 1024 : 128;
    }
    while (last > blockstart && uint8_t(s[last - 1]) == modemsub) last--;
    return s.substr(0, last);
}

const char* endname(modemend e) {
    // Indexed by the value of modemend, so the order must follow the enum; an added outcome needs
    // its name at the same place.
    static const char* names[] = {"running", "done", "peercancelled", "cancelled", "timeout",
                                  "errors", "unacknowledged", "refused", "writefailed", "readfailed"};
    return names[int(e)];
}

struct xcase {
    modemprotocol p;
    bool sums;
};

// Some tests pick cases by index (0 is XMODEM with CRC, 1 XMODEM with sums, 2 XMODEM-1K with CRC),
// so new cases belong at the end.
const xcase xcases[] = {
    {modemprotocol::xmodem, false},
    {modemprotocol::xmodem, true},
    {modemprotocol::xmodem1k, false},
    {modemprotocol::xmodem1k, true},
};

// Nothing at all, then one below, at and one above the two block lengths, 128 and 1024.
const size_t edgesizes[] = {0, 1, 127, 128, 129, 1023, 1024, 1025};

// A complete XMODEM transfer ready to run. Members are built in the order declared, so the source
// and sink exist before the engines and the engines before the line. A copy would hold a line that
// still refers to the first object's engines, so none is made.
struct xsetup {
    memsource src;
    memsink sink;
    modemsender s;
    modemreceiver r;
    line l;
    xsetup(const xcase& c, const std::string& data, bool dropsub = false)
        : s(c.p, src), r(c.p, sink), l(s, r) {
        src.files.push_back({"", data, -1, true});
        // Both options are set before run() calls start(), since the receiver's first ask already
        // depends on sums.
        r.sums = c.sums;
        r.dropsub = dropsub;
    }
};

std::string casename(const xcase& c, size_t n) {
    return std::string(c.p == modemprotocol::xmodem ? "xmodem" : "xmodem1k") + (c.sums ? " sums " : " crc ") +
           std::to_string(n) + " bytes";
}

void expectwhole(const outcome& o, const memsink& sink, const std::string& want, const std::string& what) {
    EXPECT_EQ(o.sender, modemend::done) << what;
    EXPECT_EQ(o.receiver, modemend::done) << what;
    // A failed ASSERT returns from this helper, not from the calling test; it guards the indexing
    // below.
    ASSERT_EQ(sink.files.size(), 1u) << what;
    EXPECT_TRUE(sink.files[0].whole) << what;
    // Compared inside EXPECT_TRUE so that a mismatch reports the sizes instead of dumping the
    // binary contents.
    EXPECT_TRUE(sink.files[0].data == want) << what << ": " << sink.files[0].data.size() << " bytes, " << want.size()
                                            << " wanted";
}

} // namespace

// gtest finds this beside modemend.
std::ostream& operator<<(std::ostream& o, modemend e) { return o << endname(e); }

// ------------------------------------------------------------ tables

TEST(ModemCheck, CrcAndSum) {
    struct checkcase {
        std::string in;
        uint16_t crc;
        uint8_t sum;
    };
    // The CRC starts from 0, so 128 zero bytes leave it at 0. The sum is the low byte of the
    // total: the digits 1 to 9 add up to 0x1DD, giving 0xDD, and 128 times 0x1A is 0xD00, giving
    // 0x00.
    const checkcase cases[] = {
        {"", 0x0000, 0x00},
        {"123456789", 0x31C3, 0xDD},
        {"A", 0x58E5, 0x41},
        {std::string(128, '\0'), 0x0000, 0x00},
        {std::string(2, '\xff'), 0x1D0F, 0xFE},
        {std::string(128, '\x1a'), 0xF8B0, 0x00},
    };
    for (const checkcase& c : cases) {
        EXPECT_EQ(modemcrc(u8(c.in), int32_t(c.in.size())), c.crc) << c.in;
        EXPECT_EQ(modemsum(u8(c.in), int32_t(c.in.size())), c.sum) << c.in;
    }
}

TEST(ModemBlock, BuiltAndCheckedByteForByte) {
    struct blockcase {
        uint8_t number;
        int32_t length;
        bool crc;
        int32_t total;
        uint8_t start;
    };
    // The total is three leading bytes, the data, and one byte of sum or two of CRC: 128 gives 132
    // or 133, and 1024 gives 1028 or 1029.
    const blockcase cases[] = {
        {1, 128, false, 132, modemsoh},  {1, 128, true, 133, modemsoh},   {0, 128, true, 133, modemsoh},
        {255, 1024, true, 1029, modemstx}, {7, 1024, false, 1028, modemstx},
    };
    for (const blockcase& c : cases) {
        uint8_t b[modemblockbytes];
        std::string data = pattern(size_t(c.length), c.number);
        // The data is put in place first, at offset 3; makeblock then writes the start, number,
        // complement and check around it.
        std::memcpy(b + 3, data.data(), data.size());
        int32_t n = makeblock(b, c.number, c.length, c.crc);
        std::string what = std::to_string(c.number) + "/" + std::to_string(c.length) + (c.crc ? " crc" : " sum");
        ASSERT_EQ(n, c.total) << what;
        EXPECT_EQ(b[0], c.start) << what;
        EXPECT_EQ(b[1], c.number) << what;
        EXPECT_EQ(b[2], uint8_t(255 - c.number)) << what;
        EXPECT_EQ(bytes(b + 3, c.length), data) << what;
        if (c.crc) {
            uint16_t crc = modemcrc(u8(data), c.length);
            // The CRC goes out high byte first.
            EXPECT_EQ(b[n - 2], crc >> 8) << what;
            EXPECT_EQ(b[n - 1], crc & 0xFF) << what;
        } else {
            EXPECT_EQ(b[n - 1], modemsum(u8(data), c.length)) << what;
        }
        EXPECT_TRUE(checkblock(b, n, c.crc)) << what;
        EXPECT_FALSE(checkblock(b, n, !c.crc)) << what;   // the other check has another length
        EXPECT_FALSE(checkblock(b, n - 1, c.crc)) << what;
        // Any one damaged byte is caught (a sum misses some pairs, never one byte).
        for (int32_t i = 0; i < n; i++) {
            b[i] ^= 0x20;
            EXPECT_FALSE(checkblock(b, n, c.crc)) << what << " byte " << i;
            // Flipping the same bit again restores the byte, so exactly one byte is wrong in each
            // turn.
            b[i] ^= 0x20;
        }
    }
    // The number and its complement agree here, which leaves the unknown start byte as a reason to
    // reject. The next check passes a length of 0, where not even the start byte may be relied on.
    uint8_t none[4] = {0x00, 1, 254, 0};
    EXPECT_FALSE(checkblock(none, 4, true));
    EXPECT_FALSE(checkblock(none, 0, true));
}

TEST(ModemHeader, BuiltFromNameSizeAndTime) {
    struct headercase {
        std::string name;
        int64_t size, mtime;
        int32_t room;
        std::string want;   // the bytes up to the last non-NUL one and the NUL after it
        int32_t used;
    };
    const std::string longname(300, 'n');
    const std::string cut(modemnamemax, 'n');
    // The literals are split after \0 because digits right behind it would be read as part of the
    // octal escape. The time is written in octal: 0x5F5E100 becomes 575360400. The first header is
    // 5 name bytes, a NUL, 4 digits, a space, 9 digits and a NUL, 21 in all.
    const headercase cases[] = {
        {"a.bin", 1025, 0x5F5E100, 128, std::string("a.bin\0" "1025 575360400\0", 21), 21},
        {"a.bin", 0, -1, 128, std::string("a.bin\0" "0\0", 8), 8},
        {"a.bin", -1, 77, 128, std::string("a.bin\0\0", 7), 7},   // no time without a size
        {"", -1, -1, 128, std::string("\0\0", 2), 2},             // the end of a batch
        {std::string("ab\0cd", 5), 3, -1, 128, std::string("ab\0" "3\0", 5), 5},
        {longname, 10, -1, 128, "", -1},                          // does not fit 128
        {longname, 10, -1, 1024, longname + std::string("\0" "10\0", 4), 304},
        {longname + longname, 1, -1, 1024, cut + std::string("\0" "1\0", 3), modemnamemax + 3},
        {"x", 9007199254740992LL, 8589934591LL, 128, std::string("x\0" "9007199254740992 77777777777\0", 31), 31},
    };
    for (const headercase& c : cases) {
        uint8_t data[1024];
        // Filled with a non-zero value so that any byte makeheader fails to clear shows up in the
        // check of the rest.
        std::memset(data, 0x55, sizeof data);
        modemfile f;
        f.name = c.name.c_str();
        f.namelength = int32_t(c.name.size());
        f.size = c.size;
        f.mtime = c.mtime;
        int32_t used = makeheader(f, data, c.room);
        EXPECT_EQ(used, c.used) << c.name.size();
        // -1 means that the header does not fit the room, so there is nothing to read back; with
        // 1024 bytes of room the same 300-byte name takes 304.
        if (used < 0) continue;
        EXPECT_EQ(bytes(data, used), c.want) << c.name.size();
        EXPECT_EQ(bytes(data + used, c.room - used), std::string(size_t(c.room - used), '\0'));
        // And read back.
        modemfile back;
        bool named = readheader(data, c.room, back);
        // Finds the end of the name in the expected bytes. At position 0 the name is empty, and
        // readheader must report the end of the batch.
        size_t namebytes = c.want.find('\0');
        EXPECT_EQ(named, namebytes > 0);
        EXPECT_EQ(std::string(back.name, size_t(back.namelength)), c.want.substr(0, namebytes));
        EXPECT_EQ(back.size, c.size);
        // Without a size the time is not sent either, so it reads back as -1 even though one was
        // given.
        EXPECT_EQ(back.mtime, c.size >= 0 ? c.mtime : -1);
    }
}

TEST(ModemHeader, ReadBoundedWhateverItHolds) {
    struct readcase {
        std::string data;
        bool named;
        int32_t namelength;
        int64_t size, mtime;
    };
    // The time is octal, so 17 reads as 15, and 19 stops at the 9 and reads as 1. A number that is
    // missing or too large becomes -1 without spoiling the fields before it. Several entries end
    // without a NUL, so the length given must stop the parser.
    const readcase cases[] = {
        {std::string("f\0" "12 17 100644 0\0", 16), true, 1, 12, 15},
        {std::string("f\0" "12\0", 4), true, 1, 12, -1},
        {std::string("f\0", 2), true, 1, -1, -1},
        {std::string("f\0 12", 5), true, 1, -1, -1},
        {std::string("f\0" "12x 17", 7), true, 1, 12, -1},
        {std::string("f\0" "12 19", 6), true, 1, 12, 1},            // 9 is no octal digit
        {std::string("f\0" "12  17", 7), true, 1, 12, -1},
        {std::string("f\0" "99999999999999999999999", 25), true, 1, -1, -1},
        {std::string("f\0" "9007199254740993", 18), true, 1, -1, -1},   // above 2^53
        {std::string("f\0" "9007199254740992", 18), true, 1, 9007199254740992LL, -1},
        {std::string("f\0" "5 777777777777777777777777", 28), true, 1, 5, -1},
        {std::string(128, 'x'), true, 128, -1, -1},                     // no NUL: the name runs to the end
        {std::string("\0" "12", 3), false, 0, -1, -1},
        {std::string("dir/sub\\..\0" "7", 12), true, 10, 7, -1},        // the name is handed over raw
        {std::string("\xc4\xe3\xba\xc3.txt\0" "3", 10), true, 8, 3, -1},
        {"", false, 0, -1, -1},
    };
    for (const readcase& c : cases) {
        // The data sits at the end of a buffer, so reading past it would show.
        std::vector<uint8_t> buf(c.data.begin(), c.data.end());
        modemfile f;
        // For the empty entry the length is 0 and data() may be a null pointer, so nothing may be
        // read through it.
        EXPECT_EQ(readheader(buf.data(), int32_t(buf.size()), f), c.named) << c.data;
        EXPECT_EQ(f.namelength, c.namelength) << c.data;
        EXPECT_EQ(f.size, c.size) << c.data;
        EXPECT_EQ(f.mtime, c.mtime) << c.data;
        // With an empty name only the length is checked, not the pointer.
        if (c.namelength) {
            EXPECT_EQ(std::string(f.name, size_t(f.namelength)), c.data.substr(0, size_t(c.namelength)));
        }
    }
}

// ------------------------------------------------------------ sender against receiver

TEST(ModemTransfer, XmodemEverySizeWholeAndByteByByte) {
    for (const xcase& c : xcases) {
        for (size_t n : edgesizes) {
            std::string data = pattern(n, unsigned(n));
            // The same transfer with whole reads, single bytes and random pieces. The result must
            // not depend on how the stream is cut, and the error counts below must stay at 0: a
            // block that arrives in pieces is no reason for a NAK.
            for (int way = 0; way < 3; way++) {
                xsetup x(c, data);
                if (way == 1) x.l.how.most = 1;
                if (way == 2) x.l.how.seed = 7;
                outcome o = x.l.run();
                std::string what = casename(c, n) + (way == 1 ? " byte by byte" : way == 2 ? " random reads" : "");
                expectwhole(o, x.sink, padded(data, c.p), what);
                // The sender is never told which check to use; it learns that from the receiver's
                // ask, 'C' or NAK, and must end up agreeing with it.
                EXPECT_EQ(x.s.crc, !c.sums) << what;
                EXPECT_EQ(x.r.crc, !c.sums) << what;
                // The two sides count differently: for 129 bytes sent as two 128-byte blocks the
                // sender reports 129, and the receiver, which knows no size, 256.
                EXPECT_EQ(o.sent.done, int64_t(n)) << what;
                EXPECT_EQ(o.sent.errors, 0) << what;
                EXPECT_EQ(o.got.errors, 0) << what;
                EXPECT_EQ(o.got.done, int64_t(padded(data, c.p).size())) << what;
            }
        }
    }
}

TEST(ModemTransfer, XmodemEveryCutIntoTwoReads) {
    for (const xcase& c : xcases) {
        for (size_t n : {size_t(1), size_t(129)}) {
            std::string data = pattern(n, 3);
            // An undisturbed run shows how many bytes cross each way. Every offset strictly inside
            // that range is then used as the cut.
            xsetup probe(c, data);
            outcome whole = probe.l.run();
            for (int dir = 0; dir < 2; dir++) {
                for (int64_t cut = 1; cut < whole.crossed[dir]; cut++) {
                    xsetup x(c, data);
                    x.l.how.cut[dir] = cut;
                    outcome o = x.l.run();
                    expectwhole(o, x.sink, padded(data, c.p),
                                casename(c, n) + " cut at " + std::to_string(cut) + (dir ? " of the replies" : ""));
                }
            }
        }
    }
}

TEST(ModemTransfer, DropSubKeepsOnlyTheFile) {
    struct subcase {
        modemprotocol p;
        std::string data;
        std::string want;
    };
    const std::string sub(1, char(modemsub));
    const subcase cases[] = {
        {modemprotocol::xmodem, "abc", "abc"},
        {modemprotocol::xmodem, std::string(128, 'a'), std::string(128, 'a')},
        {modemprotocol::xmodem, std::string(129, 'a'), std::string(129, 'a')},
        {modemprotocol::xmodem1k, std::string(1000, 'a'), std::string(1000, 'a')},
        // SUB inside the file stays; SUB that ends it goes with the padding
        // (the price of the option).
        {modemprotocol::xmodem, "a" + sub + "b", "a" + sub + "b"},
        {modemprotocol::xmodem, "ab" + sub + sub, "ab"},
        // A block of nothing but SUB before the last one is data.
        {modemprotocol::xmodem, std::string(128, char(modemsub)) + "z", std::string(128, char(modemsub)) + "z"},
        {modemprotocol::xmodem, std::string(200, char(modemsub)), std::string(128, char(modemsub))},
    };
    for (const subcase& c : cases) {
        // Both whole reads and single bytes, as the SUB run may be spread over many reads when the
        // last block arrives.
        for (int32_t most : {1 << 30, 1}) {
            xsetup x({c.p, false}, c.data, true);
            x.l.how.most = most;
            outcome o = x.l.run();
            expectwhole(o, x.sink, c.want, std::to_string(c.data.size()) + " bytes");
            // Checks the helper against the same table, so its model of the trimming cannot drift
            // from the expected values.
            EXPECT_EQ(unpadded(c.data, c.p), c.want);
        }
    }
}

namespace {

// The YMODEM counterpart of xsetup, with the same dependence on the order of members. Its source
// starts empty, so a test that adds no files runs an empty batch.
struct ysetup {
    memsource src;
    memsink sink;
    modemsender s;
    modemreceiver r;
    line l;
    ysetup() : s(modemprotocol::ymodem, src), r(modemprotocol::ymodem, sink), l(s, r) {}
};

std::vector<memfile> batch(bool big) {
    std::vector<memfile> files;
    int i = 0;
    for (size_t n : edgesizes) {
        // Each file gets its own time, counted up from a base, so times mixed up between files
        // would show.
        files.push_back({"file" + std::to_string(n) + ".bin", pattern(n, unsigned(100 + n)), 1700000000 + i, true});
        i++;
    }
    if (big) {
        std::string all(300 * 1024, 0);
        // Multiplying by the odd number 7 makes every run of 256 bytes hold each value once, and k
        // / 256 shifts each run against the one before. At 300 KB the file needs more than 255
        // blocks, so the 8-bit block number wraps.
        for (size_t k = 0; k < all.size(); k++) all[k] = char((k * 7 + k / 256) & 0xFF);
        files.push_back({"every byte value.dat", all, 0, true});
    }
    return files;
}

void expectbatch(const outcome& o, const memsink& sink, const std::vector<memfile>& files, const std::string& what) {
    EXPECT_EQ(o.sender, modemend::done) << what;
    EXPECT_EQ(o.receiver, modemend::done) << what;
    EXPECT_EQ(o.sent.files, int32_t(files.size())) << what;
    EXPECT_EQ(o.got.files, int32_t(files.size())) << what;
    // Guards the loop below, which indexes both lists in step.
    ASSERT_EQ(sink.files.size(), files.size()) << what;
    for (size_t i = 0; i < files.size(); i++) {
        EXPECT_EQ(sink.files[i].name, files[i].name) << what;
        EXPECT_EQ(sink.files[i].size, int64_t(files[i].data.size())) << what << " " << files[i].name;
        EXPECT_EQ(sink.files[i].mtime, files[i].mtime) << what << " " << files[i].name;
        EXPECT_TRUE(sink.files[i].whole) << what << " " << files[i].name;
        // No padding is expected: the size in block 0 tells the receiver where each file ends.
        EXPECT_TRUE(sink.files[i].data == files[i].data) << what << " " << files[i].name;
    }
}

} // namespace

TEST(ModemTransfer, YmodemBatchOfEverySize) {
    const std::vector<memfile> files = batch(true);
    for (int way = 0; way < 3; way++) {
        ysetup y;
        y.src.files = files;
        if (way == 1) y.l.how.most = 1;
        if (way == 2) y.l.how.seed = 11;
        outcome o = y.l.run();
        expectbatch(o, y.sink, files, way == 0 ? "whole reads" : way == 1 ? "byte by byte" : "random reads");
        EXPECT_EQ(o.sent.errors, 0);
        EXPECT_EQ(o.got.errors, 0);
        // 1K blocks carry the bulk: the line holds little more than the data.
        EXPECT_LT(o.crossed[0], int64_t(300 * 1024) * 1030 / 1024 + 20000);
    }
}

TEST(ModemTransfer, YmodemEveryCutIntoTwoReads) {
    // Covers an empty file, a missing time and a file of more than 128 bytes, yet stays short,
    // because there is one full transfer for each offset.
    const std::vector<memfile> files = {{"a", "", 5, true}, {"bb", "x", -1, true}, {"ccc", pattern(129, 1), 9, true}};
    ysetup probe;
    probe.src.files = files;
    outcome whole = probe.l.run();
    expectbatch(whole, probe.sink, files, "whole");
    for (int dir = 0; dir < 2; dir++) {
        for (int64_t cut = 1; cut < whole.crossed[dir]; cut++) {
            ysetup y;
            y.src.files = files;
            y.l.how.cut[dir] = cut;
            outcome o = y.l.run();
            expectbatch(o, y.sink, files, "cut at " + std::to_string(cut) + (dir ? " of the replies" : ""));
        }
    }
}

TEST(ModemTransfer, YmodemEmptyBatchAndUnknownSize) {
    ysetup empty;
    // Block 0 with an empty name is the sender's answer to the first ask, so the batch ends as
    // done and the sink never sees a begin.
    outcome o = empty.l.run();
    EXPECT_EQ(o.sender, modemend::done);
    EXPECT_EQ(o.receiver, modemend::done);
    EXPECT_TRUE(empty.sink.files.empty());

    // Without a size the receiver keeps the padding, or drops it on request.
    for (bool dropsub : {false, true}) {
        ysetup y;
        y.src.files = {{"nosize", "hello", -1, false}};
        y.r.dropsub = dropsub;
        outcome u = y.l.run();
        EXPECT_EQ(u.sender, modemend::done);
        EXPECT_EQ(u.receiver, modemend::done);
        ASSERT_EQ(y.sink.files.size(), 1u);
        EXPECT_EQ(y.sink.files[0].size, -1);
        // Five bytes of data and 1019 SUBs make up one 1K block.
        EXPECT_EQ(y.sink.files[0].data, dropsub ? std::string("hello") : "hello" + std::string(1019, char(modemsub)));
    }
}

TEST(ModemTransfer, YmodemLongNamesAndProgress) {
    // Names too long for a 128-byte block 0 go in a 1K one; past
    // modemnamemax they are cut. The progress the receiver shows names the
    // file and counts up to its size.
    ysetup y;
    y.src.files = {{std::string(100, 'a'), pattern(3000, 1), 1, true},
                   {std::string(300, 'b'), pattern(10, 2), 2, true},
                   {std::string(600, 'c'), "", 3, true}};
    static std::vector<std::string> seen;
    // The list is static and would keep its entries if the test ran twice in one process.
    seen.clear();
    y.l.step = [](line& l) {
        const modemprogress& p = l.r.progress;
        std::string s = std::string(p.name).substr(0, 1) + " " + std::to_string(p.done) + "/" + std::to_string(p.total);
        // Several reads may pass without a change in progress, so consecutive equal entries are
        // kept once.
        if (seen.empty() || seen.back() != s) seen.push_back(s);
    };
    outcome o = y.l.run();
    EXPECT_EQ(o.sender, modemend::done);
    EXPECT_EQ(o.receiver, modemend::done);
    ASSERT_EQ(y.sink.files.size(), 3u);
    EXPECT_EQ(y.sink.files[0].name, std::string(100, 'a'));
    EXPECT_EQ(y.sink.files[1].name, std::string(300, 'b'));
    EXPECT_EQ(y.sink.files[2].name, std::string(modemnamemax, 'c'));
    EXPECT_TRUE(y.sink.files[0].data == pattern(3000, 1));
    // 3000 bytes: two 1K blocks, and 952 left is more than modemtailbytes.
    const std::vector<std::string> want = {" 0/-1",  "a 0/3000", "a 1024/3000", "a 2048/3000", "a 3000/3000",
                                           "b 0/10", "b 10/10",  "c 0/0"};
    EXPECT_EQ(seen, want);
    EXPECT_EQ(std::string(o.sent.name), std::string(modemnamemax, 'c'));
}

TEST(ModemTransfer, SenderStartedLateMeetsQueuedAsks) {
    // The receiver has been asking for 20 s when the sender starts; its asks
    // arrive one read each.
    for (const xcase& c : xcases) {
        std::string data = pattern(3000, 5);
        xsetup x(c, data);
        x.l.senderstart = 20000;
        // With one byte per read the sender sees the old asks one after another, some of them
        // after it has already sent its first block. They must not spoil the transfer.
        x.l.how.most = 1;
        outcome o = x.l.run();
        expectwhole(o, x.sink, padded(data, c.p), casename(c, 3000) + " started late");
    }
    ysetup y;
    y.src.files = batch(false);
    y.l.senderstart = 7000;
    y.l.how.most = 1;
    expectbatch(y.l.run(), y.sink, y.src.files, "ymodem started late");
}

// ------------------------------------------------------------ faults

namespace {

struct faultrun {
    outcome o;
    bool intact;   // the receiver holds the whole file, ended whole
};

// Runs a prepared transfer with exactly one fault. It judges only what the sink holds and leaves
// the outcomes to the caller, as a lost last ACK can leave the file intact while the sender cannot
// know it.
template <class setup> faultrun withfault(setup& x, const fault& f, const std::string& want) {
    x.l.faults = {f};
    faultrun r;
    r.o = x.l.run();
    r.intact = x.sink.files.size() == 1 && x.sink.files[0].whole && x.sink.files[0].data == want;
    return r;
}

} // namespace

TEST(ModemFaults, EveryByteDroppedOrFlippedIsRepaired) {
    // Each byte of both streams, lost or inverted in turn: the file arrives
    // whole. A lost final ACK leaves the sender repeating its EOT, which the
    // receiver, done, still answers.
    for (const xcase& c : {xcases[0], xcases[1], xcases[2]}) {
        std::string data = pattern(c.p == modemprotocol::xmodem1k ? 1500 : 200, 9);
        std::string want = padded(data, c.p);
        // The undisturbed run gives the range of offsets to damage. Repeats put further bytes on
        // the line in the faulty runs, but those lie beyond this range.
        xsetup probe(c, data);
        outcome whole = probe.l.run();
        for (faultkind k : {faultkind::drop, faultkind::flip}) {
            for (int dir = 0; dir < 2; dir++) {
                // The data stream of the 1K case is sampled at every 7th byte to keep the number
                // of runs down; its replies are few and are all tried.
                for (int64_t at = 0; at < whole.crossed[dir]; at += dir == 0 && c.p == modemprotocol::xmodem1k ? 7 : 1) {
                    xsetup x(c, data);
                    faultrun r = withfault(x, {k, dir, at, 0}, want);
                    std::string what = casename(c, data.size()) + (k == faultkind::drop ? " drop " : " flip ") +
                                       (dir ? "reply " : "byte ") + std::to_string(at);
                    EXPECT_TRUE(r.intact) << what;
                    EXPECT_EQ(r.o.sender, modemend::done) << what;
                    EXPECT_EQ(r.o.receiver, modemend::done) << what;
                }
            }
        }
    }
}

TEST(ModemFaults, YmodemEveryByteDroppedOrFlippedIsRepaired) {
    // 130 bytes and an empty second file put the faults on block 0, data, EOT, the change between
    // files and the closing block as well.
    const std::vector<memfile> files = {{"one", pattern(130, 2), 3, true}, {"two", "", -1, true}};
    ysetup probe;
    probe.src.files = files;
    outcome whole = probe.l.run();
    for (faultkind k : {faultkind::drop, faultkind::flip}) {
        for (int dir = 0; dir < 2; dir++) {
            for (int64_t at = 0; at < whole.crossed[dir]; at++) {
                ysetup y;
                y.src.files = files;
                y.l.faults = {{k, dir, at, 0}};
                outcome o = y.l.run();
                expectbatch(o, y.sink, files,
                            std::string(k == faultkind::drop ? "drop " : "flip ") + (dir ? "reply " : "byte ") +
                                std::to_string(at));
            }
        }
    }
}

TEST(ModemFaults, AckHeldPastTheTimeout) {
    // Each reply in turn held back 11 s: the sender sends the block again,
    // the receiver takes the copy as a repeat, and the late ACK and the
    // repeat's ACK do not put the sender a block ahead.
    for (const xcase& c : {xcases[0], xcases[2]}) {
        std::string data = pattern(5000, 4);
        xsetup probe(c, data);
        outcome whole = probe.l.run();
        for (int64_t at = 0; at < whole.crossed[1]; at++) {
            // The first delay outlasts one reply timeout, the second outlasts two, so one or two
            // repeats of a block are under way when the held ACK arrives. Replies behind the held
            // one wait with it.
            for (int64_t ms : {int64_t(modemreplyms + 1000), int64_t(modemreplyms * 2 + 500)}) {
                xsetup x(c, data);
                faultrun r = withfault(x, {faultkind::delay, 1, at, ms}, padded(data, c.p));
                std::string what = casename(c, data.size()) + " reply " + std::to_string(at) + " held " + std::to_string(ms);
                EXPECT_TRUE(r.intact) << what;
                EXPECT_EQ(r.o.sender, modemend::done) << what;
                EXPECT_EQ(r.o.receiver, modemend::done) << what;
            }
        }
    }
    const std::vector<memfile> files = {{"one", pattern(3000, 2), 3, true}, {"two", "z", -1, true}};
    ysetup probe;
    probe.src.files = files;
    outcome whole = probe.l.run();
    for (int64_t at = 0; at < whole.crossed[1]; at++) {
        ysetup y;
        y.src.files = files;
        y.l.faults = {{faultkind::delay, 1, at, modemreplyms + 1000}};
        expectbatch(y.l.run(), y.sink, files, "ymodem reply " + std::to_string(at) + " held");
    }
}

TEST(ModemFaults, LineCutEndsBothSidesInTime) {
    std::string data = pattern(1000, 6);
    xcase c = xcases[0];
    xsetup probe(c, data);
    outcome whole = probe.l.run();
    const int64_t eotat = whole.crossed[0] - 1;   // the sender's last byte is its EOT
    for (int dir = 0; dir < 2; dir++) {
        for (int64_t at = 0; at < whole.crossed[dir]; at++) {
            // The fault kills both directions at once, so what follows depends on what each side
            // had heard before the cut.
            xsetup x(c, data);
            faultrun r = withfault(x, {faultkind::cut, dir, at, 0}, padded(data, c.p));
            std::string what = std::string(dir ? "reply " : "byte ") + std::to_string(at);
            // Neither side waits long: at most the tries of a block, or the
            // end's minute, after the last byte it heard.
            EXPECT_LE(r.o.ms, int64_t(modemtries + 2) * modemreplyms + modemstartms) << what;
            // The last reply is the ACK of the EOT. The receiver has closed its file by then, so
            // the sender alone is left in doubt, and it must say unacknowledged rather than
            // timeout.
            bool lastack = dir == 1 && at == whole.crossed[1] - 1;
            if (dir == 0 && at == eotat) {
                // All data acknowledged, the EOT never arrives.
                EXPECT_EQ(r.o.sender, modemend::unacknowledged) << what;
                // The receiver holds every data block but cannot know that there are no more, so
                // without the EOT it must not report the file as done.
                EXPECT_EQ(r.o.receiver, modemend::timeout) << what;
            } else if (lastack) {
                EXPECT_EQ(r.o.sender, modemend::unacknowledged) << what;
                EXPECT_EQ(r.o.receiver, modemend::done) << what;
                EXPECT_TRUE(r.intact) << what;
            } else {
                EXPECT_EQ(r.o.sender, modemend::timeout) << what;
                EXPECT_EQ(r.o.receiver, modemend::timeout) << what;
                EXPECT_FALSE(r.intact) << what;
                // The receiver closed what it had as not whole.
                if (!x.sink.files.empty()) {
                    EXPECT_TRUE(x.sink.files[0].ended) << what;
                    EXPECT_FALSE(x.sink.files[0].whole) << what;
                }
            }
        }
    }
}

// ------------------------------------------------------------ cancels and refusals

TEST(ModemCancel, EitherSideCancelsTheOther) {
    struct cancelcase {
        modemprotocol p;
        int dir;        // 0: the sender cancels, 1: the receiver
        int64_t after;  // bytes gone its way
    };
    // The limit is checked after a whole output has been put on the line: 140 is first reached
    // with the second 133-byte block, at 266. Four replies in YMODEM are 'C', ACK, 'C', ACK. A
    // limit of 0 cancels right after the first ask, before a file is begun.
    const cancelcase cases[] = {
        {modemprotocol::xmodem, 0, 140}, {modemprotocol::xmodem, 1, 2},   {modemprotocol::xmodem1k, 0, 1100},
        {modemprotocol::ymodem, 0, 500}, {modemprotocol::ymodem, 1, 4},   {modemprotocol::ymodem, 1, 0},
    };
    for (const cancelcase& c : cases) {
        memsource src;
        src.files.push_back({"f", pattern(5000, 1), -1, true});
        memsink sink;
        modemsender s(c.p, src);
        modemreceiver r(c.p, sink);
        line l(s, r);
        l.cancelat = c.after;
        l.canceldir = c.dir;
        outcome o = l.run();
        std::string what = std::to_string(int(c.p)) + (c.dir ? " receiver" : " sender") + " after " + std::to_string(c.after);
        EXPECT_EQ(o.sender, c.dir == 0 ? modemend::cancelled : modemend::peercancelled) << what;
        // The side that cancels reports cancelled and the other peercancelled, so a user can be
        // told who stopped the transfer.
        EXPECT_EQ(o.receiver, c.dir == 1 ? modemend::cancelled : modemend::peercancelled) << what;
        for (const gotfile& f : sink.files) {
            EXPECT_TRUE(f.ended) << what;
            EXPECT_FALSE(f.whole) << what;
        }
        // Whatever the moment of the cancel, a file that was begun must have been closed again.
        EXPECT_FALSE(sink.inside) << what;
    }
}

TEST(ModemCancel, RefusedWriteFailedReadFailed) {
    {
        ysetup y;
        y.src.files = batch(false);
        y.sink.refuse = true;
        outcome o = y.l.run();
        EXPECT_EQ(o.receiver, modemend::refused);
        EXPECT_EQ(o.sender, modemend::peercancelled);
        // One entry although the batch has more: after a refusal the receiver gives up the whole
        // batch and does not go on to the next file.
        ASSERT_EQ(y.sink.files.size(), 1u);
        EXPECT_EQ(y.sink.files[0].name, "file0.bin");
    }
    {
        xsetup x(xcases[0], pattern(5000, 1));
        x.sink.failafter = 1000;
        outcome o = x.l.run();
        EXPECT_EQ(o.receiver, modemend::writefailed);
        EXPECT_EQ(o.sender, modemend::peercancelled);
        EXPECT_FALSE(x.sink.files[0].whole);
    }
    {
        xsetup x(xcases[2], pattern(5000, 1));
        x.src.failat = 2048;
        outcome o = x.l.run();
        EXPECT_EQ(o.sender, modemend::readfailed);
        EXPECT_EQ(o.receiver, modemend::peercancelled);
        // Reads at 0 and 1024 succeeded before the one at 2048 failed, so two 1K blocks are
        // counted.
        EXPECT_EQ(o.sent.done, 2048);
    }
    {
        // A source that shrank below its size is a failed read, not padding.
        struct shrunk : memsource {
            int32_t read(int64_t offset, uint8_t* p, int32_t n) override {
                int32_t k = memsource::read(offset, p, n);
                // The first read is answered in full, later ones by half, for instance 64 bytes
                // where 128 were there, although the size says that more remains.
                return offset > 0 ? k / 2 : k;
            }
        } src;
        src.files.push_back({"", pattern(500, 1), -1, true});
        memsink sink;
        modemsender s(modemprotocol::xmodem, src);
        modemreceiver r(modemprotocol::xmodem, sink);
        line l(s, r);
        outcome o = l.run();
        EXPECT_EQ(o.sender, modemend::readfailed);
    }
    {
        // XMODEM with nothing to send.
        memsource src;
        modemsender s(modemprotocol::xmodem, src);
        s.start(0);
        // XMODEM has no empty block 0 to announce an empty batch, so the sender ends inside
        // start() and puts nothing on the line, not even a cancel.
        EXPECT_EQ(s.end, modemend::refused);
        EXPECT_EQ(s.outlength(), 0);
    }
}

// ------------------------------------------------------------ scripted peers

namespace {

// The bytes an engine left, taken.
template <class engine> std::string drain(engine& e) {
    // The bytes are copied before sent() releases them. A second drain right after this one
    // returns an empty string, so a test can check that nothing more was said.
    std::string s = bytes(e.outbytes(), e.outlength());
    e.sent(e.outlength());
    return s;
}

// Returns how many bytes the engine took, which can be fewer than were given when its output is
// full.
template <class engine> int32_t feed(engine& e, const std::string& s, int64_t now) {
    return e.receive(u8(s), int32_t(s.size()), now);
}

const std::string ack(1, char(modemack)), nak(1, char(modemnak)), eot(1, char(modemeot)), crcask = "C";
// Two CANs are enough to cancel an engine that listens; modemcancels is the number an engine sends
// when it gives up itself.
const std::string cancan(2, char(modemcan)), cancels(modemcancels, char(modemcan));

std::string block(uint8_t number, const std::string& data, bool crc) {
    uint8_t b[modemblockbytes];
    std::string d = data;
    // Up to 128 bytes become a 128-byte block and more a 1K one, filled with SUB. Longer data
    // would be cut at 1024.
    d.resize(data.size() <= 128 ? 128 : 1024, char(modemsub));
    std::memcpy(b + 3, d.data(), d.size());
    return bytes(b, makeblock(b, number, int32_t(d.size()), crc));
}

// The empty block 0 that ends a batch.
std::string endblock() { return block(0, std::string(128, '\0'), true); }

std::string header(const std::string& name, int64_t size, bool crc = true) {
    uint8_t data[128];
    modemfile f;
    f.name = name.c_str();
    f.namelength = int32_t(name.size());
    f.size = size;
    // The return value is not looked at, so the name and size must fit 128 bytes.
    makeheader(f, data, 128);
    return block(0, bytes(data, 128), crc);
}

} // namespace

TEST(ModemScripted, SenderWaitsAMinuteForTheFirstAsk) {
    memsource src;
    src.files.push_back({"", "abc", -1, true});
    modemsender s(modemprotocol::xmodem, src);
    s.start(1000);
    EXPECT_EQ(s.wake(), 1000 + modemstartms);
    feed(s, "junk\x06", 5000);   // neither 'C' nor NAK
    EXPECT_EQ(drain(s), "");
    // The junk at 5000 must not have restarted the wait: the deadline still counts from start() at
    // 1000, and one millisecond earlier nothing may happen.
    s.tick(1000 + modemstartms - 1);
    EXPECT_FALSE(s.finished());
    s.tick(1000 + modemstartms);
    EXPECT_EQ(s.end, modemend::timeout);
    EXPECT_EQ(drain(s), cancels);
    // INT64_MAX is how an engine says that no timer is running; run() relies on it to stop.
    EXPECT_EQ(s.wake(), INT64_MAX);
}

TEST(ModemScripted, ReceiverAsksWithCThenNakForAMinute) {
    for (bool sums : {false, true}) {
        memsink sink;
        modemreceiver r(modemprotocol::xmodem, sink);
        r.sums = sums;
        r.start(0);
        std::string asks = drain(r);
        int64_t t = 0;
        while (!r.finished()) {
            t = r.wake();
            r.tick(t);
            asks += drain(r);
        }
        EXPECT_EQ(t, modemstartms);
        EXPECT_EQ(r.end, modemend::timeout);
        // One ask goes out at the start and one after every modemaskms. At modemstartms itself the
        // cancel takes the place of an ask, so the count is the plain quotient.
        std::string want = sums ? std::string(modemstartms / modemaskms, char(modemnak))
                                : std::string(modemcrcasks, 'C') +
                                      std::string(modemstartms / modemaskms - modemcrcasks, char(modemnak));
        EXPECT_EQ(asks, want + cancels) << sums;
    }
    // A block with sums after the fall-back is taken.
    memsink sink;
    modemreceiver r(modemprotocol::xmodem, sink);
    r.start(0);
    // Ticks exactly when the asks are due: together with the one from start() there are three 'C',
    // and the last tick is the first to ask with NAK.
    for (int64_t t = modemaskms; t <= modemcrcasks * modemaskms; t += modemaskms) r.tick(t);
    EXPECT_EQ(drain(r), "CCC" + nak);
    feed(r, block(1, "data", false), 10000);
    EXPECT_EQ(drain(r), "");   // it might yet be a block with a CRC
    // A block with a sum is one byte shorter than one with a CRC, 132 against 133, so only a quiet
    // line shows that it is complete. The receiver then settles on sums for the rest.
    r.tick(10000 + modemquietms);
    EXPECT_EQ(drain(r), ack);
    EXPECT_FALSE(r.crc);
    ASSERT_EQ(sink.files.size(), 1u);
    EXPECT_EQ(sink.files[0].data.substr(0, 4), "data");
}

TEST(ModemScripted, ReceiverAnswersEachBlock) {
    // What a receiver expecting block 2 says to each block it might see.
    struct answercase {
        std::string what;
        std::string in;
        std::string reply;   // at once
        std::string later;   // once the line has been quiet
        int64_t written;     // bytes of the file after it
    };
    const std::string d2 = pattern(128, 2);
    std::string damaged = block(2, d2, true);
    // Offset 50 lies in the data, so the start, number and complement stay right and the CRC alone
    // reveals the damage.
    damaged[50] ^= 1;
    // A block that checks out is answered at once, by ACK or, with the wrong number, by NAK.
    // Anything broken is answered after the line has been quiet, since the rest of it may still be
    // arriving and must not be taken for the answer to the NAK. A repeat of block 1 is
    // acknowledged but not written a second time.
    const answercase cases[] = {
        {"the next block", block(2, d2, true), ack, "", 256},
        {"a 1K block", block(2, pattern(1024, 3), true), ack, "", 128 + 1024},
        {"the last block again", block(1, "first", true), ack, "", 128},
        {"a block ahead", block(3, d2, true), nak, "", 128},
        {"a block far behind", block(0, d2, true), nak, "", 128},
        {"a damaged block", damaged, "", nak, 128},
        {"a block with a sum", block(2, d2, false), "", nak, 128},
        {"a block cut short", block(2, d2, true).substr(0, 100), "", nak, 128},
        {"noise", "hello", "", nak, 128},
        {"a complement that does not match", std::string("\x01\x02\x02", 3) + d2 + "xx", "", nak, 128},
        {"an EOT with bytes behind it", eot + "\x01\x02", "", nak, 128},
        {"CAN CAN", cancan, "", "", 128},
        {"CAN inside a block cut short", block(2, d2, true).substr(0, 60) + cancels, "", "", 128},
        {"CAN and backspaces in place of a block", std::string(1, char(modemsoh)) + std::string(10, char(modemcan)) + std::string(10, '\b'), "", "", 128},
        {"one CAN", std::string(1, char(modemcan)) + block(2, d2, true), ack, "", 256},
    };
    for (const answercase& c : cases) {
        memsink sink;
        modemreceiver r(modemprotocol::xmodem, sink);
        r.start(0);
        // Takes away the first 'C', so the replies checked below belong to the blocks.
        drain(r);
        feed(r, block(1, "first", true), 100);
        ASSERT_EQ(drain(r), ack);
        // Even noise has to be taken completely; bytes left over would be offered again forever.
        EXPECT_EQ(feed(r, c.in, 200), int32_t(c.in.size())) << c.what;
        EXPECT_EQ(drain(r), c.reply) << c.what;
        // The quiet time counts from the last byte, at 200. For cases answered at once this also
        // shows that no second reply follows.
        r.tick(200 + modemquietms);
        EXPECT_EQ(drain(r), c.later) << c.what;
        EXPECT_EQ(int64_t(sink.files[0].data.size()), c.written) << c.what;
        // The text of a case decides its expected end here: a new case whose name contains CAN is
        // expected to cancel the receiver.
        if (c.what.find("CAN") != std::string::npos && c.what != "one CAN") {
            EXPECT_EQ(r.end, modemend::peercancelled) << c.what;
        } else {
            EXPECT_FALSE(r.finished()) << c.what;
        }
    }
}

TEST(ModemScripted, ReceiverGivesUpAfterTenRejections) {
    memsink sink;
    modemreceiver r(modemprotocol::xmodem, sink);
    r.start(0);
    drain(r);
    feed(r, block(1, "a", true), 10);
    drain(r);
    std::string replies;
    // The last of the modemtries rejections brings the cancel instead of a NAK, hence one NAK
    // fewer than tries.
    for (int i = 0; i < modemtries; i++) {
        feed(r, block(9, "a", true), 100 + i);   // wrong number each time
        replies += drain(r);
    }
    EXPECT_EQ(r.end, modemend::errors);
    EXPECT_EQ(replies, std::string(modemtries - 1, char(modemnak)) + cancels);
    EXPECT_TRUE(sink.files[0].ended);
    EXPECT_FALSE(sink.files[0].whole);
    // Silence: a NAK every modemreplyms, then a timeout.
    memsink quiet;
    modemreceiver q(modemprotocol::xmodem, quiet);
    q.start(0);
    drain(q);
    // The first block is taken so that the silence falls inside a file; before the first block the
    // receiver would be asking on its own, shorter timer.
    feed(q, block(1, "a", true), 0);
    drain(q);
    std::string naks;
    while (!q.finished()) {
        q.tick(q.wake());
        naks += drain(q);
    }
    EXPECT_EQ(naks, std::string(modemtries - 1, char(modemnak)) + cancels);
    EXPECT_EQ(q.end, modemend::timeout);
}

TEST(ModemScripted, SenderTriesABlockTenTimes) {
    for (bool silent : {false, true}) {
        memsource src;
        src.files.push_back({"", "abc", -1, true});
        modemsender s(modemprotocol::xmodem, src);
        s.start(0);
        feed(s, crcask, 0);
        std::string b = drain(s);
        ASSERT_EQ(b, block(1, "abc", true));
        // The first send was drained above, before the loop, so counting starts at 1.
        int sends = 1;
        int64_t t = 0;
        while (!s.finished()) {
            if (silent) {
                t = s.wake();
                s.tick(t);
            } else {
                // Time barely moves here, so the NAKs alone use up the tries and the end is
                // errors; in the silent round it is the timer, and the end is timeout.
                feed(s, nak, ++t);
            }
            std::string out = drain(s);
            if (out == b) {
                sends++;
            } else {
                EXPECT_EQ(out, cancels);
            }
        }
        EXPECT_EQ(sends, modemtries);
        EXPECT_EQ(s.end, silent ? modemend::timeout : modemend::errors);
        if (silent) {
            // The last try gets its full wait too, so the end comes after modemtries whole
            // timeouts and not one earlier.
            EXPECT_EQ(t, int64_t(modemtries) * modemreplyms);
        }
        // Counts repeats, so the first send is not among them.
        EXPECT_EQ(s.progress.errors, modemtries - 1);
    }
}

TEST(ModemScripted, SenderEndsWithinAMinuteWhenEotIsNeverAcknowledged) {
    memsource src;
    src.files.push_back({"", "abc", -1, true});
    modemsender s(modemprotocol::xmodem, src);
    s.start(0);
    // Starting with NAK instead of 'C' makes this a transfer with sums, which ends in the same
    // way.
    feed(s, nak, 0);
    drain(s);
    feed(s, ack, 100);
    EXPECT_EQ(drain(s), eot);
    // The first EOT left with the ACK at 100; the spacing and the final limit are measured from
    // there.
    std::vector<int64_t> eots = {100};
    while (!s.finished()) {
        int64_t t = s.wake();
        s.tick(t);
        std::string out = drain(s);
        if (out == eot) eots.push_back(t);
        else EXPECT_EQ(out, "");
    }
    // All the data was acknowledged, so the sender neither calls it a timeout nor sends a cancel,
    // which could make the receiver discard a whole file.
    EXPECT_EQ(s.end, modemend::unacknowledged);
    // The three bytes of the file, not the 128 of its padded block.
    EXPECT_EQ(s.progress.done, 3);
    EXPECT_EQ(eots.size(), size_t(modemendms / modemeotms));
    for (size_t i = 1; i < eots.size(); i++) EXPECT_EQ(eots[i] - eots[i - 1], modemeotms);
    EXPECT_LE(eots.back(), 100 + modemendms);
}

TEST(ModemScripted, SenderEndsAfterEotNakedOnceThenAcked) {
    // XMODEM: NAK, ACK. YMODEM: NAK, ACK, 'C' for the next block 0, and the
    // empty block 0 that ends the batch; also with the ACK lost and only the
    // 'C' arriving, and with ACK and 'C' in one read.
    for (int way = 0; way < 4; way++) {
        bool y = way > 0;
        memsource src;
        src.files.push_back({"f.txt", "abc", 5, true});
        modemsender s(y ? modemprotocol::ymodem : modemprotocol::xmodem, src);
        s.start(0);
        feed(s, crcask, 0);
        std::string first = drain(s);
        if (y) {
            // Compares the first ten bytes only: three leading bytes, "f.txt", its NUL and the
            // digit 3. What follows differs, because the source has a time and header() sets none;
            // the fields are read back below instead.
            EXPECT_EQ(first, header("f.txt", 3).substr(0, 10) + first.substr(10));
            uint8_t data[128];
            modemfile f;
            ASSERT_TRUE(readheader(u8(first) + 3, 128, f));
            EXPECT_EQ(std::string(f.name), "f.txt");
            EXPECT_EQ(f.size, 3);
            EXPECT_EQ(f.mtime, 5);
            (void)data;
            // After block 0 the sender needs both the ACK and a new 'C' before it sends data.
            feed(s, ack + crcask, 10);
            first = drain(s);
        }
        EXPECT_EQ(first.substr(0, 1), std::string(1, char(modemsoh)));
        feed(s, ack, 20);
        EXPECT_EQ(drain(s), eot);
        feed(s, nak, 30);
        EXPECT_EQ(drain(s), eot);
        if (way == 1) feed(s, ack, 40), feed(s, crcask, 50);
        if (way == 2) feed(s, crcask, 50);
        if (way == 3) feed(s, ack + crcask, 50);
        // An EOT that went out twice: the ACK may be for either, so the
        // sender waits for a quiet line before it goes on.
        if (y && way != 2) {
            EXPECT_EQ(drain(s), "");
            // Counted from the last bytes, at 50. When just the 'C' arrived there is no doubtful
            // ACK, and the sender goes on at once.
            s.tick(50 + modemquietms);
        }
        if (!y) {
            // In XMODEM nothing follows the EOT, so the first ACK ends the transfer without any
            // quiet time.
            feed(s, ack, 40);
            EXPECT_EQ(s.end, modemend::done);
            continue;
        }
        std::string last = drain(s);
        ASSERT_EQ(last, endblock()) << way;
        EXPECT_EQ(s.progress.files, 1);
        feed(s, ack, 60);
        EXPECT_EQ(s.end, modemend::done) << way;
        // Once for the file and once to learn that there is no other. Further calls would be
        // asking a source that has already reported its end.
        EXPECT_EQ(src.asked, 2);
    }
}

TEST(ModemScripted, YmodemEndBlockNeverAcknowledged) {
    memsource src;
    src.files.push_back({"f", "abc", -1, true});
    modemsender s(modemprotocol::ymodem, src);
    s.start(0);
    // The script runs through block 0, the data, the EOT and the closing block without taking the
    // output in between; the single drain afterwards clears it all.
    feed(s, crcask, 0);
    feed(s, ack + crcask, 1);
    feed(s, ack, 2);
    feed(s, ack + crcask, 3);
    drain(s);
    while (!s.finished()) s.tick(s.wake());
    // Every file was confirmed before this, yet the sender must not claim done, because the end of
    // the batch was never answered.
    EXPECT_EQ(s.end, modemend::unacknowledged);
    EXPECT_EQ(s.wake(), INT64_MAX);
}

TEST(ModemScripted, ReceiverConfirmsEotByQuietAndAnswersRepeatsWhenDone) {
    for (bool y : {false, true}) {
        memsink sink;
        modemreceiver r(y ? modemprotocol::ymodem : modemprotocol::xmodem, sink);
        r.start(0);
        drain(r);
        if (y) {
            feed(r, header("n", 3), 10);
            EXPECT_EQ(drain(r), ack + crcask);
        }
        feed(r, block(1, "abc", true), 20);
        EXPECT_EQ(drain(r), ack);
        feed(r, eot, 30);
        EXPECT_EQ(drain(r), "");   // not yet: bytes may follow a damaged start
        // One millisecond short of the quiet time there is still no answer, which fixes the limit
        // exactly.
        r.tick(30 + modemquietms - 1);
        EXPECT_EQ(drain(r), "");
        r.tick(30 + modemquietms);
        EXPECT_EQ(drain(r), y ? ack + crcask : ack);
        EXPECT_TRUE(sink.files[0].whole);
        // YMODEM cuts the block to the 3 bytes announced in block 0; XMODEM knows no size and
        // keeps the 125 bytes of padding.
        EXPECT_EQ(sink.files[0].data, y ? "abc" : "abc" + std::string(125, char(modemsub)));
        if (y) {
            // The repeated EOT whose ACK was lost, then the end of the batch.
            feed(r, eot + eot, 2000);
            // Two repeats in one read bring one answer, and it comes without a quiet wait, as the
            // file has already been closed.
            EXPECT_EQ(drain(r), ack + crcask);
            feed(r, endblock(), 3000);
            EXPECT_EQ(drain(r), ack);
        }
        EXPECT_EQ(r.end, modemend::done);
        EXPECT_EQ(r.wake(), INT64_MAX);
        // Done, it still answers the repeated end, and nothing else.
        feed(r, y ? endblock() : eot, 5000);
        // In YMODEM the repeated end is the empty block 0, in XMODEM the EOT. If this answer were
        // missing, a sender whose last ACK was lost would end as unacknowledged.
        EXPECT_EQ(drain(r), ack);
        feed(r, block(2, "x", true) + "C" + cancan, 6000);
        EXPECT_EQ(drain(r), "");
        // Not even a cancel changes the outcome once the files are complete.
        EXPECT_EQ(r.end, modemend::done);
        EXPECT_EQ(sink.files.size(), 1u);
    }
}

TEST(ModemScripted, YmodemRepeatedHeaderAndTruncation) {
    memsink sink;
    modemreceiver r(modemprotocol::ymodem, sink);
    r.start(0);
    EXPECT_EQ(drain(r), crcask);
    feed(r, header("a.txt", 130), 10);
    EXPECT_EQ(drain(r), ack + crcask);
    feed(r, header("a.txt", 130), 20);   // its ACK was lost
    EXPECT_EQ(drain(r), ack + crcask);
    // The repeated header is answered like the first but must not begin a second file.
    EXPECT_EQ(sink.files.size(), 1u);
    feed(r, block(1, pattern(128, 1), true), 30);
    feed(r, block(2, pattern(128, 2), true), 40);
    feed(r, block(3, pattern(128, 3), true), 50);   // wholly past the size: taken, nothing written
    EXPECT_EQ(drain(r), ack + ack + ack);
    // The announced 130 bytes are the whole first block and 2 bytes of the second.
    EXPECT_EQ(sink.files[0].data, pattern(128, 1) + pattern(128, 2).substr(0, 2));
    EXPECT_EQ(r.progress.done, 130);
    EXPECT_EQ(r.progress.total, 130);
    EXPECT_STREQ(r.progress.name, "a.txt");
}

TEST(ModemScripted, ReceiverOutputNeverOverflows) {
    // Many blocks in one read while nobody writes the replies out: the
    // receiver stops taking bytes instead of growing its output.
    memsink sink;
    modemreceiver r(modemprotocol::xmodem, sink);
    r.start(0);
    std::string in;
    // The number wraps after 255 to 0 and goes on, so the receiver has to follow it through
    // several rounds; at 133 bytes a block the input is 399000 bytes long.
    for (int i = 1; i <= 3000; i++) in += block(uint8_t(i), "x", true);
    int32_t used = feed(r, in, 10);
    EXPECT_LT(used, int32_t(in.size()));
    EXPECT_GT(used, 0);
    EXPECT_LE(r.outlength(), modemoutcapacity);
    int32_t at = used;
    while (at < int32_t(in.size())) {
        // Room must be made before each call; with a full output the receiver would take nothing.
        drain(r);
        int32_t k = r.receive(u8(in) + at, int32_t(in.size()) - at, 10);
        // An ASSERT, because a call that takes nothing would repeat this loop forever.
        ASSERT_GT(k, 0);
        at += k;
    }
    // Blocks are split wherever the receiver stopped, so the full 384000 bytes show that no byte
    // was lost or taken twice at those places.
    EXPECT_EQ(sink.files[0].data.size(), 3000u * 128);
}
