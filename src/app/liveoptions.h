// The receive and send options while lumi runs (options/optionset.h): set
// from the command line at start, from the words of lumi.txt at each
// connect, and from the window menu at any time. A change takes effect at
// once and is written back nowhere.
//
// With an option on they install their hooks: a receive tap on the
// connection's thread while the log, the stamps, hex display or the colours
// of escape sequences are on, and the editor's Enter function while stamps
// or hex send are on. With everything off (the colours too: raw) neither is
// installed, and lumi runs as if the options did not exist.
//
// The colours: received text goes through the escape filter
// (options/escapes.h), which takes the sequences out and says where the
// colour changes; the editor keeps the colours beside the text. Hex display
// shows the bytes as they came, sequences and all; raw shows them as text.
#pragma once
#include "editor/editor.h"
#include "options/capturelog.h"
#include "options/escapes.h"
#include "options/optionset.h"
#include "options/rxformat.h"
#include "serial/rxtap.h"
#include "base/clock.h"
#include <atomic>
#include <string>
#include <vector>

struct context;

enum class optionkind { log, timestamps, hex, hexsend, raw };

class liveoptions {
public:
    explicit liveoptions(context& ctx) : ctx(ctx), tap(*this) {}

    // Puts the hooks of the options on from the start in place (the
    // colours are); the context calls it once it is built.
    void begin();
    // The port opened (the link's connected): the stamps count from now,
    // and the colours start afresh. Ui lock held.
    void connected();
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
        escapefilter escapes;                // ui lock
        bool raw = false;                    // ui lock: sequences shown as bytes
        std::atomic<bool> stamping{false};   // format.stamps, for the read side
        char clock[clocktextsize] = "00:00:00.000";   // connection thread
        std::atomic<int64_t> readms{0};      // the last read's steadyms, for the stamps
        // When bytes held by the escape filter become text (escapefilter::
        // deadline), for the connection thread's idle look; -1: none held.
        std::atomic<int64_t> flushat{-1};
        std::vector<char> out;               // connection thread
        std::vector<uint8_t> shown;          // the escape filter's text
        std::vector<colourchange> changes;   // and its colour changes
        std::vector<colourrun> runs;         // the editor's colours for out

        void read(const char* bytes, int32_t n) override;
        void idle() override;
        bool text(const char* bytes, int32_t n) override;
        void closed() override;
        // Whether received text goes through the escape filter. Ui lock held.
        bool colouring() const { return !raw && !format.hex; }
        // The bytes the escape filter holds go on as text now (the colours
        // are turned off, the port closed). Ui lock held.
        void flushescapes();
        // Tells the connection thread when held bytes are due. Ui lock held.
        void noteheld();

    private:
        // The filter's output (length bytes, count changes; before: the
        // colour in force at its first byte) to the editor, stamped when
        // the stamps are on with the time clk, ms. Ui lock held.
        void show(const uint8_t* bytes, int32_t length, const colourchange* changed, int32_t count,
                  const textcolour& before, const char* clk, int64_t ms);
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
