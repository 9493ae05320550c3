#include "draw/font.h"
#include "draw/blob.h"
#include <algorithm>
#include <cstring>
#include <mutex>

uint16_t fontcount = 0;
const uint16_t* fontcodes = nullptr;
const uint8_t* fontglyphs = nullptr;
int32_t fontbytes = 0;

namespace {
// code -> glyph index (-1 none): a direct table is the cheapest perfect hash
// for 16-bit codes, 128 KiB once.
int16_t codeindex[65536];
// Fixed arrays rather than vectors: other threads draw until the very end of
// the process, so nothing here may be destroyed at exit. Untouched pages of
// them cost no memory.
constexpr size_t glyphsmax = 65536;   // a uint16_t count, and the end entry
int32_t offsets[glyphsmax + 1];       // glyph i starts at offsets[i]; offsets[fontcount] = end
uint16_t codecopy[glyphsmax];         // aligned copy of the built-in code table
size_t codecount = 0;
bool indexed = false;

// Takes the glyphs' offsets from a table of fontcount + 1 entries when it
// fits the stream: starting at 0, even, never going back, ending at its end.
// Anything else leaves them to the scan.
bool takeoffsets(const blob& table) {
    if (table.size != 4 * (size_t(fontcount) + 1)) return false;
    int32_t last = 0;
    for (size_t g = 0; g <= fontcount; g++) {
        const uint8_t* p = table.data + 4 * g;
        int64_t v = int64_t(uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24));
        if (v < last || v > fontbytes || v % 2 != 0 || (g == 0 && v != 0)) return false;
        offsets[g] = int32_t(v);
        last = int32_t(v);
    }
    return last == fontbytes;
}

// Indexes the codes; the offsets come from the table when one is given and
// fits, else from a walk over the whole stream.
void buildindex(const blob* offsettable = nullptr) {
    std::memset(codeindex, 0xFF, sizeof codeindex);
    // The first entry of a code wins, as a search from the front would find it.
    for (int i = fontcount - 1; i >= 0; i--) codeindex[fontcodes[i]] = int16_t(i);
    indexed = true;
    if (offsettable && takeoffsets(*offsettable)) return;
    for (size_t g = 0; g <= fontcount; g++) offsets[g] = fontbytes;
    int glyph = 0;
    offsets[0] = 0;
    for (int32_t k = 0; k + 1 < fontbytes && glyph < fontcount; k += 2) {
        if (fontglyphs[k + 1] & 1) {
            glyph++;
            if (glyph <= fontcount) offsets[glyph] = k + 2;
        }
    }
    // Glyphs the stream does not reach start at its end and draw nothing.
    for (int g = glyph + 1; g <= fontcount; g++) offsets[g] = fontbytes;
}

void bind(const uint16_t* codes, uint16_t count, const uint8_t* glyphs, int32_t bytes, const blob* offsettable) {
    fontcodes = codes;
    fontcount = count;
    fontglyphs = glyphs;
    fontbytes = bytes;
    buildindex(offsettable);
}
} // namespace

void bindfontdata(const uint16_t* codes, uint16_t count, const uint8_t* glyphs, int32_t bytes) {
    bind(codes, count, glyphs, bytes, nullptr);
}

void bindfont() {
    static std::once_flag once;
    static blob glyphs, offsettable;
    std::call_once(once, [] {
        blob codes = LUMI_BLOB(font_codes);
        glyphs = LUMI_BLOB(font_glyphs);
        offsettable = LUMI_BLOB(font_offsets);
        codecount = std::min(codes.size / 2, glyphsmax - 1);
        for (size_t i = 0; i < codecount; i++)
            codecopy[i] = uint16_t(codes.data[2 * i] | (codes.data[2 * i + 1] << 8));
    });
    // Every surface binds the built-in tables; the index is rebuilt only when
    // something else was bound in between.
    if (fontcodes == codecopy && fontglyphs == glyphs.data && fontcount == codecount) return;
    bind(codecopy, uint16_t(codecount), glyphs.data, int32_t(glyphs.size), &offsettable);
}

int fontindex(uint16_t code) {
    if (fontcount == 0) return -1;
    return codeindex[code];
}

int32_t fontoffset(int i) {
    if (i < 0 || i > fontcount || !indexed) return fontbytes;
    return offsets[size_t(i)];
}

const uint8_t* fontglyph(const char* p) {
    if (fontcount == 0 && fontbytes == 0) throw fonterror();
    int i = fontindex(fontcode(p));
    if (i < 0) return nullptr;
    int32_t off = fontoffset(i);
    if (off + 2 > fontbytes) return nullptr;
    return fontglyphs + off;
}
