#include "transfer/xymodem.h"
#include <climits>
#include <cstring>

namespace {

constexpr int64_t never = INT64_MAX;
constexpr int64_t numbermax = int64_t(1) << 53;   // larger sizes and times are not believed
constexpr uint8_t backspace = 0x08;

struct crctable {
    uint16_t t[256];
    constexpr crctable() : t() {
        for (int i = 0; i < 256; i++) {
            uint16_t c = uint16_t(i << 8);
            for (int k = 0; k < 8; k++) c = uint16_t(c & 0x8000 ? (c << 1) ^ 0x1021 : c << 1);
            t[i] = c;
        }
    }
};
constexpr crctable crcs;

struct filler {
    uint8_t sub[1024];
    uint8_t can[modemcancels];
    constexpr filler() : sub(), can() {
        for (uint8_t& b : sub) b = modemsub;
        for (uint8_t& b : can) b = modemcan;
    }
};
constexpr filler fill;

// Digits of base at data[i..length) into v (-1 when above numbermax); i
// moves past them. False when there are none.
bool digits(const uint8_t* data, int32_t length, int32_t& i, int base, int64_t& v) {
    int32_t from = i;
    v = 0;
    for (; i < length && data[i] >= '0' && data[i] < '0' + base; i++) {
        if (v >= 0) v = v * base + (data[i] - '0');
        if (v > numbermax) v = -1;
    }
    return i > from;
}

int32_t text(char* p, uint64_t v, int base) {
    char d[24];
    int32_t n = 0;
    do {
        d[n++] = char('0' + v % base);
        v /= base;
    } while (v);
    for (int32_t i = 0; i < n; i++) p[i] = d[n - 1 - i];
    return n;
}

void showname(modemprogress& p, const char* name, int32_t length) {
    int32_t n = length < modemnamemax ? length : modemnamemax;
    std::memcpy(p.name, name, size_t(n));
    p.name[n] = 0;
}

void counterror(modemprogress& p) {
    if (p.errors < INT32_MAX) p.errors++;
}

} // namespace

uint16_t modemcrc(const uint8_t* p, int32_t n) {
    uint16_t c = 0;
    for (int32_t i = 0; i < n; i++) c = uint16_t((c << 8) ^ crcs.t[((c >> 8) ^ p[i]) & 0xFF]);
    return c;
}

uint8_t modemsum(const uint8_t* p, int32_t n) {
    uint8_t s = 0;
    for (int32_t i = 0; i < n; i++) s = uint8_t(s + p[i]);
    return s;
}

int32_t makeblock(uint8_t* b, uint8_t number, int32_t length, bool crc) {
    b[0] = length == 1024 ? modemstx : modemsoh;
    b[1] = number;
    b[2] = uint8_t(255 - number);
    int32_t n = 3 + length;
    if (crc) {
        uint16_t c = modemcrc(b + 3, length);
        b[n++] = uint8_t(c >> 8);
        b[n++] = uint8_t(c);
    } else {
        b[n++] = modemsum(b + 3, length);
    }
    return n;
}

bool checkblock(const uint8_t* b, int32_t total, bool crc) {
    if (total < 1) return false;
    int32_t length = b[0] == modemstx ? 1024 : b[0] == modemsoh ? 128 : 0;
    if (length == 0 || total != 3 + length + (crc ? 2 : 1)) return false;
    if (uint8_t(b[1] ^ b[2]) != 0xFF) return false;
    if (crc) return modemcrc(b + 3, length) == uint16_t(b[3 + length] << 8 | b[4 + length]);
    return modemsum(b + 3, length) == b[3 + length];
}

int32_t makeheader(const modemfile& f, uint8_t* data, int32_t room) {
    std::memset(data, 0, size_t(room));
    const char* name = f.name ? f.name : "";
    int32_t n = 0;
    while (n < f.namelength && n < modemnamemax && name[n]) n++;
    char fields[48];
    int32_t t = 0;
    if (f.size >= 0) {
        t = text(fields, uint64_t(f.size), 10);
        if (f.mtime >= 0) {
            fields[t++] = ' ';
            t += text(fields + t, uint64_t(f.mtime), 8);
        }
    }
    // The fields end with a NUL of their own, so that no reader runs on.
    if (n + 1 + t + 1 > room) return -1;
    std::memcpy(data, name, size_t(n));
    std::memcpy(data + n + 1, fields, size_t(t));
    return n + 1 + t + 1;
}

bool readheader(const uint8_t* data, int32_t length, modemfile& f) {
    int32_t i = 0;
    while (i < length && data[i]) i++;
    f.name = reinterpret_cast<const char*>(data);
    f.namelength = i;
    f.size = -1;
    f.mtime = -1;
    if (i == 0) return false;
    i++;
    int64_t v;
    if (digits(data, length, i, 10, v)) {
        f.size = v;
        if (i < length && data[i] == ' ') {
            i++;
            if (digits(data, length, i, 8, v)) f.mtime = v;
        }
    }
    return true;
}

// ---------------------------------------------------------------- both ends

void modemline::sent(int32_t n) {
    if (n <= 0) return;
    if (n > outlength()) n = outlength();
    outstart += n;
    if (outstart == outend) outstart = outend = 0;
}

bool modemline::room() {
    if (outstart > 0) {
        std::memmove(out, out + outstart, size_t(outend - outstart));
        outend -= outstart;
        outstart = 0;
    }
    // What one step may emit: a block and a cancel behind it, plus a cancel
    // the caller may still add.
    return outend <= modemoutcapacity - modemblockbytes - 2 * modemcancels - 1;
}

void modemline::emit(const uint8_t* p, int32_t n) {
    if (outend + n > modemoutcapacity) room();
    // room() was true before the step began, so this always fits; the cut is
    // only there to keep a mistake from writing past the buffer.
    if (outend + n > modemoutcapacity) n = modemoutcapacity - outend;
    std::memcpy(out + outend, p, size_t(n));
    outend += n;
}

void modemline::finish(modemend e, bool cancel) {
    if (finished()) return;
    end = e;
    if (cancel) emit(fill.can, modemcancels);
}

// ---------------------------------------------------------------- sender

modemsender::modemsender(modemprotocol protocol, modemsource& files) : protocol(protocol), files(files) {}

void modemsender::start(int64_t nowms) {
    now = nowms;
    at = stage::ask;
    deadline = now + modemstartms;
    modemfile f;
    more = files.next(f);
    if (protocol != modemprotocol::ymodem) {
        if (!more) {
            fail(modemend::refused);
            return;
        }
        f.namelength = 0;   // XMODEM carries no name
        adopt(f);
        more = false;
        return;
    }
    if (more) {
        adopt(f);
        if (!finished()) {
            showname(progress, following.name, following.namelength);
            progress.total = following.size;
        }
    }
}

// Takes f as the file the next block 0 announces (YMODEM) or as the file
// itself (XMODEM): its name is kept, as the source's may not stay valid.
void modemsender::adopt(const modemfile& f) {
    const char* name = f.name ? f.name : "";
    int32_t n = 0;
    while (n < f.namelength && n < modemnamemax && name[n]) n++;
    std::memcpy(followingname, name, size_t(n));
    followingname[n] = 0;
    following = f;
    following.name = followingname;
    following.namelength = n;
    if (protocol == modemprotocol::ymodem && n == 0) {
        fail(modemend::refused);   // an empty name would end the batch
        return;
    }
    if (protocol != modemprotocol::ymodem) {
        size = f.size;
        progress.total = f.size;
    }
}

// The receiver is told by CAN when the sender gives up on a line that may
// still work; not when the peer cancelled, went away at the end, or before
// anything was said.
void modemsender::fail(modemend e) {
    bool cancel = e == modemend::errors || e == modemend::timeout || e == modemend::readfailed ||
                  (e == modemend::refused && at != stage::ask);
    finish(e, cancel);
}

void modemsender::sendblock(kind k) {
    block = k;
    tries = 1;
    naked = false;
    emit(buf, buflength);
    at = stage::reply;
    deadline = now + modemreplyms;
}

void modemsender::resend() {
    if (tries >= modemtries) {
        fail(block == kind::last ? modemend::unacknowledged : naked ? modemend::errors : modemend::timeout);
        return;
    }
    tries++;
    counterror(progress);
    emit(buf, buflength);
    at = stage::reply;
    deadline = now + modemreplyms;
}

// Block 0 for the file adopted last, or the empty one that ends the batch.
void modemsender::header(bool have) {
    modemfile none;
    const modemfile& f = have ? following : none;
    if (have) {
        size = f.size;
        offset = 0;
        number = 1;
        showname(progress, f.name, f.namelength);
        progress.total = f.size;
        progress.done = 0;
    }
    int32_t length = 128;
    if (makeheader(f, buf + 3, 128) < 0) {
        length = 1024;
        makeheader(f, buf + 3, 1024);   // always fits: the name is cut at modemnamemax
    }
    buflength = makeblock(buf, 0, length, crc);
    datalength = 0;
    sendblock(have ? kind::header : kind::last);
}

void modemsender::nextdata() {
    int32_t length = protocol == modemprotocol::xmodem ? 128 : 1024;
    int32_t want = length;
    if (size >= 0) {
        int64_t left = size - offset;
        if (left <= 0) {
            sendeot();
            return;
        }
        // A short tail costs fewer bytes on the line in small blocks, and
        // leaves an XMODEM receiver less padding.
        if (length == 1024 && left <= modemtailbytes) length = 128;
        want = left < length ? int32_t(left) : length;
    }
    int32_t got = files.read(offset, buf + 3, want);
    if (got < 0 || got > want || (size >= 0 && got != want)) {
        fail(modemend::readfailed);
        return;
    }
    if (got == 0) {
        sendeot();
        return;
    }
    std::memset(buf + 3 + got, modemsub, size_t(length - got));
    datalength = got;
    buflength = makeblock(buf, number, length, crc);
    sendblock(kind::data);
}

void modemsender::sendeot() {
    if (protocol == modemprotocol::ymodem) {
        // Known before the end, so that an end that goes wrong can say
        // whether any file was left unsent.
        modemfile f;
        more = files.next(f);
        if (more) {
            adopt(f);
            if (finished()) return;
        }
    }
    at = stage::eot;
    block = kind::eot;
    tries = 1;
    emit(modemeot);
    endby = now + modemendms;
    deadline = now + modemeotms;
}

void modemsender::take(uint8_t b) {
    bool twice = can && b == modemcan;
    can = b == modemcan;
    if (twice) {
        finish(modemend::peercancelled, false);
        return;
    }
    bool ask = b == modemcrcask || b == modemnak;
    if (at == stage::settle) {
        quietfrom = now;
        if (ask) asked = true;
        return;
    }
    // The bytes read together with one that made the sender send arrived
    // before that went out: none of them can answer it.
    if (answered) return;
    switch (at) {
    case stage::ask:
        // Acted on at the end of the read: the last ask says what the
        // receiver wants now (it may have given up on CRCs meanwhile).
        if (ask) {
            asked = true;
            crc = b == modemcrcask;
        }
        return;
    case stage::reply:
        if (b == modemack) {
            acked();
        } else if (ask) {
            if (first && !crc && b == modemcrcask) {
                // A receiver still asking with 'C' wants CRCs. (A NAK says
                // nothing about the check: receivers in either mode send it.)
                crc = true;
                buflength = makeblock(buf, buf[1], buf[0] == modemstx ? 1024 : 128, crc);
            }
            naked = true;
            resend();
        }
        return;
    case stage::settle:
        return;
    case stage::go:
        if (ask) nextdata();
        return;
    case stage::eot:
        if (b == modemack) {
            acked();
        } else if (b == modemnak) {
            // Some receivers NAK the first EOT to be sure of it.
            tries++;
            emit(modemeot);
            deadline = now + modemeotms;
        } else if (b == modemcrcask && protocol == modemprotocol::ymodem) {
            // The receiver asks for the next file: it took the EOT, and
            // only its ACK was lost.
            progress.files++;
            header(more);
        }
        return;
    case stage::next:
        if (ask) header(more);
        return;
    }
}

void modemsender::acked() {
    first = false;
    if (block == kind::last) {
        finish(modemend::done, false);
        return;
    }
    if (block == kind::data) {
        offset += datalength;
        progress.done = offset;
        number++;
    }
    if (block == kind::eot) {
        progress.files++;
        if (protocol != modemprotocol::ymodem) {
            finish(modemend::done, false);
            return;
        }
    }
    if (tries == 1) {
        proceed(false);
        return;
    }
    // It went out more than once: this ACK may answer an earlier copy, and
    // the receiver's answer to a later one may still be on its way. Taken
    // for the reply to what goes next, it would put the sender a step ahead
    // of the receiver from then on. So the line has to go quiet first.
    at = stage::settle;
    asked = false;
    quietfrom = now;
    settleby = now + modemreplyms;
}

// After an ACK: the next data block, or the wait for the receiver's ask
// (unless it came already) after block 0 and after an EOT.
void modemsender::proceed(bool ask) {
    if (block == kind::data) {
        nextdata();
    } else if (block == kind::header) {
        if (ask) {
            nextdata();
        } else {
            at = stage::go;
            deadline = now + modemreplyms;
        }
    } else if (ask) {
        header(more);
    } else {
        at = stage::next;
    }
}

void modemsender::tick(int64_t nowms) {
    if (nowms > now) now = nowms;
    if (finished() || !room()) return;
    switch (at) {
    case stage::ask:
        if (now >= deadline) fail(modemend::timeout);
        break;
    case stage::reply:
        if (block == kind::last && now >= endby) fail(modemend::unacknowledged);
        else if (now >= deadline) resend();
        break;
    case stage::settle:
        if (now >= quietfrom + modemquietms || now >= settleby) proceed(asked);
        break;
    case stage::go:
        if (now >= deadline) resend();   // block 0 again: its ACK or the 'C' was lost
        break;
    case stage::eot:
        if (now >= endby) {
            fail(more ? modemend::timeout : modemend::unacknowledged);
        } else if (now >= deadline) {
            tries++;
            emit(modemeot);
            deadline = now + modemeotms;
        }
        break;
    case stage::next:
        if (now >= endby) fail(more ? modemend::timeout : modemend::unacknowledged);
        break;
    }
}

int64_t modemsender::wake() const {
    if (finished()) return never;
    switch (at) {
    case stage::ask:
    case stage::go:
        return deadline;
    case stage::reply:
        return block == kind::last && endby < deadline ? endby : deadline;
    case stage::settle:
        return quietfrom + modemquietms < settleby ? quietfrom + modemquietms : settleby;
    case stage::eot:
        return endby < deadline ? endby : deadline;
    case stage::next:
        return endby;
    }
    return never;
}

int32_t modemsender::receive(const uint8_t* p, int32_t n, int64_t nowms) {
    tick(nowms);
    answered = false;
    int32_t i = 0;
    for (; i < n && !finished(); i++) {
        if (!room()) break;
        int32_t before = outend;
        take(p[i]);
        if (outend > before) answered = true;
    }
    if (at == stage::ask && asked && !finished()) {
        asked = false;
        endby = now + modemendms;   // bounds an empty batch's end block
        if (protocol == modemprotocol::ymodem) header(more);
        else nextdata();
    }
    return finished() ? n : i;
}

void modemsender::cancel(int64_t nowms) {
    if (nowms > now) now = nowms;
    finish(modemend::cancelled, true);
}

// ---------------------------------------------------------------- receiver

modemreceiver::modemreceiver(modemprotocol protocol, modemsink& files) : protocol(protocol), files(files) {}

void modemreceiver::start(int64_t nowms) {
    now = nowms;
    lastbyte = now;
    header = protocol == modemprotocol::ymodem;
    startby = now + modemstartms;
    reply();
}

// Asks for a block: the first one (the asks of the start, which also choose
// the check), block 0 of the next file, or the one that was rejected.
void modemreceiver::reply() {
    uint8_t b = modemnak;
    if (!begun) {
        if (protocol == modemprotocol::ymodem) b = modemcrcask;
        else if (!sums && asks < modemcrcasks) b = modemcrcask;
        crc = b == modemcrcask;
    } else if (header) {
        b = modemcrcask;
    }
    emit(b);
    at = stage::wait;
    can = false;
    deadline = now + (begun ? modemreplyms : modemaskms);
}

void modemreceiver::ack() {
    emit(modemack);
    at = stage::wait;
    can = false;
    deadline = now + modemreplyms;
}

void modemreceiver::fail(modemend e, bool cancel) {
    if (finished()) return;
    if (open) {
        open = false;
        files.end(false);
    }
    finish(e, cancel);
}

void modemreceiver::reject(bool quiet) {
    counterror(progress);
    if (++bad >= modemtries) {
        fail(quiet ? modemend::timeout : modemend::errors, true);
        return;
    }
    reply();
}

// What follows a damaged block is swallowed until the line goes quiet, so
// that the rest of it is not read as blocks of its own.
void modemreceiver::purge() {
    at = stage::purge;
    purgeby = now + modemreplyms;
}

bool modemreceiver::release() {
    if (held == 0) return true;
    int32_t n = held;
    held = 0;
    progress.done += n;
    if (files.write(fill.sub, n)) return true;
    fail(modemend::writefailed, true);
    return false;
}

void modemreceiver::accept(const uint8_t* data, int32_t length) {
    if (!open) {
        modemfile f;
        namebuf[0] = 0;
        f.name = namebuf;
        progress.name[0] = 0;
        progress.total = -1;
        progress.done = 0;
        begun = true;
        if (!files.begin(f)) {
            fail(modemend::refused, true);
            return;
        }
        open = true;
        size = -1;
        number = 1;
        fileblocks = 0;
    }
    int32_t n = length;
    if (size >= 0) {
        int64_t left = size - progress.done;
        n = left < 0 ? 0 : left < length ? int32_t(left) : length;
    }
    int32_t keep = n;
    if (dropsub && size < 0) {
        if (!release()) return;
        while (keep > 0 && data[keep - 1] == modemsub) keep--;
    }
    if (keep > 0) {
        progress.done += keep;
        if (!files.write(data, keep)) {
            fail(modemend::writefailed, true);
            return;
        }
    }
    held = n - keep;
    fileblocks++;
    number++;
    bad = 0;
    ack();
}

void modemreceiver::acceptheader(const uint8_t* data, int32_t length) {
    modemfile f;
    begun = true;
    bad = 0;
    if (!readheader(data, length, f)) {
        emit(modemack);
        at = stage::wait;
        finish(modemend::done, false);
        return;
    }
    std::memcpy(namebuf, f.name, size_t(f.namelength));
    namebuf[f.namelength] = 0;
    f.name = namebuf;
    showname(progress, namebuf, f.namelength);
    progress.total = f.size;
    progress.done = 0;
    if (!files.begin(f)) {
        fail(modemend::refused, true);
        return;
    }
    open = true;
    header = false;
    size = f.size;
    mtime = f.mtime;
    namelength = f.namelength;
    number = 1;
    fileblocks = 0;
    held = 0;
    ack();
    emit(modemcrcask);
}

void modemreceiver::accepteot() {
    at = stage::wait;
    if (header) {
        // The EOT of a file already ended: its ACK was lost. Count it, so
        // that a sender repeating it for ever is not waited on for ever.
        if (begun && ++bad >= modemtries) {
            fail(modemend::errors, true);
            return;
        }
        ack();
        emit(modemcrcask);
        if (!begun) deadline = now + modemaskms;
        return;
    }
    if (!open) {
        // XMODEM: an EOT before any block is an empty file.
        modemfile f;
        namebuf[0] = 0;
        f.name = namebuf;
        progress.total = -1;
        progress.done = 0;
        begun = true;
        if (!files.begin(f)) {
            fail(modemend::refused, true);
            return;
        }
        open = true;
    }
    held = 0;   // with dropsub: the SUB bytes that ended the last block were padding
    open = false;
    if (!files.end(true)) {
        fail(modemend::writefailed, true);
        return;
    }
    progress.files++;
    bad = 0;
    ack();
    if (protocol == modemprotocol::ymodem) {
        header = true;
        emit(modemcrcask);
    } else {
        finish(modemend::done, false);
    }
}

// Before XMODEM's first block the sender may have answered a 'C' that the
// receiver's switch to NAK crossed. (Not the other way round: a block one
// byte short of a CRC block passes as a block with a sum one time in 256.)
bool modemreceiver::firstblock() const { return !begun && protocol != modemprotocol::ymodem && !finished(); }

void modemreceiver::complete() {
    at = stage::wait;
    if (firstblock() && !crc) crc = have == need;   // else it stopped a byte short: a sum
    bool good = checkblock(buf, have, crc);
    int32_t length = buf[0] == modemstx ? 1024 : 128;
    uint8_t n = buf[1];
    if (finished()) {
        // Done: only a repeated end of the batch is answered.
        modemfile f;
        if (good && protocol == modemprotocol::ymodem && n == 0 && !readheader(buf + 3, length, f)) emit(modemack);
        return;
    }
    if (!good) {
        purge();
        return;
    }
    if (header) {
        if (n == 0) acceptheader(buf + 3, length);
        else reject(false);
        return;
    }
    if (n == number) {
        accept(buf + 3, length);
        return;
    }
    bool repeat = fileblocks > 0 ? n == uint8_t(number - 1) : protocol == modemprotocol::ymodem && n == 0 && sameheader();
    if (!repeat) {
        reject(false);
        return;
    }
    // The last block again: its ACK was lost. Taken once already; a peer
    // that repeats it for ever still runs out of tries.
    if (++bad >= modemtries) {
        fail(modemend::errors, true);
        return;
    }
    ack();
    if (fileblocks == 0) emit(modemcrcask);   // block 0 again: the 'C' after it too
}

// Whether block 0 in buf announces the file begun last: a repeat of its
// block 0, not the next file's (which would mean its EOT was missed).
bool modemreceiver::sameheader() {
    modemfile f;
    readheader(buf + 3, buf[0] == modemstx ? 1024 : 128, f);
    return f.namelength == namelength && std::memcmp(f.name, namebuf, size_t(namelength)) == 0 && f.size == size &&
           f.mtime == mtime;
}

void modemreceiver::take(uint8_t b) {
    switch (at) {
    case stage::wait:
        if (b == modemsoh || b == modemstx) {
            buf[0] = b;
            have = 1;
            // Asking with NAK, XMODEM's first block is read as long as one
            // with a CRC; one with a sum is found when the line goes quiet
            // a byte short.
            need = 3 + (b == modemstx ? 1024 : 128) + (crc || firstblock() ? 2 : 1);
            canrun = 0;
            can = false;
            at = stage::block;
            return;
        }
        if (finished()) {
            if (b == modemeot) emit(modemack);
            return;
        }
        if (b == modemeot) {
            can = false;
            at = stage::eot;
            return;
        }
        if (b == modemcan) {
            if (can) fail(modemend::peercancelled, false);
            can = true;
            return;
        }
        can = false;
        // Before the first block, a terminal's chatter; after it, the rest
        // of a block whose start was lost.
        if (begun) {
            canrun = 0;
            purge();
        }
        return;
    case stage::block:
        buf[have++] = b;
        break;
    case stage::purge:
        break;
    case stage::eot:
        if (b == modemeot) {
            accepteot();
            return;
        }
        // Bytes right behind an EOT: it was a damaged block start.
        canrun = 0;
        purge();
        break;
    }
    // What a purge or a block swallowed may be the peer cancelling: a run
    // of CAN, perhaps followed by backspaces that wipe them off a terminal.
    if (b == modemcan) {
        if (canrun < modemtries) canrun++;
    } else if (b != backspace) {
        canrun = 0;
    }
    if (at == stage::block && have == need) complete();
}

void modemreceiver::tick(int64_t nowms) {
    if (nowms > now) now = nowms;
    if (finished()) {
        if (at == stage::block && now >= lastbyte + modemquietms) at = stage::wait;
        return;
    }
    if (!room()) return;
    switch (at) {
    case stage::wait:
        if (!begun) {
            if (now >= startby) {
                fail(modemend::timeout, true);
            } else if (now >= deadline) {
                asks++;
                reply();
            }
        } else if (now >= deadline) {
            reject(true);
        }
        break;
    case stage::block:
    case stage::purge:
        if (now >= lastbyte + modemquietms || (at == stage::purge && now >= purgeby)) {
            if (canrun >= 2) fail(modemend::peercancelled, false);
            else if (at == stage::block && firstblock() && !crc && have == need - 1) complete();
            else reject(false);
        }
        break;
    case stage::eot:
        if (now >= lastbyte + modemquietms) accepteot();
        break;
    }
}

int64_t modemreceiver::wake() const {
    if (finished()) return at == stage::block ? lastbyte + modemquietms : never;
    switch (at) {
    case stage::wait:
        return !begun && startby < deadline ? startby : deadline;
    case stage::block:
    case stage::eot:
        return lastbyte + modemquietms;
    case stage::purge:
        return lastbyte + modemquietms < purgeby ? lastbyte + modemquietms : purgeby;
    }
    return never;
}

int32_t modemreceiver::receive(const uint8_t* p, int32_t n, int64_t nowms) {
    tick(nowms);
    for (int32_t i = 0; i < n; i++) {
        if (finished() && end != modemend::done) return n;
        if (!room()) return i;
        lastbyte = now;
        take(p[i]);
    }
    return n;
}

void modemreceiver::cancel(int64_t nowms) {
    if (nowms > now) now = nowms;
    fail(modemend::cancelled, true);
}
