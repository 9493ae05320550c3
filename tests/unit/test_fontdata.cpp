// The built-in font data: the code table holds exactly the characters lumi
// draws, in glyph order; the glyph stream is well formed; glyphs land where
// text layout expects them and actually put ink on the surface.
#include "draw/font.h"
#include "draw/surface.h"
#include "draw/region.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <vector>

// A static library hands out its data object only for a strong reference;
// font.cpp's references are weak, so name the table here to be sure this
// test links the built-in font rather than none.
extern const uint8_t lumidata_font_codes[];
const void* fontdatalink = lumidata_font_codes;

namespace {

// GB2312 rows as the table lists them (lead byte, first and last trail byte).
struct span {
    int lead, first, last;
};

std::vector<uint16_t> expectedcodes() {
    std::vector<span> spans = {{0xA3, 0xA0, 0xFF}, {0xA1, 0xA2, 0xFE}};
    for (int lead = 0xB0; lead <= 0xF7; lead++) spans.push_back({lead, 0xA1, lead == 0xD7 ? 0xF9 : 0xFE});
    std::vector<span> rest = {{0xA2, 0xB1, 0xE2}, {0xA2, 0xE5, 0xEE}, {0xA2, 0xF1, 0xFC},
                              {0xA4, 0xA1, 0xF3}, {0xA5, 0xA1, 0xF6}, {0xA6, 0xA1, 0xB8},
                              {0xA6, 0xC1, 0xD8}, {0xA7, 0xA1, 0xC1}, {0xA7, 0xD1, 0xF1},
                              {0xA8, 0xA1, 0xBA}, {0xA8, 0xC5, 0xE9}, {0xA9, 0xA4, 0xEF},
                              {0xF8, 0xA0, 0xA2}};
    spans.insert(spans.end(), rest.begin(), rest.end());
    std::vector<uint16_t> out;
    for (int c = 0x20; c <= 0x7E; c++) out.push_back(uint16_t(c));
    for (const span& s : spans)
        for (int t = s.first; t <= s.last; t++) out.push_back(uint16_t(s.lead | t << 8));
    return out;
}

struct fontdata : ::testing::Test {
    void SetUp() override { bindfont(); }
};

TEST_F(fontdata, CodeTableHoldsTheCharacterSetInOrder) {
    std::vector<uint16_t> want = expectedcodes();
    ASSERT_EQ(want.size(), 7544u);
    ASSERT_EQ(fontcount, 7544);
    for (size_t i = 0; i < want.size(); i++) ASSERT_EQ(fontcodes[i], want[i]) << "glyph " << i;
    // The lookup finds each code at its own place; A1A1 and AAA1 have no glyph.
    for (size_t i = 0; i < want.size(); i++) ASSERT_EQ(fontindex(want[i]), int(i));
    EXPECT_EQ(fontindex(0xA1A1), -1);
    EXPECT_EQ(fontindex(0xA1AA), -1);
    EXPECT_EQ(fontindex(0x7F), -1);
}

// Walks the stream glyph by glyph: every glyph ends on a point with both bits
// set, the walk ends exactly at the end of the stream, the index agrees, and
// coordinates stay inside the cell (ASCII inside its half-width cell).
TEST_F(fontdata, GlyphStreamIsWellFormed) {
    ASSERT_GT(fontbytes, 0);
    ASSERT_EQ(fontbytes % 2, 0);
    int32_t k = 0;
    for (int i = 0; i < fontcount; i++) {
        ASSERT_EQ(fontoffset(i), k) << "glyph " << i;
        int strokes = 0;
        int32_t start = k;
        for (;;) {
            ASSERT_LT(k + 1, fontbytes) << "glyph " << i << " runs off the stream";
            uint8_t x = fontglyphs[k] >> 1, y = fontglyphs[k + 1] >> 1;
            bool eos = fontglyphs[k] & 1, eog = fontglyphs[k + 1] & 1;
            if (fontcodes[i] < 0x80) {
                ASSERT_LE(x, 63) << "ASCII glyph " << i;
            }
            ASSERT_LE(y, 127);
            k += 2;
            if (eos) strokes++;
            if (eog) {
                ASSERT_TRUE(eos) << "glyph " << i << " ends inside a stroke";
                break;
            }
        }
        EXPECT_LE(strokes, 36) << "glyph " << i;
        EXPECT_LE(k - start, 320) << "glyph " << i;
    }
    EXPECT_EQ(k, fontbytes);
    EXPECT_EQ(fontoffset(fontcount), fontbytes);
}

TEST_F(fontdata, BlankGlyphsAreEmpty) {
    for (uint16_t code : {uint16_t(0x20), uint16_t(0xA0A3)}) {
        int i = fontindex(code);
        ASSERT_GE(i, 0);
        EXPECT_EQ(fontoffset(i + 1) - fontoffset(i), 2);
        EXPECT_EQ(fontglyphs[fontoffset(i)], 0x01);
        EXPECT_EQ(fontglyphs[fontoffset(i) + 1], 0x01);
    }
}

struct inkcount {
    surface s;
    region v{0, 0, 63, 63, &s};
    inkcount() {
        s.resize(64, 64);
        bindfont();
    }
    // Ink of one character drawn in a 24 x 24 cell; also reports the ink's
    // extent so that placement can be checked.
    int draw(const char* p, int* maxx = nullptr) {
        s.color = 0xFFFFFFFF;
        v.fillview();
        s.color = 0xFF000000;
        v.drawchar(0, 0, p, 24, 24);
        int n = 0, mx = -1;
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++)
                if (s.rows[y][x] != 0xFFFFFFFF) {
                    n++;
                    if (x > mx) mx = x;
                }
        if (maxx) *maxx = mx;
        return n;
    }
};

TEST(fontdrawing, LettersAndHanziDrawInsideTheirCells) {
    inkcount ink;
    int maxx = 0;
    EXPECT_GT(ink.draw("A", &maxx), 20);
    EXPECT_LE(maxx, 12);   // half a 24-pixel cell
    EXPECT_GT(ink.draw("中", &maxx), 40);
    EXPECT_LE(maxx, 24);
    EXPECT_EQ(ink.draw(" "), 0);
}

// Every glyph but the two blanks puts ink on the surface at text size.
TEST(fontdrawing, EveryGlyphButTheBlanksDraws) {
    inkcount ink;
    std::vector<int> blank;
    for (int i = 0; i < fontcount; i++) {
        uint16_t c = fontcodes[i];
        char p[3] = {char(c & 0xFF), char(c >> 8), 0};
        if (ink.draw(p) == 0) blank.push_back(c);
    }
    EXPECT_EQ(blank, (std::vector<int>{0x20, 0xA0A3}));
}

} // namespace
