// XMODEM and YMODEM under any bytes from the peer at any pace: a receiver
// (or, with the first byte's top bit, a sender) of either protocol, fed raw
// bytes, well-formed blocks of any number, size, check and content (so that
// the fuzzer reaches past the CRC), block 0 with any name and fields, the
// single control bytes, steps of the clock and partial writes of the output.
//
// Checked throughout: the caller's callbacks come in order (begin, write...,
// end), names are 0 to 1024 bytes with no NUL inside and one behind, every
// write holds 1 to 1024 bytes and YMODEM writes never pass the size block 0
// gave; the name a received file gets is one bare component that no system
// reads as a path; a sender reads only within its file; the output stays within its
// capacity; a running engine always has a time to be woken; and once the
// input is used up, the engine ends after a bounded number of wake-ups with
// nobody answering.
#include "fuzzcheck.h"
#include "transfer/save.h"
#include "transfer/xymodem.h"
#include <climits>
#include <cstring>
#include <string>

namespace {

struct reader {
    const uint8_t* p;
    size_t n;
    bool more() const { return n > 0; }
    uint8_t byte() {
        if (!n) return 0;
        n--;
        return *p++;
    }
};

struct checksink : modemsink {
    bool inside = false;
    bool refuse = false;
    int64_t failat = -1;   // write fails once this many bytes are in
    int64_t size = -1, written = 0;

    bool begin(const modemfile& f) override {
        FUZZCHECK(!inside);
        FUZZCHECK(f.name);
        FUZZCHECK(f.namelength >= 0 && f.namelength <= modemrawnamemax);
        FUZZCHECK(f.name[f.namelength] == 0);
        FUZZCHECK(std::memchr(f.name, 0, size_t(f.namelength)) == nullptr);
        FUZZCHECK(f.size >= -1 && f.mtime >= -1);
        // The name a file gets from it never leaves the folder: one bare
        // component, or the fallback when it is no usable name.
        std::string name = receivedname(f.name, size_t(f.namelength));
        FUZZCHECK(name.find_first_of("/\\") == std::string::npos);
        FUZZCHECK(usablename(name) || usablename(fallbackname(name)));
        for (unsigned char c : name) FUZZCHECK(c >= 0x20 && c != 0x7F && !std::strchr("<>:\"|?*", c));
        if (refuse) return false;
        inside = true;
        size = f.size;
        written = 0;
        return true;
    }
    bool write(const uint8_t* p, int32_t n) override {
        FUZZCHECK(inside);
        FUZZCHECK(n >= 1 && n <= 1024);
        volatile uint8_t touch = p[0] ^ p[n - 1];   // the bytes are readable (ASan)
        (void)touch;
        written += n;
        if (size >= 0) FUZZCHECK(written <= size);
        return failat < 0 || written <= failat;
    }
    bool end(bool) override {
        FUZZCHECK(inside);
        inside = false;
        return true;
    }
};

struct checksource : modemsource {
    int files = 0;
    int64_t size = 0;
    bool sized = true;
    bool emptyname = false;   // the second file has none (refused)
    bool next(modemfile& f) override {
        if (files >= 3) return false;
        files++;
        bool empty = emptyname && files == 2;
        f.name = empty ? "" : "fuzz.bin";
        f.namelength = empty ? 0 : 8;
        size = files * 700;
        f.size = sized ? size : -1;
        f.mtime = files;
        return true;
    }
    int32_t read(int64_t offset, uint8_t* p, int32_t n) override {
        FUZZCHECK(n >= 1 && n <= 1024);
        FUZZCHECK(offset >= 0 && offset <= size);
        if (sized) FUZZCHECK(offset + n <= size);
        int64_t left = size - offset;
        int32_t k = left < n ? int32_t(left) : n;
        std::memset(p, 0x5A, size_t(k));
        return k;
    }
};

template <class engine> void checkline(engine& e) {
    FUZZCHECK(e.outlength() >= 0 && e.outlength() <= modemoutcapacity);
    if (!e.finished()) FUZZCHECK(e.wake() != INT64_MAX);
}

template <class engine> void run(engine& e, reader& in, bool crcblocks) {
    int64_t now = 1000;
    e.start(now);
    uint8_t chunk[modemblockbytes + 256];
    int steps = 0;
    while (in.more() && steps++ < 400) {
        checkline(e);
        uint8_t op = in.byte();
        int32_t n = 0;
        switch (op % 10) {
        case 0:
        case 1: {   // raw bytes
            n = in.byte();
            for (int32_t i = 0; i < n; i++) chunk[i] = in.byte();
            break;
        }
        case 2:
        case 3: {   // a well-formed block: number, size, check, content
            uint8_t number = in.byte();
            uint8_t how = in.byte();
            int32_t length = how & 1 ? 1024 : 128;
            bool crc = (how & 2) ? !crcblocks : crcblocks;
            std::memset(chunk + 3, how & 4 ? 0x1A : 0x00, size_t(length));
            int32_t k = in.byte();
            if ((how & 0x48) == 0x48) {
                // block 0 as a sender makes it: a name, a size, perhaps a time
                char name[64];
                int32_t namelength = k % 64;
                for (int32_t i = 0; i < namelength; i++) name[i] = char(in.byte());
                modemfile f;
                f.name = name;
                f.namelength = namelength;
                f.size = int64_t(in.byte()) * in.byte() * (how & 0x20 ? 40 : 1);
                f.mtime = how & 0x80 ? in.byte() : -1;
                makeheader(f, chunk + 3, length);
            } else if (how & 8) {
                // block 0 as text: a name, NUL, the fields, or anything
                for (int32_t i = 0; i < k && i < length; i++) chunk[3 + i] = in.byte();
            } else {
                for (int32_t i = 0; i < k && i < length; i++) chunk[3 + (i * 7) % length] = in.byte();
            }
            n = makeblock(chunk, number, length, crc);
            if (how & 16) n -= 1 + in.byte() % 8;   // cut short
            if (n < 1) n = 1;
            break;
        }
        case 4: {   // control bytes
            static const uint8_t controls[] = {modemeot, modemcan, modemack, modemnak, modemcrcask, 0x08, modemsoh, modemstx};
            n = 1 + in.byte() % 4;
            uint8_t c = controls[in.byte() % 8];
            for (int32_t i = 0; i < n; i++) chunk[i] = c;
            break;
        }
        case 5:
            now += in.byte();
            break;
        case 6:
            now += int64_t(in.byte()) * 250;
            break;
        case 7:
            if (e.wake() != INT64_MAX && e.wake() > now) now = e.wake();
            e.tick(now);
            break;
        case 8: {   // part of the output written
            int32_t k = in.byte();
            e.sent(k < e.outlength() ? k : e.outlength());
            break;
        }
        case 9:
            if (in.byte() == 0x99) e.cancel(now);
            else e.sent(e.outlength());
            break;
        }
        int32_t at = 0;
        int guard = 0;
        while (at < n) {
            int32_t k = e.receive(chunk + at, n - at, now);
            FUZZCHECK(k >= 0 && k <= n - at);
            if (e.outlength() == 0) FUZZCHECK(k > 0);
            at += k;
            if (k == 0) e.sent(e.outlength());
            FUZZCHECK(++guard < 10000);
        }
        checkline(e);
    }
    // Nobody answers any more: every wait has an end.
    for (int i = 0; i < 200 && !e.finished(); i++) {
        e.sent(e.outlength());
        int64_t w = e.wake();
        FUZZCHECK(w != INT64_MAX);
        if (w > now) now = w;
        e.tick(now);
    }
    FUZZCHECK(e.finished());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return -1;
    reader in{data, size};
    uint8_t mode = in.byte();
    modemprotocol p = mode % 3 == 0 ? modemprotocol::xmodem : mode % 3 == 1 ? modemprotocol::xmodem1k : modemprotocol::ymodem;
    if (mode & 0x80) {
        checksource src;
        src.sized = !(mode & 4);
        src.emptyname = mode & 0x40;
        modemsender s(p, src);
        run(s, in, !(mode & 8));
        return 0;
    }
    checksink sink;
    sink.refuse = (mode & 0x60) == 0x60;
    sink.failat = mode & 0x10 ? 300 : -1;
    modemreceiver r(p, sink);
    r.sums = mode & 4;
    r.dropsub = mode & 8;
    run(r, in, !(mode & 4) || p == modemprotocol::ymodem);
    FUZZCHECK(!sink.inside);   // whatever the end, an open file was ended
    return 0;
}
