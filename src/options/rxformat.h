// What the editor is given for received text while time stamps or hex
// display are on. Pure: the caller brings the bytes, the time and the room.
//
// A stamp goes in front of the first byte of each received line: the first
// byte ever received, the byte after each LF, and the first byte after a
// typed line went out. Its form is one of stampform's. Hex display shows
// each byte as two upper-case digits and a space, and breaks the line (CR
// LF, the editor's own line end) after each LF byte. The state between calls
// is whether the next byte begins a line and when the last stamp was, so
// the result does not depend on how the bytes of one moment were cut into
// reads.
#pragma once
#include <cstdint>

constexpr int32_t stamplength = 15;                      // the longest stamp: "[HH:MM:SS.mmm] ", "[+9999999.999] "
constexpr int32_t rxformatgrowth = 3 + 2 + stamplength;  // most output bytes for one input byte

// What a stamp says, always to the millisecond.
enum class stampform : uint8_t {
    time,      // "[HH:MM:SS.mmm] ": the time of day of the read
    delta,     // "[+0.012] ": seconds since the line before began (the first line: since the connect)
    elapsed,   // "[12.345] ": seconds since the connect
};
// Seconds above this are shown as this (115 days: the stamp keeps its room).
constexpr int64_t stampmaxms = 9999999999;

struct rxformat {
    bool hex = false;
    bool stamps = false;
    bool linestart = true;   // the next received byte begins a line
    stampform form = stampform::time;
    int64_t connectms = 0;   // when the port opened, on the caller's clock
    int64_t lastlinems = 0;  // when the last line began (the connect before the first)

    // Formats n bytes into out, which has room for n * rxformatgrowth bytes;
    // clock is the "HH:MM:SS.mmm" of the read that brought them (used only
    // by the time form) and nowms the read's time on the caller's clock (ms,
    // never going back; used by delta and elapsed). Answers the bytes written.
    int32_t format(const uint8_t* in, int32_t n, const char* clock, char* out, int64_t nowms = 0);
    // A typed line went out: the next received byte begins a line.
    void typedsend() { linestart = true; }
    // The port opened at ms: elapsed counts from here, and so does the
    // first line's delta.
    void connected(int64_t ms) {
        connectms = ms;
        lastlinems = ms;
    }
};

// Parses a stamp form's name ("time", "delta", "elapsed"); false for any other.
bool stampformnamed(const char* name, stampform* form);
