// The receive and send options: a capture log, time stamps, hex display and
// hex send. All of them are off unless the command line, lumi.txt or the
// window menu turns them on; while off, lumi receives and sends as it always
// has.
#pragma once
#include "options/rxformat.h"
#include <cstdint>
#include <string>

struct optionset {
    std::string logpath;     // the capture log; empty: none named
    bool timestamps = false; // "[HH:MM:SS.mmm] " before each received line
    bool hex = false;        // received text shown as hex pairs
    bool hexsend = false;    // a typed line is read as hex and sent as bytes
    bool raw = false;        // escape sequences shown as the bytes they are, no colours
    stampform timestampform = stampform::time;   // what the stamps say
    int32_t zoom = 0;        // the window's text size in percent; 0: not named
};

// The text sizes a user may choose for the window, percent: --zoom and
// lumi.txt's zoom= take any whole percent in this range.
constexpr int32_t zoommin = 75;
constexpr int32_t zoommax = 300;

// A whole percent in zoommin..zoommax read from a decimal number, optionally
// followed by '%' ("150", "150%"); false (and *zoom unchanged) for anything
// else.
bool parsezoom(const char* text, int32_t* zoom);

// Reads the words of lumi.txt that follow the port and the rate: "log=PATH",
// "timestamps", "hex", "hex-send", "raw" and "zoom=PERCENT" (75 to 300, as
// --zoom takes it) set their options in *o; "timestamps=FORM" (time, delta,
// elapsed) turns the stamps on in that form. Anything else is passed over, so
// files written for other versions keep working. text is
// the whole file (NUL-terminated); the first two words are the port and the
// rate. A word is a run of bytes other than space, tab, CR and LF, so a log
// path cannot hold a space.
void readoptionwords(const char* text, optionset* o);
