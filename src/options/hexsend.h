// A typed line read as hex bytes: pairs of hex digits, upper or lower case,
// separated (or not) by spaces, tabs, commas and line ends, each run of
// digits optionally preceded by "0x" or "0X". "01 02 ff", "0x01,0x02,0xFF"
// and "0102FF" are the same three bytes. Pure.
#pragma once
#include <cstdint>

enum class hexfault : uint8_t {
    none,
    notdigit,   // a character that is neither a hex digit nor a separator
    odd,        // a run of digits of odd length: its last digit has no partner
    emptyprefix // "0x" with no digit behind it
};

struct hexline {
    hexfault fault = hexfault::none;
    int32_t count = 0;   // bytes written to out (when fault is none)
    int32_t at = 0;      // byte offset in the line where the fault lies
};

// Reads n bytes of typed text into out (room for n / 2 bytes).
hexline parsehexline(const char* s, int32_t n, uint8_t* out);

// The status-bar text for a fault (GBK), naming the character's position in
// the line (counted in characters, a GBK pair being one) and the character.
// line and n are the text that was read.
void hexfaulttext(const hexline& r, const char* line, int32_t n, char* out, int32_t cap);
