// The drawing core: pixel rules of the surface, the line walk, discs, fills,
// view backgrounds, glyph mapping and text advance.
#include "draw/font.h"
#include "draw/surface.h"
#include "draw/region.h"
#include "testfont.h"
#include <gtest/gtest.h>
#include <set>
#include <utility>
#include <vector>

namespace {
using points = std::set<std::pair<int, int>>;

constexpr uint32_t white = 0xFFFFFFFF, black = 0xFF000000, yellow = 0xFFFFFF00;

struct drawtest : ::testing::Test {
    surface s;
    region v;
    void SetUp() override {
        s.resize(40, 40);
        v = region{0, 0, 39, 39, &s};
        bindtestfont();
    }
    points inked() {
        points p;
        for (int y = 0; y < s.height; y++)
            for (int x = 0; x < s.width; x++)
                if (s.rows[y][x] != white) p.insert({x, y});
        return p;
    }
};

TEST_F(drawtest, NewAndResizedSurfaceIsOpaqueWhiteWithDefaultPen) {
    surface fresh;
    EXPECT_EQ(fresh.width, 200);
    EXPECT_EQ(fresh.height, 200);
    for (int i = 0; i < 200 * 200; i++) ASSERT_EQ(fresh.pixels[i], white);
    fresh.penwidth = 7;
    fresh.color = 0x12345678;
    fresh.resize(3, 2);
    EXPECT_EQ(fresh.penwidth, 1);
    EXPECT_EQ(fresh.color, black);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++) EXPECT_EQ(fresh.rows[y][x], white);
    EXPECT_EQ(fresh.rows[1], fresh.pixels + 3);
}

TEST_F(drawtest, PutpixelClipsAndBlendsOnce) {
    s.putpixel(s.width, 0, black);
    s.putpixel(0, -1, black);
    s.putpixel(-1, 5, black);
    EXPECT_TRUE(inked().empty());

    s.putpixel(1, 1, 0x640000FF);
    EXPECT_EQ(s.rows[1][1], 0xFE9B9BFFu);
    s.putpixel(1, 1, 0x640000FF);          // marked pixels are not blended again
    EXPECT_EQ(s.rows[1][1], 0xFE9B9BFFu);
    s.putpixel(1, 1, 0x64FF0000);
    EXPECT_EQ(s.rows[1][1], 0xFE9B9BFFu);
    s.putpixel(1, 1, 0xFF123456);          // opaque replaces and clears the mark
    EXPECT_EQ(s.rows[1][1], 0xFF123456u);
    s.putpixel(1, 1, 0x640000FF);          // ... so it blends again
    EXPECT_EQ(s.rows[1][1] >> 24, 0xFEu);
}

TEST_F(drawtest, TintMarksEveryNonZeroPixel) {
    s.rows[0][0] = white;
    s.rows[0][1] = black;
    s.rows[0][2] = 0;
    s.tint(0xFFFFFF00);
    EXPECT_EQ(s.rows[0][0], 0xFEFFFF00u);
    EXPECT_EQ(s.rows[0][1], 0xFEFFFF00u);
    EXPECT_EQ(s.rows[0][2], 0u);
    // A tinted background takes no translucent drawing until painted opaquely.
    s.putpixel(0, 0, 0x640000FF);
    EXPECT_EQ(s.rows[0][0], 0xFEFFFF00u);

    surface t;
    t.resize(1, 1);
    t.tint(0x80000000);
    EXPECT_EQ(t.rows[0][0], 0xFE7F7F7Fu);
}

TEST_F(drawtest, ResizeToNothingThenBack) {
    s.resize(0, 100);
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.height, 0);
    v.drawline(0, 0, 10, 10);              // ignored, no crash
    v.fillview();
    s.resize(300, 200);
    EXPECT_EQ(s.width, 300);
    EXPECT_EQ(s.height, 200);
    v.drawline(0, 0, 2, 0);
    EXPECT_EQ(s.rows[0][2], black);
}

TEST_F(drawtest, LineWalkDependsOnDirection) {
    struct linecase {
        int x1, y1, x2, y2;
        points expect;
    } cases[] = {
        {0, 0, 0, 0, {{0, 0}}},
        {0, 0, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
        {0, 0, 1, 4, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}}},
        {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
        {4, 1, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
        {3, 0, 0, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
    };
    for (auto& c : cases) {
        s.resize(40, 40);
        v = region{10, 20, 39, 39, &s};
        v.drawline(c.x1, c.y1, c.x2, c.y2);
        points shifted;
        for (auto [x, y] : c.expect) shifted.insert({x + 10, y + 20});
        EXPECT_EQ(inked(), shifted) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
        s.resize(40, 40);
        v.surfaceline(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(inked(), c.expect) << "surfaceline";
    }
}

TEST_F(drawtest, DiscRowsFollowThePenWidth) {
    struct disccase {
        int pen;
        std::vector<int> rowwidths;   // pixels per row, top to bottom
    } cases[] = {{0, {3}}, {1, {3}}, {4, {5, 5, 5}}, {6, {5, 7, 7, 7, 5}}};
    for (auto& c : cases) {
        s.resize(40, 40);
        s.penwidth = c.pen;
        v.drawdisc(20, 20);
        std::vector<int> widths;
        for (int y = 0; y < 40; y++) {
            int n = 0;
            for (int x = 0; x < 40; x++) n += s.rows[y][x] != white;
            if (n) widths.push_back(n);
        }
        EXPECT_EQ(widths, c.rowwidths) << "pen " << c.pen;
    }
}

TEST_F(drawtest, FillAndClearview) {
    s.resize(20, 20);
    region r{10, 5, 12, 5, &s};
    r.fillview();
    EXPECT_EQ(inked(), (points{{10, 5}, {11, 5}, {12, 5}}));

    s.resize(20, 20);
    s.color = 0xFF123456;
    region c{0, 0, 9, 9, &s};
    c.clearview();
    EXPECT_EQ(s.color, black);
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++) {
            bool frame = (y >= 0 && y <= 9 && (x <= 1 || (x >= 8 && x <= 10))) ||
                         ((y == 0 || y == 9) && x <= 10);
            uint32_t want = frame ? yellow : white;
            ASSERT_EQ(s.rows[y][x], want) << x << "," << y;
        }
}

TEST_F(drawtest, GlyphMappingDrawsLaterPointToEarlier) {
    // The hyphen's design points (4, 63) and (59, 63) land on (1, 12) and
    // (11, 12) of a 24 x 24 cell; a cell height of 0 means square.
    for (int ch : {24, 0}) {
        s.resize(40, 40);
        v.drawchar(0, 0, "-", 24, ch);
        points want;
        for (int x = 1; x <= 11; x++) want.insert({x, 12});
        EXPECT_EQ(inked(), want);
    }
    // A segment is walked from its later point: (4,1)->(0,0) differs from
    // (0,0)->(4,1), and the glyph must use the former.
    s.resize(40, 40);
    v.drawchar(0, 0, "中", 24, 24);
    points p = inked();
    ASSERT_FALSE(p.empty());
    for (auto [x, y] : p) {
        EXPECT_GE(x, 4);
        EXPECT_LE(x, 20);
        EXPECT_GE(y, 1);
        EXPECT_LE(y, 23);
    }
}

TEST_F(drawtest, CharacterColourIsRestoredAndUnknownCodesDrawNothing) {
    s.color = 0xFFFF0000;
    v.drawchar(0, 0, "一", 24, 24);
    EXPECT_EQ(s.color, 0xFFFF0000u);
    EXPECT_EQ(s.rows[12][2], 0xFFFF0000u);   // (8,62) -> (2,12)
    s.resize(40, 40);
    const char lone[] = {char(0xD6), 0};
    for (const char* t : {"\xA1\xA1", "\xAA\xA1", lone, "a", "\x7f", " "}) {
        v.drawchar(0, 0, t, 24, 24);
        EXPECT_TRUE(inked().empty());
    }
    // The one-point stroke that opens "A" draws nothing, the rest does.
    v.drawchar(0, 0, "A", 24, 24);
    EXPECT_FALSE(inked().empty());
}

TEST_F(drawtest, StringAdvancesHalfCellForBytesWholeCellForPairs) {
    s.resize(80, 40);
    v.drawstring(3, 2, "A中-", 24, 24);
    points together = inked();
    s.resize(80, 40);
    v.drawchar(3, 2, "A", 24, 24);
    v.drawchar(15, 2, "中", 24, 24);
    v.drawchar(39, 2, "-", 24, 24);
    EXPECT_EQ(together, inked());
}

// Figures that lie partly or wholly off a small surface leave on it exactly
// the pixels they leave on the same spot of a large one: whatever skips work
// off the surface must not drop a pixel on it. The small surface is the
// 20 x 20 square at (90, 90) of the large one.
TEST_F(drawtest, FiguresOffTheSurfaceClipExactly) {
    struct figure {
        const char* name;
        void (*draw)(region& v);
    };
    static const figure figures[] = {
        {"lines", [](region& v) {
             for (int k = -30; k <= 30; k += 7) {
                 v.drawline(k, -12, 25 - k, 31);
                 v.drawline(-12, k, 31, 20 - k);
             }
         }},
        {"thick lines", [](region& v) {
             for (int pen : {0, 1, 2, 5, 8}) {
                 v.target->penwidth = pen;
                 v.drawthickline(-6 - pen, 3, 9, -4 - pen);
                 v.drawthickline(24 + pen, -3, 24 + pen, 30);
                 v.drawthickline(-20, 21 + pen / 2, 40, 21 + pen / 2);
             }
         }},
        {"fill and frame", [](region& v) {
             v.fillview();
             v.clearview();
         }},
        {"glyphs", [](region& v) {
             for (int x = -30; x <= 24; x += 6)
                 for (int y : {-25, -13, -1, 5, 19, 21}) {
                     v.drawchar(x, y, "中", 24, 24);
                     v.drawchar(x, y, "A", 12, 0);
                 }
         }},
    };
    const region views[] = {{-15, -15, 5, 5}, {14, -9, 30, 40}, {-40, 12, 60, 19}, {19, 19, 25, 25},
                            {-30, -30, -1, 40}, {20, 0, 50, 19}};
    surface big;
    for (const figure& f : figures)
        for (const region& at : views) {
            SCOPED_TRACE(::testing::Message() << f.name << " at " << at.left << "," << at.top);
            s.resize(20, 20);
            region small = at;
            small.target = &s;
            f.draw(small);
            big.resize(200, 200);
            region large{at.left + 90, at.top + 90, at.right + 90, at.bottom + 90, &big};
            f.draw(large);
            for (int y = 0; y < 20; y++)
                for (int x = 0; x < 20; x++) ASSERT_EQ(s.rows[y][x], big.rows[y + 90][x + 90]) << x << "," << y;
        }
}

TEST(font, UnboundFontRaises) {
    surface s;
    bindfontdata(nullptr, 0, nullptr, 0);
    region v;
    v.target = &s;
    EXPECT_THROW(v.drawchar(0, 0, "A", 24, 24), fonterror);
    try {
        v.drawchar(0, 0, "A", 24, 24);
    } catch (const fonterror& e) {
        EXPECT_STREQ(e.what(), "error to get font");
    }
    bindtestfont();
    EXPECT_NO_THROW(v.drawchar(0, 0, "A", 24, 24));
}

TEST(font, IndexGivesTheSameGlyphAsTheWalk) {
    // Over the test font and the built-in one: the O(1) index must agree with
    // a search of the code table and a walk of the stream.
    for (int pass = 0; pass < 2; pass++) {
        if (pass == 0) bindtestfont();
        else bindfont();
        int32_t off = 0;
        for (int i = 0; i < fontcount; i++) {
            int found = -1;
            for (int k = 0; k < fontcount && found < 0; k++)
                if (fontcodes[k] == fontcodes[i]) found = k;
            EXPECT_EQ(fontindex(fontcodes[i]), found);
            EXPECT_EQ(fontoffset(i), off) << "glyph " << i;
            while (off + 2 <= fontbytes && !(fontglyphs[off + 1] & 1)) off += 2;
            off += 2;
        }
    }
    bindtestfont();
    EXPECT_EQ(fontindex(0x41), 3);
    EXPECT_EQ(fontindex(0xD0D6), 4);
    EXPECT_EQ(fontoffset(4), 30);
    EXPECT_EQ(fontindex(0xA1A1), -1);
}
} // namespace

// A level or upright thick line is drawn as runs, row by row: the pixels
// must be those of a disc at every point of its walk, for every pen, in an
// opaque and a blended colour, on the surface and partly off it.
TEST_F(drawtest, LevelAndUprightThickLinesEqualTheirDiscs) {
    struct run {
        int32_t x1, y1, x2, y2;
    };
    const run runs[] = {{3, 10, 30, 10}, {30, 12, 3, 12}, {-9, 2, 50, 2},  {12, 4, 12, 33}, {20, 35, 20, -8},
                        {38, 5, 38, 30}, {-2, 0, -2, 39}, {5, 39, 45, 39}, {7, 7, 7, 7}};
    surface want;
    for (uint32_t colour : {0xFF3366CCu, 0x640000FFu})
        for (int pen : {0, 1, 2, 3, 4, 5, 8, 11})
            for (const run& k : runs) {
                SCOPED_TRACE(::testing::Message() << "pen " << pen << " colour " << std::hex << colour << std::dec
                                                  << " from " << k.x1 << "," << k.y1 << " to " << k.x2 << "," << k.y2);
                s.resize(40, 40);
                want.resize(40, 40);
                region w{0, 0, 39, 39, &want};
                for (surface* t : {&s, &want}) {
                    t->penwidth = pen;
                    t->color = colour;
                }
                v.drawthickline(k.x1, k.y1, k.x2, k.y2);
                int32_t steps = std::max(std::abs(k.x2 - k.x1), std::abs(k.y2 - k.y1));
                for (int32_t i = 0; i <= steps; i++) {
                    int32_t x = k.x1 + (k.x2 > k.x1 ? i : k.x2 < k.x1 ? -i : 0);
                    int32_t y = k.y1 + (k.y2 > k.y1 ? i : k.y2 < k.y1 ? -i : 0);
                    w.drawdisc(x, y);
                }
                for (int y = 0; y < 40; y++)
                    for (int x = 0; x < 40; x++) ASSERT_EQ(s.rows[y][x], want.rows[y][x]) << x << "," << y;
            }
}
