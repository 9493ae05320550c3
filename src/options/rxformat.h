// What the editor is given for received text while time stamps or hex
// display are on. Pure: the caller brings the bytes, the time and the room.
//
// A stamp "[HH:MM:SS.mmm] " goes in front of the first byte of each received
// line: the first byte ever received, the byte after each LF, and the first
// byte after a typed line went out. Hex display shows each byte as two
// upper-case digits and a space, and breaks the line (CR LF, the editor's own
// line end) after each LF byte. The state between calls is only whether the
// next byte begins a line, so the result does not depend on how the bytes
// were cut into reads.
#pragma once
#include <cstdint>

constexpr int32_t stamplength = 15;                      // "[HH:MM:SS.mmm] "
constexpr int32_t rxformatgrowth = 3 + 2 + stamplength;  // most output bytes for one input byte

struct rxformat {
    bool hex = false;
    bool stamps = false;
    bool linestart = true;   // the next received byte begins a line

    // Formats n bytes into out, which has room for n * rxformatgrowth bytes;
    // clock is the "HH:MM:SS.mmm" of the read that brought them (used only
    // with stamps). Answers the bytes written.
    int32_t format(const uint8_t* in, int32_t n, const char* clock, char* out);
    // A typed line went out: the next received byte begins a line.
    void typedsend() { linestart = true; }
};
