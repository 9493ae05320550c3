// The receive and send options while lumi runs (options/optionset.h): set
// from the command line at start, from the words of lumi.txt at each
// connect, and from the window menu at any time. A change takes effect at
// once and is written back nowhere.
//
// With an option on they install their hooks: a receive tap on the
// connection's thread while the log, the stamps or hex display are on, and
// the editor's Enter function while stamps or hex send are on. With
// everything off neither is installed, and lumi runs as if the options did
// not exist.
#pragma once
#include "options/capturelog.h"
#include "options/optionset.h"
#include "options/rxformat.h"
#include "serial/rxtap.h"
#include "base/clock.h"
#include <atomic>
#include <string>
#include <vector>

struct context;

enum class optionkind { log, timestamps, hex, hexsend };

class liveoptions {
public:
    explicit liveoptions(context& ctx) : ctx(ctx), tap(*this) {}

    // Turns on every option o names (the log with o.logpath, which replaces an
    // open log of another name); leaves the others as they are. Window thread.
    void turnon(const optionset& o);
    // At each connect: the words after the port and the rate in lumi.txt, unless
    // the command line named the port (lumi.txt is not read then). Window thread.
    void connectoptions();
    // From now on connectoptions reads nothing.
    void ignoreconfigwords() { wordsfromconfig = false; }
    bool on(optionkind k);
    // The menu: turns one option on or off. The log is opened with the last path
    // named (options/capturelog.h timedlogname when none was) and reported in the status bar. Window
    // thread.
    void set(optionkind k, bool on);

private:
    // What the options do on the connection's thread.
    class optiontap : public receivetap {
    public:
        explicit optiontap(liveoptions& owner) : owner(owner) {}
        capturelog log;
        rxformat format;                     // ui lock
        std::atomic<bool> stamping{false};   // format.stamps, for the read side
        char clock[clocktextsize] = "00:00:00.000";   // connection thread
        std::vector<char> out;               // connection thread

        void read(const char* bytes, int32_t n) override;
        void idle() override;
        bool text(const char* bytes, int32_t n) override;
        void closed() override;

    private:
        liveoptions& owner;
    };

    void install();
    void failed(const std::string& why);
    void openlog(const std::string& path);

    context& ctx;
    optiontap tap;
    std::string logpath;            // the last log named
    bool hexsend = false;           // ui lock
    bool wordsfromconfig = true;
};
