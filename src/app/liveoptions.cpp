// The options' state and the hooks they install: a receive tap on the serial
// thread while the log, the stamps or hex display are on, and the editor's
// Enter function while stamps or hex send are on. With everything off
// neither is installed, and lumi runs as if the options did not exist.
#include "app/liveoptions.h"
#include "app/bitmapwin.h"
#include "app/statusbar.h"
#include "base/uilock.h"
#include "editor/editview.h"
#include "options/capturelog.h"
#include "options/hexsend.h"
#include "options/rxformat.h"
#include "base/clock.h"
#include "base/plainfile.h"
#include "serial/rxtap.h"
#include <algorithm>
#include <atomic>
#include <vector>

namespace {
constexpr int32_t formatchunk = 16384;   // received bytes formatted at a time
constexpr size_t wordsmax = 4096;        // bytes of lumi.txt looked at, as for the port and rate

class optiontap : public receivetap {
public:
    capturelog log;
    rxformat format;                     // ui lock
    std::atomic<bool> stamping{false};   // format.stamps, for the read side
    char clock[clocktextsize] = "00:00:00.000";   // serial thread
    std::vector<char> out;               // serial thread

    void read(const char* bytes, int32_t n) override {
        log.take(bytes, n);
        if (stamping.load(std::memory_order_relaxed)) clocktext(clock);
    }

    void idle() override {
        std::string why;
        if (!log.tick(steadyms(), &why)) failed(why);
    }

    bool text(const char* bytes, int32_t n) override {
        editview* e = mainwin ? mainwin->mainedit : nullptr;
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

    void closed() override {
        std::string why;
        if (!log.flush(&why)) failed(why);
    }

    void failed(const std::string& why);
};

// Lives until the process ends, as the serial thread that uses it does.
optiontap& tap = *new optiontap;
std::string logpath;            // the last log named
bool hexsend = false;           // ui lock
bool wordsfromconfig = true;

void install();

void optiontap::failed(const std::string& why) {
    showstatus(why, false);
    uiguard guard(uilock());
    install();
}

enteraction enterline(const char* typed, int32_t n, char* message, int32_t cap) {
    editview* e = mainwin ? mainwin->mainedit : nullptr;
    if (hexsend) {
        std::vector<uint8_t> bytes(size_t(n) / 2 + 1);
        hexline r = parsehexline(typed, n, bytes.data());
        if (r.fault != hexfault::none) {
            hexfaulttext(r, typed, n, message, cap);
            return enteraction::refused;
        }
        if (r.count > 0 && e && e->sendfunc) e->sendfunc(reinterpret_cast<const char*>(bytes.data()), uint32_t(r.count));
        tap.format.typedsend();
        return enteraction::handled;
    }
    tap.format.typedsend();
    return enteraction::astyped;
}

// Puts the hooks in place for the options now on. Ui lock held.
void install() {
    bool logging = tap.log.isopen();
    setreceivetap(logging || tap.format.hex || tap.format.stamps ? &tap : nullptr);
    if (mainwin && mainwin->mainedit)
        mainwin->mainedit->enterfunc = hexsend || tap.format.stamps ? enterline : nullptr;
}

void openlog(const std::string& path) {
    std::string why;
    if (!tap.log.open(path.c_str(), &why)) {
        showstatus(why, false);
        return;
    }
    showstatus("接收记录写入" + path, false);
}
} // namespace

void turnonoptions(const optionset& o) {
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

void connectoptions() {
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
    turnonoptions(o);
}

void ignoreconfigwords() { wordsfromconfig = false; }

bool optionon(optionkind k) {
    uiguard guard(uilock());
    switch (k) {
    case optionkind::log: return tap.log.isopen();
    case optionkind::timestamps: return tap.format.stamps;
    case optionkind::hex: return tap.format.hex;
    case optionkind::hexsend: return hexsend;
    }
    return false;
}

void setoption(optionkind k, bool on) {
    uiguard guard(uilock());
    switch (k) {
    case optionkind::log:
        if (on == tap.log.isopen()) break;
        if (on) {
            openlog(logpath.empty() ? defaultlog : logpath);
        } else {
            std::string why;
            if (tap.log.close(&why)) showstatus("接收记录已关闭", 0);
            else showstatus(why, false);
        }
        break;
    case optionkind::timestamps:
        if (on && !tap.format.stamps) {
            // Received text goes in at sendfrom: a line begun there without
            // stamps gets none in its middle.
            editview* e = mainwin ? mainwin->mainedit : nullptr;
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
