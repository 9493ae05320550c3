// One XMODEM or YMODEM transfer run to its end on a line: the engine of
// transfer/xymodem.h fed with each read as the line brought it, ticked when
// it asks to be, its output written, a stop request turned into a cancel,
// progress reported a few times a second. lumi runs it on a thread of its
// own, lumi-peer on its main thread; each brings its line as a modemwire.
#pragma once
#include "transfer/xymodem.h"
#include <atomic>
#include <cstdint>
#include <string>

constexpr int32_t modemlingerms = 2000;   // a receiver that is done still answers this long
constexpr int32_t modemshowms = 250;      // progress is reported this often
constexpr int32_t modemlookms = 100;      // a stop request is seen within this
constexpr int32_t modemdrainms = 2000;    // the last bytes get this long to leave the line
constexpr int32_t modemreadbytes = 4096;  // one read takes at most this
constexpr int32_t modempurgems = 5000;    // after a failed transfer the line is swallowed at most this long

// The line under a transfer.
struct modemwire {
    virtual ~modemwire() = default;
    // The bytes of one read, as the line brought them (the engine needs to
    // know which bytes came together), at most cap of them, waiting up to
    // waitms for them. The count, 0 when none came in time, -1 when the
    // line is gone or failed.
    virtual int32_t read(uint8_t* p, int32_t cap, int32_t waitms) = 0;
    // Writes all n bytes; false when the line failed (errno says why).
    virtual bool write(const uint8_t* p, int32_t n) = 0;
    // Waits, at most waitms, until the bytes written have left the line.
    virtual void drain(int32_t waitms) = 0;
};

// What a run tells its caller as it goes. From the running thread.
struct modemwatch {
    virtual ~modemwatch() = default;
    // Every modemshowms while the transfer runs, and once more at its end.
    virtual void progress(const modemprogress&, int64_t /*elapsedms*/) {}
    // The outcome is known (a receiver still answers the line for
    // modemlingerms before the run returns).
    virtual void ended(modemend, const modemprogress&) {}
};

struct modemoutcome {
    modemend end = modemend::running;
    bool linelost = false;   // the line failed under the transfer (it was then cancelled)
    int lineerror = 0;       // why, errno-style; 0 when the line said nothing
    modemprogress progress;
    int64_t ms = 0;          // from the start to the end
};

// Starts e (sender or receiver, not started yet) and runs it to its end on
// w: each read goes to the engine as it came, each wake-up is kept, the
// output is written whole. A set stop cancels it (the peer gets its CANs).
// A line that fails cancels it too, with linelost set. A receiver that ended
// done still answers the line for lingerms, so that a sender whose last ACK
// was lost hears it again. Before it returns, what was written has left the
// line (drained). After any other end than done, what the peer still had
// on its way (blocks behind a cancel, say) is read and dropped until the line
// has been quiet for modemquietms (modempurgems at most), so that it does not
// reach whoever has the line next. The wait for a read is never longer than
// modemlookms, so that stop is seen within that.
modemoutcome runmodem(modemsender& e, modemwire& w, const std::atomic<bool>& stop, modemwatch& watch);
modemoutcome runmodem(modemreceiver& e, modemwire& w, const std::atomic<bool>& stop, modemwatch& watch,
                      int32_t lingerms = modemlingerms);

// The bytes a run has moved across all its files, and their rate, from its
// progress reports.
struct modemmeter {
    int64_t bytes = 0;   // all files so far
    int64_t rate = 0;    // bytes per second since the first byte moved; 0 until known

    // The next report, elapsedms after the start.
    void see(const modemprogress& p, int64_t elapsedms);

private:
    int32_t files = 0;
    std::string name;            // of the file seen last
    int64_t filedone = 0, total = -1, before = 0, firstms = -1;
    bool counted = false;        // the file seen last is already in before
};
