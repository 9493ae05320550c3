// The built-in stroke font: printable ASCII and GB2312 as polylines on a
// 128 x 128 design grid. Two tables: the character code of each glyph, and
// the glyph stream (two bytes a point: x<<1 | end-of-stroke, y<<1 | end-of-glyph).
// A code is the character's bytes read little-endian: 'A' is 0x41, D6 D0 is 0xD0D6.
#pragma once
#include <cstdint>
#include <stdexcept>

// Process-wide on purpose: the tables are read-only data built into the
// program, bound once (a surface's construction binds them) and read by
// every thread that draws; there is nothing per window about them.
extern uint16_t fontcount;          // number of codes = number of glyphs; 0 until bound
extern const uint16_t* fontcodes;   // code of glyph i
extern const uint8_t* fontglyphs;   // glyph stream, fontbytes long
extern int32_t fontbytes;

// Raised when a character is drawn before any font is bound.
struct fonterror : std::runtime_error {
    fonterror() : std::runtime_error("error to get font") {}
};

// Binds the font compiled into the program. Cheap after the first call.
void bindfont();

// Binds other tables (tests use small hand-made fonts). The tables must
// outlive every drawing. Rebuilds the lookup index.
void bindfontdata(const uint16_t* codes, uint16_t count, const uint8_t* glyphs, int32_t bytes);

// The code of the character that starts at p: one byte below 0x80, else the
// byte and the next one (p[1] may be the string's terminator).
inline uint16_t fontcode(const char* p) {
    uint8_t b0 = uint8_t(p[0]);
    if (b0 < 0x80) return b0;
    return uint16_t(b0 | (uint8_t(p[1]) << 8));
}

// Glyph index of a code, -1 when the font has none. O(1).
int fontindex(uint16_t code);

// First point of the glyph of the character at p, or nullptr when the code has
// no glyph. Throws fonterror when no font is bound.
const uint8_t* fontglyph(const char* p);

// Byte offset of glyph i in the stream (i may equal fontcount: the end).
int32_t fontoffset(int i);
