// The capture log: every byte read from the line, appended to a file exactly
// as it arrived (transfer frames included). The serial thread hands the
// bytes over as each read returns; they reach the disk at least once a
// second, when the log is closed, and when the window closes.
//
// A failure to write closes the log; the serial thread's next tick answers
// the failure's text, for the status bar. Reception goes on either way. A
// file removed under the log (or with its folder) counts as a failure: the
// tick looks for its name every logflushms.
//
// The file standard error goes to is refused: the message log would write
// over the captured bytes.
//
// Threads: take runs on the serial thread under its read lock, tick on the
// serial thread with no lock, open and close on the window thread. The log's
// own lock is taken last and held only across the file calls.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>

struct appendfile;

constexpr int64_t logflushms = 1000;   // bytes wait at most this long for the disk

// The name of a log the user did not name, "lumi-YYYYMMDD-HHMMSS.log" at
// now (seconds since 1970 UTC) in local time: one per start of logging, so
// that it never meets another log (nor "lumi.log", which the README gives
// for standard error). "lumi-capture.log" when the time cannot be told.
std::string timedlogname(int64_t now);

class capturelog {
public:
    capturelog() = default;
    ~capturelog();
    capturelog(const capturelog&) = delete;
    capturelog& operator=(const capturelog&) = delete;

    // Opens (or creates) path for appending, closing a log that was open.
    // False with *why (GBK, for the status bar) when it could not be opened.
    bool open(const char* path, std::string* why);
    // Writes out and closes the log, if one is open. False with *why when
    // the last bytes could not be written.
    bool close(std::string* why);
    bool isopen();
    std::string path();

    // The bytes of one read.
    void take(const char* p, int32_t n);
    // Puts the bytes on disk when the last flush lies logflushms back (nowms:
    // a steady clock in milliseconds). False with *why when a write failed
    // since the last tick: the log is closed then.
    bool tick(int64_t nowms, std::string* why);
    // The same, flushing whatever is waiting now (the port was closed).
    bool flush(std::string* why);

private:
    std::mutex lock;
    appendfile* file = nullptr;
    std::string name;
    bool pending = false;       // bytes taken since the last flush
    int failure = 0;            // errno-style cause of a failed write, 0 for none
    int64_t lastflush = 0;
    int64_t lastnamecheck = 0;
    std::string failuretext(const char* what, int err);
    bool settle(bool now, int64_t nowms, std::string* why);
};
