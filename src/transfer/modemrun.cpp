#include "transfer/modemrun.h"
#include "base/clock.h"
#include <cerrno>
#include <climits>

namespace {

// The engine's output goes out whole; false when the line failed.
template <class engine> bool writeout(engine& e, modemwire& w, modemoutcome& o) {
    if (e.outlength() == 0) return true;
    errno = 0;
    if (!w.write(e.outbytes(), e.outlength())) {
        o.linelost = true;
        o.lineerror = errno;
        return false;
    }
    e.sent(e.outlength());
    return true;
}

template <class engine>
modemoutcome drive(engine& e, modemwire& w, const std::atomic<bool>& stop, modemwatch& watch, int32_t lingerms) {
    modemoutcome o;
    uint8_t in[modemreadbytes];
    const int64_t start = steadyms();
    int64_t now = start, shown = start, stopat = INT64_MAX;
    bool told = false;
    e.start(now);
    for (;;) {
        now = steadyms();
        if (stop.load() && !e.finished()) e.cancel(now);
        if (stop.load() && told) break;   // no more lingering either
        e.tick(now);
        if (!writeout(e, w, o)) break;
        if (now - shown >= modemshowms && !e.finished()) {
            shown = now;
            watch.progress(e.progress, now - start);
        }
        if (e.finished() && !told) {
            told = true;
            o.ms = now - start;
            watch.progress(e.progress, o.ms);
            watch.ended(e.end, e.progress);
            stopat = e.end == modemend::done ? now + lingerms : now;
        }
        if (now >= stopat) break;
        int64_t wake = e.wake() < stopat ? e.wake() : stopat;
        int64_t wait = wake - now;
        if (wait > modemlookms) wait = modemlookms;
        if (wait < 0) wait = 0;
        int32_t n = w.read(in, modemreadbytes, int32_t(wait));
        if (n < 0) {
            o.linelost = true;
            o.lineerror = errno;
            break;
        }
        now = steadyms();
        // The whole read goes in as one: the engine takes fewer bytes only
        // while its output waits to be written.
        int32_t at = 0;
        while (at < n) {
            at += e.receive(in + at, n - at, now);
            if (at < n && !writeout(e, w, o)) break;
        }
        if (o.linelost) break;
    }
    if (o.linelost && !e.finished()) {
        // Nothing more can reach the peer; the open file ends unfinished.
        e.cancel(now);
        e.sent(e.outlength());
    }
    if (!told) {
        o.ms = now - start;
        watch.progress(e.progress, o.ms);
        watch.ended(e.end, e.progress);
    }
    // The last ACK, or the CANs of a cancel, must be on the line before
    // anyone closes it.
    if (!o.linelost) w.drain(modemdrainms);
    if (!o.linelost && e.end != modemend::done) {
        // The peer may not have heard the end yet: its blocks in flight are
        // no text for whoever reads the line next.
        int64_t quietfrom = steadyms(), until = quietfrom + modempurgems;
        for (int64_t t = quietfrom; t < until && t - quietfrom < modemquietms; t = steadyms()) {
            int32_t n = w.read(in, modemreadbytes, int32_t(until - t < modemlookms ? until - t : modemlookms));
            if (n < 0) break;
            if (n > 0) quietfrom = steadyms();
        }
    }
    o.end = e.end;
    o.progress = e.progress;
    return o;
}

} // namespace

modemoutcome runmodem(modemsender& e, modemwire& w, const std::atomic<bool>& stop, modemwatch& watch) {
    return drive(e, w, stop, watch, 0);
}

modemoutcome runmodem(modemreceiver& e, modemwire& w, const std::atomic<bool>& stop, modemwatch& watch,
                      int32_t lingerms) {
    return drive(e, w, stop, watch, lingerms);
}

void modemmeter::see(const modemprogress& p, int64_t elapsedms) {
    bool newfile = p.done < filedone || name != p.name;
    if (p.files > files) {
        // A file ended since the last look: the one seen last counts whole
        // (its last blocks may have gone since), unless it is still the
        // current one.
        before += !newfile ? p.done : total >= 0 ? total : filedone;
        files = p.files;
        counted = !newfile;
    } else if (newfile) {
        if (!counted) before += filedone;
        counted = false;
    }
    name = p.name;
    filedone = p.done;
    total = p.total;
    bytes = before + (counted ? 0 : p.done);
    if (bytes > 0 && firstms < 0) firstms = elapsedms;
    int64_t span = firstms < 0 ? 0 : elapsedms - firstms;
    // The first moment's rate would be a guess from a block or two.
    if (span >= modemshowms) rate = bytes * 1000 / span;
}
