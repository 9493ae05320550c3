// A five-glyph font with the shapes the font format documents (space, hyphen,
// 一, A, 中), for tests that need exact glyph pixels independent of the
// built-in data.
#pragma once
#include <cstdint>

extern const uint16_t testfontcodes[5];
extern const uint8_t testfontglyphs[];
extern const int32_t testfontbytes;

// Binds the test font in place of whatever is bound.
void bindtestfont();
