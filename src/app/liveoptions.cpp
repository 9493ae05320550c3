#include "app/liveoptions.h"
#include "app/context.h"
#include "base/plainfile.h"
#include "base/textconv.h"
#include "base/uilock.h"
#include "editor/editor.h"
#include "options/hexsend.h"
#include <algorithm>
#include <cstring>
#include <ctime>

namespace {
constexpr int32_t formatchunk = 16384;   // received bytes formatted at a time
constexpr size_t wordsmax = 4096;        // bytes of lumi.txt looked at, as for the port and rate
} // namespace

namespace {
uint16_t markof(const textcolour& c) {
    return colourmark::make(c.fore == colourdefault ? -1 : c.fore, c.back == colournone ? -1 : c.back, c.bold);
}
} // namespace

void liveoptions::optiontap::read(const char* bytes, int32_t n) {
    log.take(bytes, n);
    if (stamping.load(std::memory_order_relaxed)) {
        clocktext(clock);
        readms.store(steadyms(), std::memory_order_relaxed);
    }
}

void liveoptions::optiontap::idle() {
    // A sequence cut off by a silent line: after a while its bytes are text.
    int64_t at = flushat.load(std::memory_order_relaxed);
    if (at >= 0 && steadyms() >= at) {
        uiguard guard(uilock());
        uint8_t bytes[escapelimit];
        colourchange change[1];
        textcolour before = escapes.shown;
        escapeshown r = escapes.flush(steadyms(), bytes, change);
        show(r.text, r.length, change, r.changes, before, clock, readms.load(std::memory_order_relaxed));
        noteheld();
    }
    std::string why;
    if (!log.tick(steadyms(), &why)) owner.failed(why);
}

bool liveoptions::optiontap::text(const char* bytes, int32_t n) {
    editor* e = owner.ctx.win.edit;
    if (!e || n <= 0) return false;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes);
    if (colouring()) {
        // Text without a sequence, in the received colour, with nothing
        // held: the editor takes it as it is, at the cost of one memchr.
        if (!format.stamps && escapes.heldlength == 0 && escapes.colour == textcolour{} &&
            escapes.shown == textcolour{} && !std::memchr(bytes, 0x1B, size_t(n)))
            return false;
        if (shown.empty()) {
            shown.resize(size_t(escapetextroom(formatchunk)));
            changes.resize(size_t(escapechangeroom(formatchunk)));
        }
        int64_t now = steadyms();
        while (n > 0) {
            int32_t k = std::min(n, formatchunk);
            textcolour before = escapes.shown;
            escapeshown r = escapes.filter(p, k, now, shown.data(), changes.data());
            show(r.text, r.length, changes.data(), r.changes, before, clock, readms.load(std::memory_order_relaxed));
            p += k;
            n -= k;
        }
        noteheld();
        return true;
    }
    if (!format.hex && !format.stamps) return false;
    if (out.size() < size_t(formatchunk) * rxformatgrowth) out.resize(size_t(formatchunk) * rxformatgrowth);
    int64_t ms = readms.load(std::memory_order_relaxed);
    while (n > 0) {
        int32_t k = std::min(n, formatchunk);
        e->addreceived(out.data(), format.format(p, k, clock, out.data(), ms));
        p += k;
        n -= k;
    }
    return true;
}

void liveoptions::optiontap::show(const uint8_t* bytes, int32_t length, const colourchange* changed, int32_t count,
                                  const textcolour& before, const char* clk, int64_t ms) {
    editor* e = owner.ctx.win.edit;
    if (!e || length <= 0) return;
    runs.clear();
    uint16_t last = 0;   // the mark of the runs so far
    auto setmark = [&](int32_t at, uint16_t m) {
        if (m == last) return;
        runs.push_back({at, m});
        last = m;
    };
    if (!format.stamps) {
        setmark(0, markof(before));
        for (int32_t i = 0; i < count; i++) setmark(changed[i].at, markof(changed[i].colour));
        e->addreceived(reinterpret_cast<const char*>(bytes), length, runs.data(), int32_t(runs.size()));
        return;
    }
    // Stamped line by line: a stamp keeps the received colour, the line's
    // text after it takes the colour the sequences gave it.
    size_t room = size_t(length) * rxformatgrowth;
    if (out.size() < room) out.resize(room);
    uint16_t current = markof(before);
    int32_t i = 0, next = 0, o = 0;
    while (i < length) {
        while (next < count && changed[next].at <= i) current = markof(changed[next++].colour);
        int32_t end = next < count ? changed[next].at : length;
        const void* lf = std::memchr(bytes + i, '\n', size_t(end - i));
        int32_t stop = lf ? int32_t(static_cast<const uint8_t*>(lf) - bytes) + 1 : end;
        if (format.linestart) setmark(o, 0);
        int32_t w = format.format(bytes + i, stop - i, clk, out.data() + o, ms);
        // No hex while colouring: what is not the bytes is the stamp.
        setmark(o + w - (stop - i), current);
        o += w;
        i = stop;
    }
    e->addreceived(out.data(), o, runs.data(), int32_t(runs.size()));
}

void liveoptions::optiontap::noteheld() { flushat.store(escapes.deadline(), std::memory_order_relaxed); }

void liveoptions::optiontap::flushescapes() {
    if (escapes.heldlength > 0) {
        uint8_t bytes[escapelimit];
        colourchange change[1];
        textcolour before = escapes.shown;
        escapeshown r = escapes.flush(escapes.lastbyte + escapetimeout, bytes, change);
        // Not on the connection thread: the stamp's time is now, not the
        // last read's (whose clock that thread may be writing).
        char now[clocktextsize];
        clocktext(now);
        show(r.text, r.length, change, r.changes, before, now, steadyms());
    }
    noteheld();
}

void liveoptions::optiontap::closed() {
    // Nothing the line brought is swallowed: a sequence it left unfinished
    // is text.
    flushescapes();
    escapes.reset();
    noteheld();
    std::string why;
    if (!log.flush(&why)) owner.failed(why);
}

void liveoptions::failed(const std::string& why) {
    ctx.status.show(why, false);
    uiguard guard(uilock());
    install();
}

// Puts the hooks in place for the options now on. Ui lock held.
void liveoptions::install() {
    bool logging = tap.log.isopen();
    bool tapping = logging || tap.format.hex || tap.format.stamps || !tap.raw;
    ctx.line.tap.store(tapping ? &tap : nullptr, std::memory_order_release);
    editor* e = ctx.win.edit;
    if (!e) return;
    if (!hexsend && !tap.format.stamps) {
        e->enterfunc = nullptr;
        return;
    }
    e->enterfunc = [this, e](const char* typed, int32_t n, char* message, int32_t cap) {
        if (hexsend) {
            std::vector<uint8_t> bytes(size_t(n) / 2 + 1);
            hexline r = parsehexline(typed, n, bytes.data());
            if (r.fault != hexfault::none) {
                hexfaulttext(r, typed, n, message, cap);
                return enteraction::refused;
            }
            if (r.count > 0 && e->sendfunc) e->sendfunc(reinterpret_cast<const char*>(bytes.data()), uint32_t(r.count));
            tap.format.typedsend();
            return enteraction::handled;
        }
        tap.format.typedsend();
        return enteraction::astyped;
    };
}

void liveoptions::openlog(const std::string& path) {
    std::string why;
    if (!tap.log.open(path.c_str(), &why)) {
        ctx.status.show(why, false);
        return;
    }
    ctx.status.show("接收记录写入" + shownname(path), false);
}

void liveoptions::begin() {
    uiguard guard(uilock());
    install();
}

void liveoptions::connected() {
    tap.format.connected(steadyms());
    tap.flushescapes();
    tap.escapes.reset();
    tap.noteheld();
}

void liveoptions::turnon(const optionset& o) {
    uiguard guard(uilock());
    if (!o.logpath.empty()) {
        logpath = o.logpath;
        if (!tap.log.isopen() || tap.log.path() != logpath) openlog(logpath);
    }
    if (o.timestamps) {
        tap.format.stamps = true;
        tap.format.form = o.timestampform;
    }
    if (o.hex || o.raw) tap.flushescapes();
    if (o.hex) tap.format.hex = true;
    if (o.raw) tap.raw = true;
    if (o.hexsend) hexsend = true;
    tap.stamping = tap.format.stamps;
    install();
}

void liveoptions::connectoptions() {
    if (!wordsfromconfig) return;
    plainopen why;
    int fd = openplainread("lumi.txt", &why);
    if (fd < 0) return;
    std::vector<char> text(wordsmax + 1, 0);
    long n = readplain(fd, text.data(), wordsmax);
    closeplain(fd);
    if (n <= 0) return;
    optionset o;
    readoptionwords(text.data(), &o);
    turnon(o);
}

bool liveoptions::on(optionkind k) {
    uiguard guard(uilock());
    switch (k) {
    case optionkind::log: return tap.log.isopen();
    case optionkind::timestamps: return tap.format.stamps;
    case optionkind::hex: return tap.format.hex;
    case optionkind::hexsend: return hexsend;
    case optionkind::raw: return tap.raw;
    }
    return false;
}

void liveoptions::set(optionkind k, bool on) {
    uiguard guard(uilock());
    switch (k) {
    case optionkind::log:
        if (on == tap.log.isopen()) break;
        if (on) {
            // Named now, so that the status bar says which file it is; later
            // turns of the menu go on in the same file.
            if (logpath.empty()) logpath = timedlogname(int64_t(std::time(nullptr)));
            openlog(logpath);
        } else {
            std::string why;
            if (tap.log.close(&why)) ctx.status.show("接收记录已关闭", 0);
            else ctx.status.show(why, false);
        }
        break;
    case optionkind::timestamps:
        if (on && !tap.format.stamps) {
            // Received text goes in at sendfrom: a line begun there without
            // stamps gets none in its middle.
            editor* e = ctx.win.edit;
            tap.format.linestart = !e || e->sendfrom == 0 || e->text[e->sendfrom - 1] == '\n';
        }
        tap.format.stamps = on;
        break;
    case optionkind::hex:
    case optionkind::raw: {
        // The bytes the filter holds go out as text before it stops, and it
        // starts again from no colour.
        bool before = tap.colouring();
        (k == optionkind::hex ? tap.format.hex : tap.raw) = on;
        if (before && !tap.colouring()) tap.flushescapes();
        if (!before && tap.colouring()) {
            tap.escapes.reset();
            tap.noteheld();
        }
        break;
    }
    case optionkind::hexsend: hexsend = on; break;
    }
    tap.stamping = tap.format.stamps;
    install();
}
