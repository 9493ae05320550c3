// Buttons and the bar: layout across widths, hit edges, the visible press and
// the button event it raises, and the caption's cells.
#include "app/window.h"
#include "draw/surface.h"
#include "headless.h"
#include "testfont.h"
#include "views/button.h"
#include "views/events.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <vector>

namespace {
// Pixels are compared as whole 32-bit values, with the alpha byte FF on top.
constexpr uint32_t green = 0xFF00FF00, white = 0xFFFFFFFF, black = 0xFF000000;

struct box {
    int32_t left, top, right, bottom;
    bool operator==(const box&) const = default;
};
box boxof(const button* b) { return {b->left, b->top, b->right, b->bottom}; }

// Records what each presentation showed of one point, and every routed event.
struct watcher : headless {
    surface* s = nullptr;
    int32_t x = 0, y = 0;
    std::vector<uint32_t> shown;
    // The point is read at the moment of presenting, so shown holds only states that reached the
    // desktop, in order. A colour drawn and overdrawn between two presentations leaves no trace
    // here. s must be set before the first call.
    void present() override {
        headless::present();
        shown.push_back(s->rows[y][x]);
    }
};

struct recorder : view {
    std::vector<std::vector<int32_t>> seen;
    std::vector<uint32_t> pixelatevent;   // the watched point when the event came
    watcher* w = nullptr;
    // The pixel is read while the event is being delivered, which tells whether the button was
    // already repainted by then. The false returned here does not decide what bar.event reports: a
    // press on a button is still expected to give true.
    bool event(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override {
        seen.push_back({type, a, b, c, d, e});
        if (w) pixelatevent.push_back(w->s->rows[w->y][w->x]);
        return false;
    }
    void draw() override {}
};

// Every test starts from a fresh headless window and a separate bar of eleven buttons. The member
// order matters: win and screen are references into what start owns, so start has to be
// initialised first and destroyed last.
struct buttontest : ::testing::Test {
    std::unique_ptr<teststart> start = startheadless(1600, 600);
    window& win = start->win();
    surface& screen = win.surface;
    buttonbar bar;
    void SetUp() override {
        bar.placein(&win, &screen);
        bindtestfont();
        for (const char* c : {"读入", "保存", "另存", "清空", "复制", "粘贴", "剪切", "连接", "断开",
                              "发送文件", "停止发送"})
            bar.addbutton(c);
    }
};

TEST_F(buttontest, LayoutKeepsFullSizeWhileItFitsAndShrinksInProportion) {
    struct row {
        int32_t width, pitch, wide;
    };
    // The numbers follow a unit of width / 66 (11 buttons of 6 units), capped at 24: the pitch is
    // 6 units and the button 5. 1584 / 66 = 24 gives 144 and 120; one pixel less gives 23, so 138
    // and 115. 850 and 800 both give 12, and 65 gives 0, which collapses the buttons to no width.
    for (row r : {row{2000, 144, 120}, row{1584, 144, 120}, row{1585, 144, 120}, row{1583, 138, 115},
                  row{850, 72, 60}, row{800, 72, 60}, row{660, 60, 50}, row{65, 0, 0}}) {
        bar.layout(r.width);
        for (int32_t i = 0; i < bar.count; i++) {
            EXPECT_EQ(boxof(bar.buttons[i]), (box{i * r.pitch, 32, i * r.pitch + r.wide, 60}))
                << "width " << r.width << " button " << i;
            EXPECT_EQ(bar.buttons[i]->cellheight, 24);
        }
    }
    bar.layout(2000);
    EXPECT_EQ(boxof(bar.buttons[10]), (box{1440, 32, 1560, 60}));

    // With no buttons there is nothing to share the width among; layout has to return all the
    // same.
    buttonbar empty;
    empty.layout(800);
    EXPECT_EQ(empty.count, 0);
}

TEST_F(buttontest, AddingKeepsFortyNineBytesAndAHundredButtons) {
    // No layout call has run yet, so adding a button already places it at full size: 3 * 144 =
    // 432.
    EXPECT_EQ(boxof(bar.buttons[3]), (box{432, 32, 552, 60}));
    EXPECT_STREQ(bar.buttons[9]->caption, "发送文件");
    char longcaption[80];
    std::memset(longcaption, 'x', 79);
    longcaption[79] = 0;
    bar.addbutton(longcaption);
    // The 79 characters are cut to 49, and strlen also shows that the shortened caption is
    // terminated.
    EXPECT_EQ(std::strlen(bar.buttons[11]->caption), 49u);
    while (bar.count < maxbuttons) bar.addbutton("a");
    // A full bar ignores the call; the last caption checked below must still be the earlier "a".
    bar.addbutton("one too many");
    EXPECT_EQ(bar.count, maxbuttons);
    EXPECT_STREQ(bar.buttons[maxbuttons - 1]->caption, "a");
}

TEST_F(buttontest, HitsCountTheTopRowButNeitherSideNorTheBottomRow) {
    bar.layout(2000);
    recorder r;
    // Start-up has registered its own views. Emptying the list leaves the recorder as the only
    // receiver, so seen holds just what this bar raises.
    win.viewcount = 0;
    win.registerview(&r);
    struct hit {
        int32_t x, y, button;   // -1: no button
    };
    // Button 8 spans x 1152..1272, y 32..60.
    for (hit h : {hit{1152, 40, -1}, hit{1153, 40, 8}, hit{1271, 40, 8}, hit{1272, 40, -1},
                  hit{1200, 32, 8}, hit{1200, 31, -1}, hit{1200, 59, 8}, hit{1200, 60, -1},
                  hit{1290, 45, -1}, hit{1, 45, 0}, hit{0, 45, -1}}) {
        // A miss expects an empty list, so the event of an earlier hit must not remain.
        r.seen.clear();
        bool consumed = bar.event(eventlbuttondown, h.x, h.y, 1, 0, 0);
        EXPECT_EQ(consumed, h.button >= 0) << h.x << "," << h.y;
        if (h.button >= 0)
            EXPECT_EQ(r.seen, (std::vector<std::vector<int32_t>>{{300 + h.button, 0, 0, 0, 0, 0}}))
                << h.x << "," << h.y;
        else
            EXPECT_TRUE(r.seen.empty()) << h.x << "," << h.y;
    }
    // r is a local and dies before the fixture's window, so the window must not keep a pointer to
    // it.
    win.viewcount = 0;
}

TEST_F(buttontest, APressShowsGreenThenWhiteBeforeTheCommandRuns) {
    bar.layout(2000);
    screen.tint(0xFFFFFF00);
    bar.draw();
    watcher w;
    w.s = &screen;
    w.x = 1152 + 3;   // inside button 8, clear of its caption
    w.y = 32 + 1;
    // Swapped in after the first draw, so that only presentations caused by the press are
    // recorded.
    start->ctx.desktop = &w;
    recorder r;
    r.w = &w;
    win.viewcount = 0;
    win.registerview(&r);
    EXPECT_TRUE(bar.event(eventlbuttondown, 1200, 45, 1, 0, 0));
    // Exactly two presentations: the pressed look, then the normal one. The event comes after the
    // second, so a slow command does not leave the button green. Its number is 300 plus the index,
    // here 308.
    EXPECT_EQ(w.shown, (std::vector<uint32_t>{green, white}));
    EXPECT_EQ(r.pixelatevent, (std::vector<uint32_t>{white}));
    EXPECT_EQ(r.seen, (std::vector<std::vector<int32_t>>{{308, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(bar.buttons[8]->pressed, 0);
    EXPECT_EQ(bar.buttons[8]->clicked, 1);

    // Anything but a click leaves the bar alone.
    w.shown.clear();
    // The copy treats the pixels as one block of width * height, without padding between rows.
    std::vector<uint32_t> before(screen.pixels, screen.pixels + screen.width * screen.height);
    // 308 is the number button 8 itself raises; the bar must not take its own command for a click,
    // even with coordinates that lie on the button.
    for (int32_t type : {1, 2, 100, 101, 308})
        EXPECT_FALSE(bar.event(type, 1200, 45, 1, 0, 0)) << type;
    EXPECT_TRUE(w.shown.empty());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), screen.pixels));
    // The context outlives the local watcher, so it gets its own desktop back before w goes away.
    start->ctx.desktop = &start->desktop;
    win.viewcount = 0;
}

// The caption's ink lies inside its computed cells, in every cell.
struct captioncase {
    const char* caption;
    int32_t width;        // button width
    int32_t x, cell;      // first cell's x in the button, cell width; cell 0 = no caption
};

TEST_F(buttontest, CaptionsAreCentredAndSqueezedToFit) {
    // A caption byte takes half a cell and the rest is split evenly: four bytes at 12 pixels fill
    // 48 of 120, so the first cell starts at 36. Eight bytes in 60 pixels get 60 / 8 = 7 each, a
    // cell of 14, and start at (60 - 56) / 2 = 2. Nine pixels are too few for eight bytes, so no
    // caption is expected.
    for (captioncase c : {captioncase{"中中", 120, 36, 24}, captioncase{"中中中中", 120, 12, 24},
                          captioncase{"中中中中", 60, 2, 14}, captioncase{"A-A-", 60, 6, 24},
                          captioncase{"中中中中", 9, 0, 0}}) {
        button b;
        b.left = 100;
        b.top = 200;
        b.right = 100 + c.width;
        b.bottom = 228;
        b.target = &screen;
        std::strcpy(b.caption, c.caption);
        screen.color = white;
        // Wipes an area larger than any of the buttons, so black left by the row before is not
        // counted as ink.
        region{90, 190, 300, 240, &screen}.fillview();
        b.draw();
        int32_t len = int32_t(std::strlen(c.caption));
        int inkin = 0, inkout = 0;
        std::vector<int> percell(size_t(len), 0);
        // Starts one pixel in and stops before bottom and right, which leaves out the frame lines.
        for (int32_t y = b.top + 1; y < b.bottom; y++)
            for (int32_t x = b.left + 1; x < b.right; x++) {
                if (screen.rows[y][x] != black) continue;
                int32_t rx = x - b.left, ry = y - b.top;
                // Cells of half the width per byte: a two-byte character spans two.
                bool inside = c.cell > 0 && rx >= c.x && rx <= c.x + len * c.cell / 2 && ry >= 2 && ry <= 26;
                (inside ? inkin : inkout)++;
                // The right edge counts as inside and would index one past the end: for the first
                // row rx = 84 gives (84 - 36) / 12 = 4, clamped to 3. The test for inside also
                // keeps a cell width of 0 from reaching the division.
                if (inside) percell[size_t(std::min(len - 1, (rx - c.x) / (c.cell / 2)))]++;
            }
        EXPECT_EQ(inkout, 0) << c.caption << " in " << c.width;
        if (c.cell == 0) {
            EXPECT_EQ(inkin, 0) << c.caption << " in " << c.width;
            continue;
        }
        EXPECT_GT(inkin, 0) << c.caption << " in " << c.width;
        // Every character has ink in its own cell.
        for (int32_t k = 0; k < len; k += (uint8_t(c.caption[k]) >= 0x80 ? 2 : 1))
            EXPECT_GT(percell[size_t(k)] + (k + 1 < len ? percell[size_t(k + 1)] : 0), 0)
                << c.caption << " character at byte " << k;
        // The frame is green all round, the fill white.
        EXPECT_EQ(screen.rows[b.top][b.left + 5], green);
        // The frame is drawn on the bottom and right coordinates themselves, so a button of width
        // 120 covers 121 columns.
        EXPECT_EQ(screen.rows[b.bottom][b.left + 5], green);
        EXPECT_EQ(screen.rows[b.top + 5][b.left], green);
        EXPECT_EQ(screen.rows[b.top + 5][b.right], green);
        EXPECT_EQ(screen.rows[b.top + 1][b.left + 1], white);
    }
}
} // namespace
