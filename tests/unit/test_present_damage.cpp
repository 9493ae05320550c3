// Presenting only what changed: after any sequence of edits, scrolls,
// selections, input-method lists, messages and size changes, a screen that
// received nothing but the rectangles takedamage answered must show what
// presenting the whole surface would show. The screen starts each size as
// garbage, so a change left out of the rectangles stays visible.
#include "app/window.h"
#include "app/mainlayout.h"
#include "app/statusbar.h"
#include "draw/damage.h"
#include "draw/region.h"
#include "editor/editor.h"
#include "headless.h"
#include "views/events.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t garbage = 0x12345678;

// The platform's side: the copy takedamage keeps (or, byhash, the hashes of
// what was shown, the rectangles then copied from the surface itself), and
// the screen that only sees the rectangles.
struct display {
    display(window& win, bool byhash) : win(win), byhash(byhash) {}
    window& win;
    bool byhash = false;
    int32_t w = 0, h = 0, stride = 0;
    std::vector<uint32_t> copy, screen;
    shownhashes shown;
    int64_t area = 0;   // pixels sent by the last presentation
    bool canmove = true;   // the screen moves its own rows (else showmoved)
    int32_t moves = 0;     // moves received

    void present() {
        win.flushpending();   // as the paint path does
        surface& s = win.surface;
        bool fresh = s.width != w || s.height != h;
        if (fresh) {
            w = s.width;
            h = s.height;
            stride = w + 7;   // a copy with its own stride, as a DIB or cairo image may have
            copy.assign(size_t(stride) * size_t(h), garbage);
            screen.assign(size_t(w) * size_t(h), garbage);
        }
        damagelist d;
        if (byhash)
            takedamage(s, shown, d);
        else
            takedamage(s, copy.data(), stride, fresh, d, canmove);
        area = 0;
        if (!d.move.none()) {
            const rowmove& m = d.move;
            ASSERT_TRUE(m.y0 >= 0 && m.y1 <= h && m.y0 + m.dy >= 0 && m.y1 + m.dy <= h);
            moves++;
            // The copy's form compares the rows it was not to move; the
            // hashed form leaves them to showmoved.
            EXPECT_TRUE(canmove || byhash) << "a move the screen cannot make came back";
            if (canmove) {
                std::vector<uint32_t> rows(screen.begin() + size_t(m.y0) * size_t(w), screen.begin() + size_t(m.y1) * size_t(w));
                std::copy(rows.begin(), rows.end(), screen.begin() + size_t(m.y0 + m.dy) * size_t(w));
            } else {
                showmoved(d, w);
            }
        }
        for (int32_t i = 0; i < d.count; i++) {
            const damagerect& r = d.rects[i];
            ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= w && r.y + r.h <= h);
            for (int32_t y = r.y; y < r.y + r.h; y++)
                for (int32_t x = r.x; x < r.x + r.w; x++)
                    screen[size_t(y) * size_t(w) + size_t(x)] =
                        byhash ? s.rows[y][x] : copy[size_t(y) * size_t(stride) + size_t(x)];
            area += int64_t(r.w) * r.h;
        }
    }
    // Pixels where the screen differs from the whole surface.
    size_t differing() const {
        const surface& s = win.surface;
        if (s.width != w || s.height != h) return size_t(-1);
        size_t n = 0;
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++) n += screen[size_t(y) * size_t(w) + size_t(x)] != s.rows[y][x];
        return n;
    }
};

void chars(teststart& t, const char* s) {
    for (; *s; s++) t.win().onchar(uint8_t(*s), 1, 0x1E);
}
void key(teststart& t, int32_t vk) { t.win().onkeydown(vk, 1, 0x14B, 0); }
void rightshift(teststart& t) {
    t.win().onkeydown(vkshift, 1, rightshiftflags, 0);
    t.win().onkeyup(vkshift, 1, 0xC036, 0);
}
void shifted(teststart& t, int32_t vk) {
    t.desktop.lshift = true;
    key(t, vk);
    t.desktop.lshift = false;
}
void receive(teststart& t, int lines) {
    std::string s;
    for (int i = 0; i < lines; i++)
        s += "line " + std::to_string(i) + " 接收数据 the quick brown fox jumps over the lazy dog\r\n";
    t.edit().addreceived(s.data(), int32_t(s.size()));
}

struct step {
    const char* what;
    std::function<void(teststart&)> run;
    int32_t part;   // the window sends at most this part of itself (1/part); 0: any
};

void screenfromchanges(bool byhash, bool canmove) {
    std::unique_ptr<teststart> start = startheadless(850, 578);
    editor* e = &start->edit();
    e->enabled = 1;
    const std::vector<step> steps = {
        {"typed text", [](teststart& t) { chars(t, "hello"); }, 0},
        {"one key", [](teststart& t) { chars(t, "x"); }, 20},
        {"a two-byte character", [](teststart& t) { chars(t, "中"); }, 20},
        {"backspace", [](teststart& t) { key(t, vkback); }, 20},
        {"received lines", [](teststart& t) { receive(t, 5); }, 0},
        {"received lines that scroll", [](teststart& t) { receive(t, 300); }, 0},
        {"one key on a full view", [](teststart& t) { chars(t, "y"); }, 20},
        {"enter on a full view", [](teststart& t) { key(t, vkreturn); }, 6},
        {"typed and enter again", [](teststart& t) { chars(t, "ok"); key(t, vkreturn); }, 6},
        {"up to the view's first line",
         [](teststart& t) {
             for (int i = 0; i < 20; i++) key(t, vkup);
         },
         0},
        {"up scrolls a line", [](teststart& t) { key(t, vkup); }, 6},
        {"down to the view's last line",
         [](teststart& t) {
             for (int i = 0; i < 20; i++) key(t, vkdown);
         },
         0},
        {"down scrolls a line", [](teststart& t) { key(t, vkdown); }, 6},
        {"cursor left", [](teststart& t) { key(t, vkleft); }, 20},
        {"cursor up", [](teststart& t) { key(t, vkup); }, 20},
        {"home", [](teststart& t) { key(t, vkhome); }, 20},
        {"selection with left shift",
         [](teststart& t) {
             t.desktop.lshift = true;
             for (int i = 0; i < 4; i++) key(t, vkdown);
             t.desktop.lshift = false;
         },
         0},
        {"selection ends", [](teststart& t) { key(t, vkright); }, 0},
        {"page up", [](teststart& t) { key(t, vkprior); }, 0},
        {"page down", [](teststart& t) { key(t, vknext); }, 0},
        {"wheel", [](teststart& t) { t.win().onmousewheel(400, 300, 0, 120); }, 0},
        {"click into the text", [](teststart& t) { t.win().onlbuttondown(200, 200, 1); }, 0},
        {"scroll zone", [](teststart& t) { t.win().onlbuttondown(840, 120, 1); }, 0},
        {"input method on", [](teststart& t) { rightshift(t); }, 0},
        {"candidate lists", [](teststart& t) { chars(t, "zhong"); }, 0},
        {"candidate chosen", [](teststart& t) { chars(t, "1"); }, 0},
        {"candidate lists again", [](teststart& t) { chars(t, "a"); }, 0},
        {"input method off", [](teststart& t) { chars(t, " "); rightshift(t); }, 0},
        {"status message", [](teststart& t) { t.ctx.status.show("状态消息", 1); }, 0},
        {"end", [](teststart& t) { key(t, vkend); }, 20},
        {"narrower", [](teststart& t) { t.ctx.layout.onsize(700, 500); }, 0},
        {"typed after the resize", [](teststart& t) { chars(t, "abc"); }, 0},
        {"wider", [](teststart& t) { t.ctx.layout.onsize(1000, 600); }, 0},
        {"too low for the editor", [](teststart& t) { t.ctx.layout.onsize(600, 250); }, 0},
        {"back", [](teststart& t) { t.ctx.layout.onsize(850, 578); }, 0},
        {"received after the resizes", [](teststart& t) { receive(t, 40); }, 0},
        {"nothing", [](teststart&) {}, 20},
    };
    display screen(start->win(), byhash);
    screen.canmove = canmove;
    screen.present();
    ASSERT_EQ(screen.differing(), 0u);
    for (const step& s : steps) {
        s.run(*start);
        screen.present();
        EXPECT_EQ(screen.differing(), 0u) << s.what;
        // A key changes a cell, the cursor marks and the position line: far
        // less than the window, or the display gets the whole window again.
        // A line scrolled is moved on a screen that can: the rows brought in
        // and the thumb's travel, not the view.
        bool moved = s.part == 6;
        if (s.part > 0 && (!moved || canmove)) {
            EXPECT_LT(screen.area * s.part, int64_t(screen.w) * screen.h) << s.what;
        }
    }
    if (canmove) {
        EXPECT_GE(screen.moves, 4);
    }
    // Nothing drawn since: nothing to send.
    screen.present();
    EXPECT_EQ(screen.area, 0);
}

TEST(presentdamage, ScreenFromChangedRectanglesEqualsTheWholeSurface) { screenfromchanges(false, true); }
TEST(presentdamage, ScreenFromHashedBandsEqualsTheWholeSurface) { screenfromchanges(true, true); }
// A screen that cannot move its rows now (a paint of its own under way) gets them.
TEST(presentdamage, ChangedRectanglesOfAScreenThatCannotMove) { screenfromchanges(false, false); }
TEST(presentdamage, HashedBandsOfAScreenThatCannotMove) { screenfromchanges(true, false); }

// A key costs the rows it changed: the editor draws again only the display
// rows whose look changed (and its first when the input-method strip drew
// over the pixel row they share), and the picture equals the one a whole
// draw would leave. A twin window gets the same input and draws its editor
// whole every time; its pictures before and after a step say which rows
// changed. At 96 dpi, on a
// 2x screen, and at text sizes where the strokes reach above their cells.
TEST(presentdamage, KeyDrawsOnlyTheRowsItChanged) {
    struct keystep {
        const char* what;
        std::function<void(teststart&)> run;
        bool whole;   // the view moves: any row may be drawn
    };
    const std::vector<keystep> steps = {
        {"one key", [](teststart& t) { chars(t, "x"); }, false},
        {"a two-byte character", [](teststart& t) { chars(t, "中"); }, false},
        {"backspace", [](teststart& t) { key(t, vkback); }, false},
        {"left", [](teststart& t) { key(t, vkleft); }, false},
        {"left again", [](teststart& t) { key(t, vkleft); }, false},
        {"up", [](teststart& t) { key(t, vkup); }, false},
        {"home", [](teststart& t) { key(t, vkhome); }, false},
        {"right", [](teststart& t) { key(t, vkright); }, false},
        {"down", [](teststart& t) { key(t, vkdown); }, false},
        {"end", [](teststart& t) { key(t, vkend); }, false},
        {"keys that wrap the line",
         [](teststart& t) {
             for (int i = 0; i < 12; i++) chars(t, "wrap ");
         },
         true},
        {"a key after the wrap", [](teststart& t) { chars(t, "q"); }, false},
        {"left with left shift", [](teststart& t) { shifted(t, vkleft); }, false},
        {"again", [](teststart& t) { shifted(t, vkleft); }, false},
        {"up with left shift", [](teststart& t) { shifted(t, vkup); }, false},
        {"selection ends", [](teststart& t) { key(t, vkright); }, false},
        {"click into the text",
         [](teststart& t) { t.win().onlbuttondown(t.edit().px(100), t.edit().top + t.edit().pitch * 2 + 3, 1); },
         false},
        {"enter", [](teststart& t) { key(t, vkreturn); }, false},
        {"typed after enter", [](teststart& t) { chars(t, "a"); }, false},
        {"a tab", [](teststart& t) { chars(t, "\t"); }, false},
        {"input method on", [](teststart& t) { rightshift(t); }, false},
        {"its letters", [](teststart& t) { chars(t, "zhong"); }, false},
        {"a candidate chosen", [](teststart& t) { chars(t, "1"); }, false},
        {"input method off", [](teststart& t) { rightshift(t); }, false},
        {"a key after it", [](teststart& t) { chars(t, "k"); }, false},
        {"enter on the full view", [](teststart& t) { key(t, vkreturn); }, true},
        {"up to the view's first line",
         [](teststart& t) {
             for (int i = 0; i < 60; i++) key(t, vkup);
         },
         true},
        {"up scrolls a line", [](teststart& t) { key(t, vkup); }, true},
        {"a wheel notch up", [](teststart& t) { t.win().onmousewheel(t.edit().px(300), t.edit().px(300), 0, 120); }, true},
        {"a wheel notch down", [](teststart& t) { t.win().onmousewheel(t.edit().px(300), t.edit().px(300), 0, -120); }, true},
        {"down to the view's last line",
         [](teststart& t) {
             for (int i = 0; i < 80; i++) key(t, vkdown);
         },
         true},
        {"received line", [](teststart& t) { receive(t, 1); }, true},
        {"a key after it", [](teststart& t) { chars(t, "z"); }, false},
        {"nothing", [](teststart&) {}, false},
    };
    struct size {
        scale sc;
        int w, h;
    };
    const size sizes[] = {{{96, 100}, 850, 578}, {{192, 100}, 1700, 1156}, {{96, 300}, 1200, 1000},
                          {{192, 75}, 1700, 1156}, {{144, 200}, 1400, 1300}};
    for (const size& z : sizes) {
        std::string at = std::to_string(z.sc.dpi) + " dpi, " + std::to_string(z.sc.zoom) + " %: ";
        teststart main(z.w, z.h, z.sc), twin(z.w, z.h, z.sc);
        twin.edit().alwayswhole = true;
        for (teststart* t : {&main, &twin}) {
            t->edit().enabled = 1;
            receive(*t, 60);
            chars(*t, "typed");
            t->win().flushpending();
            t->edit().draw();
        }
        editor& e = main.edit();
        ASSERT_GT(e.viewrows, 2) << at;
        surface &s = main.win().surface, &full = twin.win().surface;
        int32_t top = e.top, up = (strokewidth(2 * e.cellw, e.cellh) - 1) / 2;
        auto picture = [&](const surface& p) {
            return std::vector<uint32_t>(p.pixels + size_t(top) * size_t(p.width), p.pixels + size_t(p.width) * size_t(p.height));
        };
        display screen(main.win(), true);
        screen.present();
        for (const keystep& k : steps) {
            std::vector<uint32_t> before = picture(full);
            screen.present();   // drawn rows start afresh
            int32_t firstbefore = e.firstline, linesbefore = e.linecount;
            k.run(main);
            main.win().flushpending();
            k.run(twin);
            twin.win().flushpending();
            std::vector<uint32_t> after = picture(full);
            ASSERT_EQ(s.width, full.width);
            EXPECT_TRUE(picture(s) == after) << at << k.what;
            // Unless the view moved (a scroll, a line more for the thumb).
            bool still = !k.whole && e.firstline == firstbefore && e.linecount == linesbefore;
            if (still) {
                // The editor rows drawn (below the first) are rows whose pixels changed.
                for (int32_t y = top + e.pitch; y < s.height; y++) {
                    if (!s.drawnrows[y]) continue;
                    int32_t r = (y - top + up) / e.pitch;
                    int32_t from = top + r * e.pitch - up, to = std::min(from + e.pitch, s.height);
                    bool changed = false;
                    for (int32_t yy = from; yy < to && !changed; yy++)
                        changed = !std::equal(before.begin() + size_t(yy - top) * size_t(s.width),
                                              before.begin() + size_t(yy - top + 1) * size_t(s.width),
                                              after.begin() + size_t(yy - top) * size_t(s.width));
                    EXPECT_TRUE(changed) << at << k.what << ": row " << r << " drawn, unchanged";
                    if (!changed) break;
                }
            }
            screen.present();
            EXPECT_EQ(screen.differing(), 0u) << at << k.what;
            if (still) {
                EXPECT_LT(screen.area * 10, int64_t(screen.w) * screen.h) << at << k.what;
            }
        }
    }
}

// takedamage on a bare surface: what is compared, what comes back.
TEST(presentdamage, RectanglesCoverExactlyWhatChanged) {
    struct change {
        const char* what;
        std::function<void(surface&)> draw;
        std::vector<damagerect> expect;
    };
    surface s;
    region v{10, 20, 60, 80, &s};
    const std::vector<change> changes = {
        {"nothing", [](surface&) {}, {}},
        {"a pixel", [](surface& s) { s.putpixel(5, 7, 0xFF000000); }, {{5, 7, 1, 1}}},
        {"a pixel drawn over with the same colour", [](surface& s) { s.putpixel(5, 7, 0xFF000000); }, {}},
        {"drawn and drawn back", [](surface& s) {
             s.putpixel(9, 9, 0xFF0000FF);
             s.putpixel(9, 9, 0xFFFFFFFF);
         }, {}},
        {"a horizontal line", [&](surface& s) {
             s.color = 0xFF00FF00;
             v.drawline(0, 3, 20, 3);
         }, {{10, 23, 21, 1}}},
        {"two rows apart and one below the other", [](surface& s) {
             s.putpixel(30, 40, 0xFF000000);
             s.putpixel(2, 41, 0xFF000000);
             s.putpixel(50, 60, 0xFF000000);
         }, {{2, 40, 29, 2}, {50, 60, 1, 1}}},
        {"a tint", [](surface& s) { s.tint(0x80FF0000); }, {{0, 0, 100, 90}}},
    };
    s.resize(100, 90);
    std::vector<uint32_t> copy(100 * 90);
    damagelist d;
    takedamage(s, copy.data(), 100, true, d);
    ASSERT_EQ(d.count, 1);
    EXPECT_EQ(d.rects[0].w * d.rects[0].h, 100 * 90);
    for (const change& c : changes) {
        c.draw(s);
        takedamage(s, copy.data(), 100, false, d);
        ASSERT_EQ(size_t(d.count), c.expect.size()) << c.what;
        for (size_t i = 0; i < c.expect.size(); i++) {
            const damagerect &got = d.rects[i], &want = c.expect[i];
            EXPECT_TRUE(got.x == want.x && got.y == want.y && got.w == want.w && got.h == want.h)
                << c.what << ": " << got.x << "," << got.y << " " << got.w << "x" << got.h;
        }
        EXPECT_TRUE(std::equal(copy.begin(), copy.end(), s.pixels)) << c.what;
    }
    // More separate changes than rectangles: the last one widens to take the
    // rest, and still everything is covered.
    for (int32_t y = 0; y < 90; y += 3) s.putpixel(y, y, 0xFF123456);
    takedamage(s, copy.data(), 100, false, d);
    ASSERT_EQ(d.count, maxdamage);
    const damagerect& last = d.rects[maxdamage - 1];
    EXPECT_EQ(last.y + last.h, 88);
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), s.pixels));
}

// The hashed form finds changes to their bands of damageband pixels.
TEST(presentdamage, HashedBandsCoverWhatChanged) {
    struct change {
        const char* what;
        std::function<void(surface&)> draw;
        std::vector<damagerect> expect;
    };
    const std::vector<change> changes = {
        {"nothing", [](surface&) {}, {}},
        {"a pixel in the first band", [](surface& s) { s.putpixel(5, 7, 0xFF000000); }, {{0, 7, 64, 1}}},
        {"a pixel drawn over with the same colour", [](surface& s) { s.putpixel(5, 7, 0xFF000000); }, {}},
        {"drawn and drawn back", [](surface& s) {
             s.putpixel(9, 9, 0xFF0000FF);
             s.putpixel(9, 9, 0xFFFFFFFF);
         }, {}},
        {"the last pixel of the short last band", [](surface& s) { s.putpixel(149, 3, 0xFF010101); },
         {{128, 3, 22, 1}}},
        {"one bit of one colour", [](surface& s) { s.putpixel(70, 50, 0xFFFFFFFE); }, {{64, 50, 64, 1}}},
        {"rows one below the other, bands apart", [](surface& s) {
             s.putpixel(3, 20, 0xFF000000);
             s.putpixel(140, 21, 0xFF000000);
         }, {{0, 20, 150, 2}}},
        {"two pixels", [](surface& s) {
             s.putpixel(10, 30, 0xFF112233);
             s.putpixel(11, 30, 0xFF445566);
         }, {{0, 30, 64, 1}}},
        {"the two swapped", [](surface& s) {
             s.putpixel(10, 30, 0xFF445566);
             s.putpixel(11, 30, 0xFF112233);
         }, {{0, 30, 64, 1}}},
        {"a tint", [](surface& s) { s.tint(0x80FF0000); }, {{0, 0, 150, 90}}},
    };
    surface s;
    s.resize(150, 90);
    shownhashes shown;
    damagelist d;
    takedamage(s, shown, d);
    ASSERT_EQ(d.count, 1);
    EXPECT_EQ(d.rects[0].w * d.rects[0].h, 150 * 90);
    for (const change& c : changes) {
        c.draw(s);
        takedamage(s, shown, d);
        ASSERT_EQ(size_t(d.count), c.expect.size()) << c.what;
        for (size_t i = 0; i < c.expect.size(); i++) {
            const damagerect &got = d.rects[i], &want = c.expect[i];
            EXPECT_TRUE(got.x == want.x && got.y == want.y && got.w == want.w && got.h == want.h)
                << c.what << ": " << got.x << "," << got.y << " " << got.w << "x" << got.h;
        }
    }
    // A new size is shown whole; so is everything once the hashes are dropped.
    s.resize(120, 40);
    takedamage(s, shown, d);
    ASSERT_EQ(d.count, 1);
    EXPECT_EQ(d.rects[0].w * d.rects[0].h, 120 * 40);
    shown.width = 0;
    takedamage(s, shown, d);
    ASSERT_EQ(d.count, 1);
    EXPECT_EQ(d.rects[0].w * d.rects[0].h, 120 * 40);
}

// Rows moved on a bare surface: the screen that makes the move and shows
// the rectangles equals the surface; a move the screen cannot make comes
// back as drawn rows.
TEST(presentdamage, MovedRowsReachTheScreen) {
    struct change {
        const char* what;
        std::function<void(surface&)> draw;
        bool moves;       // the screen is asked to move rows
        int64_t most;     // pixels sent at most
    };
    auto stripes = [](surface& s) {
        for (int32_t y = 0; y < s.height; y++)
            for (int32_t x = 0; x < s.width; x++) s.putpixel(x, y, 0xFF000000 | uint32_t(y * 2654435761u + x));
    };
    const std::vector<change> changes = {
        {"up by 7", [](surface& s) { s.moverows(20, 80, -7); }, true, 0},
        {"down by 5, a row drawn on after", [](surface& s) {
             s.moverows(10, 60, 5);
             s.putpixel(3, 12, 0xFF00FF00);
         }, true, 64},
        {"a row drawn on, then moved", [](surface& s) {
             s.putpixel(100, 40, 0xFF0000FF);
             s.moverows(30, 70, -10);
         }, true, 64},
        {"past the foot: clipped", [](surface& s) { s.moverows(60, 90, 20); }, true, 0},
        {"past the head: clipped", [](surface& s) { s.moverows(-5, 30, -8); }, true, 0},
        {"wholly off", [](surface& s) { s.moverows(0, 10, 95); }, false, 0},
        {"two moves before a look", [](surface& s) {
             s.moverows(20, 60, -3);
             s.moverows(40, 80, 4);
         }, false, 150 * 80},
    };
    surface s;
    s.resize(150, 90);
    shownhashes shown;
    damagelist d;
    std::vector<uint32_t> screen(150 * 90);
    auto show = [&] {
        takedamage(s, shown, d);
        if (!d.move.none()) {
            const rowmove& m = d.move;
            std::vector<uint32_t> rows(screen.begin() + m.y0 * 150, screen.begin() + m.y1 * 150);
            std::copy(rows.begin(), rows.end(), screen.begin() + (m.y0 + m.dy) * 150);
        }
        int64_t area = 0;
        for (int32_t i = 0; i < d.count; i++) {
            const damagerect& r = d.rects[i];
            for (int32_t y = r.y; y < r.y + r.h; y++) std::copy(s.rows[y] + r.x, s.rows[y] + r.x + r.w, &screen[y * 150 + r.x]);
            area += int64_t(r.w) * r.h;
        }
        return area;
    };
    stripes(s);
    show();
    for (const change& c : changes) {
        c.draw(s);
        int64_t area = show();
        EXPECT_EQ(!d.move.none() || false, c.moves) << c.what;
        EXPECT_LE(area, c.most) << c.what;
        EXPECT_TRUE(std::equal(screen.begin(), screen.end(), s.pixels)) << c.what;
        // The copy's form compares the moved rows instead.
        stripes(s);
        show();
    }
    // The copy's form: the copy moves with the screen, or compares.
    std::vector<uint32_t> copy(150 * 90);
    takedamage(s, copy.data(), 150, true, d);
    s.moverows(10, 50, 6);
    takedamage(s, copy.data(), 150, false, d);
    EXPECT_TRUE(d.move.none());
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), s.pixels));
    s.moverows(30, 80, -4);
    takedamage(s, copy.data(), 150, false, d, true);
    EXPECT_EQ(d.move.dy, -4);
    EXPECT_EQ(d.count, 0);
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), s.pixels));
}

} // namespace
