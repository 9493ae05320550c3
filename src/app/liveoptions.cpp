#include "app/liveoptions.h"
#include "app/context.h"
#include "base/plainfile.h"
#include "base/textconv.h"
#include "base/uilock.h"
#include "editor/editor.h"
#include "options/hexsend.h"
#include <algorithm>
#include <ctime>

namespace {
constexpr int32_t formatchunk = 16384;   // received bytes formatted at a time
constexpr size_t wordsmax = 4096;        // bytes of lumi.txt looked at, as for the port and rate
} // namespace

void liveoptions::optiontap::read(const char* bytes, int32_t n) {
    log.take(bytes, n);
    if (stamping.load(std::memory_order_relaxed)) clocktext(clock);
}

void liveoptions::optiontap::idle() {
    std::string why;
    if (!log.tick(steadyms(), &why)) owner.failed(why);
}

bool liveoptions::optiontap::text(const char* bytes, int32_t n) {
    editor* e = owner.ctx.win.edit;
    if (!e || (!format.hex && !format.stamps)) return false;
    if (out.empty()) out.resize(size_t(formatchunk) * rxformatgrowth);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes);
    while (n > 0) {
        int32_t k = std::min(n, formatchunk);
        e->addreceived(out.data(), format.format(p, k, clock, out.data()));
        p += k;
        n -= k;
    }
    return true;
}

void liveoptions::optiontap::closed() {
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
    ctx.line.tap.store(logging || tap.format.hex || tap.format.stamps ? &tap : nullptr, std::memory_order_release);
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

void liveoptions::turnon(const optionset& o) {
    uiguard guard(uilock());
    if (!o.logpath.empty()) {
        logpath = o.logpath;
        if (!tap.log.isopen() || tap.log.path() != logpath) openlog(logpath);
    }
    if (o.timestamps) tap.format.stamps = true;
    if (o.hex) tap.format.hex = true;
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
    case optionkind::hex: tap.format.hex = on; break;
    case optionkind::hexsend: hexsend = on; break;
    }
    tap.stamping = tap.format.stamps;
    install();
}
