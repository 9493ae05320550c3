// The receive processing end to end: a byte stream built from raw bytes and
// transfer frames (any identity, index, size and name, well formed, cut
// short or with a broken end marker), handed over in reads of any size into
// the serial object's buffer, split into text and frames, passed to the
// receiver (which saves complete files in a scratch directory and answers)
// and to the editor. After every read the editor's and the receiver's
// invariants are checked.
#include "app/window.h"
#include "app/mainlayout.h"
#include "editor/editor.h"
#include "fuzzplatform.h"
#include "serial/connection.h"
#include "transfer/frame.h"
#include "transfer/transfer.h"
#include <cstring>
#include <string>

namespace {

fuzzplatform* plat;
mainlayout* dlg;
editor* ref;
connection* port;

// Identities: a few small ones so that frames of one transfer meet, 0 (none)
// and arbitrary ones.
int64_t pickid(fuzzreader& in) {
    uint8_t k = in.byte();
    if (k < 0xF0) return int64_t(k % 4);
    return int64_t(in.word(8));
}

// Sizes: small ones, the packet edges, the limits and arbitrary 64-bit ones.
int64_t picksize(fuzzreader& in) {
    uint8_t k = in.byte();
    switch (k % 8) {
    case 0: return int64_t(in.word(2));
    case 1: return 280 * int64_t(in.byte() % 8) + (int64_t(in.byte() % 3) - 1);
    case 2: return -int64_t(in.byte());
    case 3: return k >= 0xF0 ? maxtransfersize - 1 + (k & 3) : int64_t(in.byte());
    case 4: return int64_t(in.word(8));
    default: return int64_t(in.byte() % 4) * 280 + in.byte() % 5;
    }
}

void frame(std::string& out, fuzzreader& in, bool header) {
    uint8_t f[framesize] = {};
    int64_t id = pickid(in);
    if (header) {
        uint8_t rec[statrecordsize] = {};
        putle(rec + stat_mtime_at, in.word(4), 8);
        putle(rec + stat_ctime_at, in.word(4), 8);
        std::string name = in.bytes();
        makeheader(f, id, picksize(in), name.c_str(), rec);
        // A name that fills all 100 bytes, unterminated, or carries NULs.
        if (name.size() > 100) std::memcpy(f + framename_at, name.data(), 100);
    } else {
        f[0] = 0xF7;
        f[1] = 0xFE;
        putle(f + frameid_at, uint64_t(id), 8);
        f[frameend_at] = 0xF7;
        f[frameend_at + 1] = 0xFC;
        uint8_t k = in.byte();
        setindex(f, k >= 0xF8 ? int64_t(in.word(8)) : int64_t(k % 16) - 1);
        std::memset(f + framedata_at, in.byte(), packetbytes);
        std::string d = in.bytes();
        std::memcpy(f + framedata_at, d.data(), d.size());
    }
    uint8_t damage = in.byte();
    if (damage >= 0xF0) f[frameend_at + (damage & 1)] ^= 0x01;   // broken end marker
    size_t len = framesize;
    if (damage >= 0xE0 && damage < 0xF0) len = damage % 16 * 18;  // cut short
    out.append(reinterpret_cast<const char*>(f), len);
}

// Hands k bytes to the port's buffer as one read would and runs the
// processing, as the serial thread does after a read.
void deliver(const std::string& s, size_t k) {
    if (port->rxfill + int32_t(k) > rxcapacity) {
        port->rxfill = 0;
        port->rxused = 0;
    }
    std::memcpy(port->rxbuf + port->rxfill, s.data(), k);
    port->rxfill += int32_t(k);
    processreceived(port, uint32_t(k));
}

void checkreceiver() {
    const transferrecord& t = *port->transfer;
    FUZZCHECK(t.complete == 0);   // a complete file is always answered at once
    FUZZCHECK(t.count >= 0 && t.received >= 0 && t.received <= t.count);
    FUZZCHECK(t.size >= 0 && t.size <= maxtransfersize);
    FUZZCHECK(int64_t(t.count) * packetbytes >= t.size && int64_t(t.count) * packetbytes < t.size + packetbytes);
    FUZZCHECK(std::memchr(t.name, 0, sizeof t.name) != nullptr);
    FUZZCHECK(std::strchr(t.name, '/') == nullptr);
    FUZZCHECK(port->rxused >= 0 && port->rxused <= port->rxfill && port->rxfill <= rxcapacity);
}

void resetreceiver() {
    // A refused header releases the file and clears the record.
    uint8_t f[framesize] = {};
    makeheader(f, 0, -1, "", f + framestat_at);
    starttransfer(*port->transfer, f);
    port->transfer->id = 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzscratchdir(argc, argv);
    fuzzapp& app = fuzzstart();
    plat = &app.desktop;
    dlg = &app.ctx.layout;
    ref = new editor;
    port = &app.ctx.line;
    std::strcpy(port->portname, "ttyFUZZ");
    std::strcpy(port->portlabel, "ttyFUZZ");
    port->onreceive = processreceived;
    port->active = 1;   // no descriptor: replies fail and say so
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return -1;
    editor* e = fuzzbegininput(200, 300);
    resetreceiver();
    port->rxfill = 0;
    port->rxused = 0;
    fuzzreader in{data, size};
    std::string stream;   // bytes on the wire not yet read
    int steps = 0;
    while (in.more() && steps++ < 300) {
        uint8_t op = in.byte();
        switch (op % 8) {
        case 0:
        case 1: {   // a read of some of what is on the wire
            size_t k = std::min<size_t>(stream.size(), size_t(in.byte()) * 4 + 1);
            if (k) {
                deliver(stream, k);
                stream.erase(0, k);
            }
            break;
        }
        case 2:
            stream += in.bytes();
            break;
        case 3:
            frame(stream, in, true);
            break;
        case 4:
        case 5:
            frame(stream, in, false);
            break;
        case 6: {   // a whole small file: header and every data frame in order
            std::string name = in.bytes();
            uint8_t f[framesize] = {}, rec[statrecordsize] = {};
            int64_t id = 100 + in.byte();
            int64_t fsize = in.byte() * 7;
            makeheader(f, id, fsize, name.c_str(), rec);
            stream.append(reinterpret_cast<const char*>(f), framesize);
            uint8_t fill = in.byte();
            for (int64_t k = 0; k * packetbytes < fsize; k++) {
                std::memset(f + framedata_at, fill + int(k), packetbytes);
                setindex(f, k);
                stream.append(reinterpret_cast<const char*>(f), framesize);
            }
            break;
        }
        default:    // the question-mark lines and the acknowledgement as text
            for (int i = 0; i < (in.byte() & 3); i++) stream += questionline;
            stream.append(reinterpret_cast<const char*>(transferack), sizeof transferack);
            break;
        }
        checkreceiver();
        checkeditor(e, steps % 8 == 0 ? ref : nullptr);
    }
    if (!stream.empty()) deliver(stream, stream.size());
    checkreceiver();
    checkeditor(e, ref);
    plat->reset();
    return 0;
}
