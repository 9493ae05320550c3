// The window's one scale: design lengths in pixels, the text sizes a user
// steps through, the layout at 1, 1.5 and 2, text drawn large against the
// same text enlarged, the pen of large glyphs, the zoom keys, and a window
// at large text sizes where nothing spills out of its place.
#include "app/cmdline.h"
#include "app/mainlayout.h"
#include "base/textconv.h"
#include "draw/font.h"
#include "draw/region.h"
#include "draw/scale.h"
#include "draw/surface.h"
#include "editor/editor.h"
#include "headless.h"
#include "ime/imestrip.h"
#include "options/optionset.h"
#include "views/button.h"
#include "views/events.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint32_t white = 0xFFFFFFFF, yellow = 0xFFFFFF00;
constexpr int32_t ctrldown = int32_t(int16_t(0xFF80));

scale at(int32_t dpi, int32_t zoom = 100) {
    scale sc;
    sc.dpi = dpi;
    sc.zoom = zoom;
    return sc;
}

TEST(scalelength, DesignLengthsInPixels) {
    struct row {
        int32_t dpi, zoom, length, pixels;
    } rows[] = {
        {96, 100, 0, 0},     {96, 100, 1, 1},      {96, 100, 24, 24},    {96, 100, 850, 850},
        {96, 100, -15, -15}, {144, 100, 1, 2},     {144, 100, 15, 23},   {144, 100, 24, 36},
        {144, 100, -15, -23}, {192, 100, 30, 60},  {96, 150, 24, 36},    {96, 75, 12, 9},
        {96, 75, 1, 1},      {96, 300, 578, 1734}, {120, 100, 12, 15},   {144, 300, 24, 108},
        {96, 110, 5, 6},     {96, 90, 5, 5},
    };
    for (const row& r : rows) {
        scale sc = at(r.dpi, r.zoom);
        EXPECT_EQ(sc.px(r.length), r.pixels) << r.dpi << " dpi " << r.zoom << "% " << r.length;
    }
    EXPECT_EQ(at(96).line(), 1);
    EXPECT_EQ(at(96, 75).line(), 1);
    EXPECT_EQ(at(120).line(), 1);
    EXPECT_EQ(at(144).line(), 2);
    EXPECT_EQ(at(192, 150).line(), 3);
    EXPECT_EQ(at(144, 200).percent(), 300);
    EXPECT_EQ(at(96).percent(), 100);
}

TEST(scalelength, ZoomStepsAndTheirEnds) {
    struct row {
        int32_t from;
        bool larger;
        int32_t to;
    } rows[] = {
        {100, true, 110}, {100, false, 90}, {75, false, 75},  {75, true, 90},   {300, true, 300},
        {300, false, 250}, {120, true, 125}, {120, false, 110}, {260, true, 300}, {260, false, 250},
    };
    for (const row& r : rows) EXPECT_EQ(zoomstep(r.from, r.larger), r.to) << r.from << (r.larger ? " up" : " down");
}

TEST(scalelength, ZoomWordsAndFlagsTakeAWholePercentInRange) {
    struct row {
        const char* text;
        bool good;
        int32_t zoom;
    } rows[] = {
        {"150", true, 150}, {"150%", true, 150}, {"75", true, 75},   {"300", true, 300}, {"0100", true, 100},
        {"74", false, 0},   {"301", false, 0},   {"", false, 0},     {"%", false, 0},    {"1.5", false, 0},
        {"150%%", false, 0}, {"-150", false, 0}, {"99999999999", false, 0}, {"x150", false, 0},
    };
    for (const row& r : rows) {
        int32_t z = 0;
        EXPECT_EQ(parsezoom(r.text, &z), r.good) << '"' << r.text << '"';
        if (r.good) {
            EXPECT_EQ(z, r.zoom) << r.text;
        }
    }

    optionset o;
    readoptionwords("COM3 115200 hex zoom=200 log=x.log", &o);
    EXPECT_EQ(o.zoom, 200);
    EXPECT_TRUE(o.hex);
    optionset bad;
    readoptionwords("COM3 115200 zoom=500 zoom= zoom=abc", &bad);
    EXPECT_EQ(bad.zoom, 0);
    optionset early;
    readoptionwords("zoom=150 115200", &early);   // the port's place, not a word
    EXPECT_EQ(early.zoom, 0);
}

TEST(scalelength, CommandLineTakesTheTextSize) {
    struct row {
        std::vector<const char*> args;
        commandline::action what;
        int32_t zoom;
        const char* port;
    } rows[] = {
        {{"--zoom", "150"}, commandline::run, 150, ""},
        {{"--zoom=90%", "/dev/ttyUSB0"}, commandline::run, 90, "/dev/ttyUSB0"},
        {{"COM3", "9600", "--zoom", "300"}, commandline::run, 300, "COM3"},
        {{"--zoom"}, commandline::bad, 0, ""},
        {{"--zoom", "20"}, commandline::bad, 0, ""},
        {{"--zoom=", "150"}, commandline::bad, 0, ""},
        {{"--zoom", "--hex"}, commandline::bad, 0, ""},
        {{"--", "--zoom", "150"}, commandline::run, 0, "--zoom"},
    };
    for (const row& r : rows) {
        commandline c = parsecommandline(int(r.args.size()), r.args.data());
        EXPECT_EQ(c.what, r.what) << r.args[0] << " " << c.problem;
        if (r.what == commandline::bad) {
            EXPECT_NE(c.problem.find("--zoom"), std::string::npos) << c.problem;
            continue;
        }
        EXPECT_EQ(c.zoom, r.zoom);
        EXPECT_EQ(c.port, r.port);
    }
}

// Every rectangle of the main window, built at a scale on a window that
// size times the design's.
struct layoutrow {
    const char* what;
    int32_t value;
};

std::vector<layoutrow> rectangles(teststart& st) {
    context& c = st.ctx;
    std::vector<layoutrow> out = {
        {"strip bottom", c.status.strip.bottom},
        {"editor top", st.edit().top},
        {"editor cell width", st.edit().cellw},
        {"editor cell height", st.edit().cellh},
        {"editor pitch", st.edit().pitch},
        {"input strip top", c.layout.ime->top},
        {"input strip bottom", c.layout.ime->bottom},
        {"input strip cell", c.layout.ime->cellsize},
        {"char list top", c.layout.ime->charlist->top},
        {"char list bottom", c.layout.ime->charlist->bottom},
        {"char list cell", c.layout.ime->charlist->cellwidth},
    };
    buttonbar* bar = c.layout.bar;
    for (int i : {0, 1, 10}) {
        out.push_back({"button left", bar->buttons[i]->left});
        out.push_back({"button right", bar->buttons[i]->right});
    }
    out.push_back({"button top", bar->buttons[0]->top});
    out.push_back({"button bottom", bar->buttons[0]->bottom});
    out.push_back({"button cell", bar->buttons[0]->cellheight});
    return out;
}

TEST(scalelayout, RectanglesScaleWithTheFactor) {
    // The same window on screens of 96, 144 and 192 dpi: every length is the
    // design's times 1, 1.5 and 2, rounded. The bar is wider than eleven
    // buttons need, so they keep their design widths.
    struct column {
        int32_t dpi;
        double factor;
    } columns[] = {{96, 1.0}, {144, 1.5}, {192, 2.0}};
    std::vector<layoutrow> design;
    for (const column& col : columns) {
        int32_t w = int32_t(1600 * col.factor), h = int32_t(600 * col.factor);
        teststart st(w, h, at(col.dpi));
        std::vector<layoutrow> got = rectangles(st);
        if (design.empty()) design = got;
        ASSERT_EQ(got.size(), design.size());
        for (size_t i = 0; i < got.size(); i++) {
            double want = design[i].value * col.factor;
            EXPECT_NEAR(got[i].value, want, 0.5) << got[i].what << " at " << col.factor;
        }
        EXPECT_EQ(st.edit().enabled, 1);
        EXPECT_EQ(st.ctx.status.leftpane.bottom, st.ctx.status.strip.bottom);
    }
    // The design itself, as the window has always been laid out.
    std::vector<layoutrow> want = {
        {"strip bottom", 30},   {"editor top", 90},      {"editor cell width", 12}, {"editor cell height", 24},
        {"editor pitch", 30},   {"input strip top", 62}, {"input strip bottom", 88}, {"input strip cell", 32},
        {"char list top", 60},  {"char list bottom", 90}, {"char list cell", 12},
    };
    for (size_t i = 0; i < want.size(); i++) EXPECT_EQ(design[i].value, want[i].value) << want[i].what;
}

// The surface's pixels that are not white, as a set of points.
std::vector<uint8_t> inkof(const surface& s) {
    std::vector<uint8_t> ink(size_t(s.width) * size_t(s.height));
    for (int32_t y = 0; y < s.height; y++)
        for (int32_t x = 0; x < s.width; x++) ink[size_t(y) * size_t(s.width) + size_t(x)] = s.rows[y][x] != white;
    return ink;
}

// Share of the ink of a that has ink of b within one pixel.
double nearshare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int32_t w, int32_t h) {
    long total = 0, near = 0;
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            if (!a[size_t(y) * size_t(w) + size_t(x)]) continue;
            total++;
            bool found = false;
            for (int32_t dy = -1; dy <= 1 && !found; dy++)
                for (int32_t dx = -1; dx <= 1 && !found; dx++) {
                    int32_t u = x + dx, v = y + dy;
                    found = u >= 0 && v >= 0 && u < w && v < h && b[size_t(v) * size_t(w) + size_t(u)];
                }
            if (found) near++;
        }
    return total ? double(near) / double(total) : 0;
}

TEST(scaletext, LineDrawnLargeMatchesTheSameLineEnlarged) {
    bindfont();
    const std::string line = utf8togbk("lumi 串口工具 COM3 115200 收到:42字节");
    struct row {
        int32_t percent;
        double least;    // the share of ink that must lie within a pixel, both ways
        double weight;   // ink drawn / ink of the enlargement: at 150 % the pen is
                         // 2 pixels where the enlargement has 1 or 2
    } rows[] = {{150, 0.85, 1.33}, {200, 0.90, 1.0}, {300, 0.85, 1.0}};
    surface small;
    int32_t n = int32_t(line.size());
    small.resize(n * 12 + 8, 32);
    region{0, 0, small.width - 1, small.height - 1, &small}.drawstring(4, 4, line.c_str(), 24, 24);
    for (const row& r : rows) {
        int32_t cell = 24 * r.percent / 100;
        surface large;
        large.resize(small.width * r.percent / 100, small.height * r.percent / 100);
        int32_t edge = 4 * r.percent / 100;
        region{0, 0, large.width - 1, large.height - 1, &large}.drawstring(edge, edge, line.c_str(), cell, cell);
        // The line at 24 pixels enlarged, pixel by pixel.
        surface grown;
        grown.resize(large.width, large.height);
        for (int32_t y = 0; y < grown.height; y++)
            for (int32_t x = 0; x < grown.width; x++)
                grown.rows[y][x] = small.rows[y * 100 / r.percent][x * 100 / r.percent];
        std::vector<uint8_t> a = inkof(large), b = inkof(grown);
        double drawnnear = nearshare(a, b, large.width, large.height);
        double grownnear = nearshare(b, a, large.width, large.height);
        EXPECT_GE(drawnnear, r.least) << r.percent << "%: ink drawn where the enlargement has none";
        EXPECT_GE(grownnear, r.least) << r.percent << "%: ink of the enlargement missing";
        // As heavy as the enlargement: the pen grows with the cell.
        long inka = 0, inkb = 0;
        for (uint8_t v : a) inka += v;
        for (uint8_t v : b) inkb += v;
        EXPECT_NEAR(double(inka) / double(inkb), r.weight, 0.15) << r.percent << "%";
        std::printf("%d%%: %.3f of the ink drawn near the enlargement's, %.3f of the enlargement's near the drawn; "
                    "weight %.2f\n", int(r.percent), drawnnear, grownnear, double(inka) / double(inkb));
    }
}

TEST(scaletext, PenWidthFollowsTheCell) {
    struct row {
        int32_t cw, ch, pen;
    } rows[] = {{24, 24, 1}, {12, 24, 1}, {35, 35, 1}, {36, 36, 2}, {48, 48, 2}, {24, 48, 2}, {34, 48, 2},
                {17, 48, 1}, {12, 72, 1}, {59, 59, 2}, {60, 60, 3}, {72, 72, 3}, {-48, 48, 2}, {0, 48, 1}};
    for (const row& r : rows) EXPECT_EQ(strokewidth(r.cw, r.ch), r.pen) << r.cw << " x " << r.ch;

    // A pen of 2: level and upright lines are two pixels wide, the ends square.
    surface s;
    s.resize(20, 20);
    region v{0, 0, 19, 19, &s};
    v.penline(2, 3, 9, 3, 2);
    v.penline(12, 2, 12, 9, 2);
    std::vector<uint8_t> ink = inkof(s);
    auto at = [&](int32_t x, int32_t y) { return ink[size_t(y) * 20 + size_t(x)] != 0; };
    for (int32_t x = 2; x <= 10; x++) EXPECT_TRUE(at(x, 3) && at(x, 4)) << x;
    EXPECT_FALSE(at(11, 3));
    EXPECT_FALSE(at(1, 3));
    EXPECT_FALSE(at(5, 5));
    for (int32_t y = 2; y <= 10; y++) EXPECT_TRUE(at(12, y) && at(13, y)) << y;
    EXPECT_FALSE(at(14, 5));
    // A pen of 1 is the plain line.
    surface one, plain;
    one.resize(20, 20);
    plain.resize(20, 20);
    region{0, 0, 19, 19, &one}.penline(1, 2, 17, 9, 1);
    region{0, 0, 19, 19, &plain}.drawline(1, 2, 17, 9);
    EXPECT_EQ(inkof(one), inkof(plain));
}

TEST(scaletext, FrameOfAViewGrowsInwards) {
    surface s;
    s.resize(40, 40);
    s.scale = at(192);
    region v{5, 5, 30, 30, &s};
    v.clearview();
    EXPECT_EQ(s.rows[5][15], yellow);
    EXPECT_EQ(s.rows[6][15], yellow);
    EXPECT_EQ(s.rows[7][15], white);
    EXPECT_EQ(s.rows[30][15], yellow);
    EXPECT_EQ(s.rows[29][15], yellow);
    EXPECT_EQ(s.rows[28][15], white);
    EXPECT_EQ(s.rows[15][6], yellow);
    EXPECT_EQ(s.rows[15][29], yellow);
    EXPECT_EQ(s.rows[15][15], white);
}

// What the whole window looks like at a text size on a small window: every
// view inside the surface, the bands of the strip, the bar, the input strip
// and the editor in their order, every text cell inside its view, and
// nothing drawn outside the views (the background between them stays).
void checknothingcut(int32_t zoom, int32_t w, int32_t h) {
    teststart st(w, h, at(96, zoom));
    context& c = st.ctx;
    const region& strip = c.status.strip;
    buttonbar* bar = c.layout.bar;
    imestrip* ime = c.layout.ime;
    editor& e = st.edit();
    std::string where = std::to_string(zoom) + "% on " + std::to_string(w) + " x " + std::to_string(h);
    // The bands, top to bottom, meet at most on one shared row as the
    // design's do.
    EXPECT_LE(strip.bottom, bar->buttons[0]->top) << where;
    EXPECT_LE(bar->buttons[0]->bottom, ime->top) << where;
    EXPECT_LE(ime->bottom, e.top) << where;
    EXPECT_LE(ime->charlist->top, ime->top) << where;
    EXPECT_GE(ime->charlist->bottom, ime->bottom) << where;
    EXPECT_LE(bar->buttons[0]->bottom, ime->charlist->top) << where;
    for (int32_t i = 0; i < bar->count; i++) {
        button* b = bar->buttons[i];
        EXPECT_LE(b->right, w) << where << " button " << i;
        if (i > 0) {
            EXPECT_GT(b->left, bar->buttons[i - 1]->right) << where << " button " << i;
        }
        EXPECT_LE(b->cellheight, b->bottom - b->top) << where << " button " << i;
    }
    // Texts: the status panes' and the input strip's cells fit their bands.
    EXPECT_LE(strip.px(1) + strip.px(24), strip.bottom - strip.top) << where;
    EXPECT_LE(ime->px(1) + ime->px(24), ime->bottom - ime->top) << where;
    EXPECT_LE(ime->charlist->px(1) + ime->charlist->px(24), ime->charlist->bottom - ime->charlist->top) << where;
    // The editor keeps at least a line of text.
    EXPECT_EQ(e.enabled, 1) << where;
    EXPECT_GE(e.viewrows, 1) << where;
    EXPECT_GE(e.wrapcols, 1) << where;
    // Text in every view: a status message, a line typed, candidates shown.
    c.status.show("左键单击，x=400,y=300 这是一条很长的状态消息", 1);
    for (const char* k = "lumi 115200"; *k; k++) st.win().onchar(*k, 1, 0);
    // Right Shift alone turns the input method to pinyin; a letter shows candidates.
    st.win().onkeydown(vkshift, 1, rightshiftflags, 0);
    st.win().onkeyup(vkshift, 1, rightshiftflags, 0);
    st.win().onchar('z', 1, 0);
    EXPECT_EQ(ime->candidatesshown, 1) << where;
    // Between the bands and right of the buttons lies the yellow background:
    // no text spilled there.
    surface& s = st.win().surface;
    auto background = [&](int32_t x, int32_t y) { return (s.rows[y][x] & 0xFFFFFF) == (yellow & 0xFFFFFF); };
    for (int32_t x = 0; x < w; x++) {
        int32_t inbutton = -1;
        for (int32_t i = 0; i < bar->count; i++)
            if (x >= bar->buttons[i]->left && x <= bar->buttons[i]->right) inbutton = i;
        for (int32_t y = strip.bottom + 1; y < bar->buttons[0]->top; y++)
            ASSERT_TRUE(background(x, y)) << where << " between strip and bar at " << x << "," << y;
        if (inbutton >= 0) continue;
        for (int32_t y = bar->buttons[0]->top; y < ime->charlist->top; y++)
            ASSERT_TRUE(background(x, y)) << where << " beside the buttons at " << x << "," << y;
    }
}

TEST(scalelayout, NothingSpillsAtLargeTextSizes) {
    for (int32_t zoom : {100, 150, 300}) {
        SCOPED_TRACE(zoom);
        int32_t w, h;
        minimumsize(at(96, zoom), &w, &h);
        checknothingcut(zoom, w, h);
        checknothingcut(zoom, 850, 578);
    }
    // The smallest window: 400 x 300 of the design on the screen, higher
    // where a line of text would not fit under the larger strips.
    struct row {
        int32_t dpi, zoom, w, h;
    } rows[] = {{96, 100, 400, 300}, {96, 150, 400, 300}, {96, 300, 400, 360}, {144, 100, 600, 450},
                {192, 300, 800, 720}, {96, 75, 400, 300}};
    for (const row& r : rows) {
        int32_t w, h;
        minimumsize(at(r.dpi, r.zoom), &w, &h);
        EXPECT_EQ(w, r.w) << r.dpi << " dpi " << r.zoom << "%";
        EXPECT_EQ(h, r.h) << r.dpi << " dpi " << r.zoom << "%";
    }
}

TEST(scalezoom, KeysStepTheTextSizeAndKeepTheCursorLineInView) {
    teststart st;
    context& c = st.ctx;
    FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    c.status.log.setstream(log);
    editor& e = st.edit();
    // Enough text to scroll: the cursor on the last line.
    std::string text;
    for (int i = 0; i < 200; i++) text += "line " + std::to_string(i) + "\r\n";
    e.addreceived(text.data(), int32_t(text.size()));
    e.cursortopos(e.length);
    e.draw();
    auto inview = [&] { return e.curline >= e.firstline && e.curline < e.firstline + e.viewrows; };
    ASSERT_TRUE(inview());
    int32_t rows100 = e.viewrows;

    struct step {
        int32_t vk, ctrl, zoom;
    } steps[] = {
        {vkplus, ctrldown, 110}, {vkplus, ctrldown, 125}, {vkadd, ctrldown, 150}, {vkplus, 0, 150},
        {vkminus, ctrldown, 125}, {vksubtract, ctrldown, 110}, {'0', ctrldown, 100}, {vkminus, ctrldown, 90},
        {vkminus, ctrldown, 75},  {vkminus, ctrldown, 75},     {vknumpad0, ctrldown, 100},
    };
    for (const step& k : steps) {
        st.win().onkeydown(k.vk, 1, 0, k.ctrl);
        EXPECT_EQ(st.win().surface.scale.zoom, k.zoom) << k.vk;
        EXPECT_EQ(e.cellw, st.win().surface.scale.px(12));
        EXPECT_TRUE(inview()) << "at " << k.zoom << "%";
    }
    // Without Ctrl the key is the editor's: nothing typed for '=', and the size stays.
    EXPECT_EQ(st.win().surface.scale.zoom, 100);
    EXPECT_EQ(e.viewrows, rows100);
    c.layout.setzoom(300);
    EXPECT_TRUE(inview());
    EXPECT_EQ(e.pitch, 90);
    c.layout.setzoom(1000);   // clamped
    EXPECT_EQ(st.win().surface.scale.zoom, 300);
    c.layout.setzoom(10);
    EXPECT_EQ(st.win().surface.scale.zoom, 75);
    // Each change is told in the status bar.
    std::fflush(log);
    std::rewind(log);
    std::string said;
    char buf[512];
    while (std::fgets(buf, sizeof buf, log)) said += buf;
    std::fclose(log);
    c.status.log.setstream(nullptr);
    EXPECT_NE(said.find(gbktoutf8("文字大小 150%")), std::string::npos) << said;
    EXPECT_NE(said.find(gbktoutf8("文字大小 75%")), std::string::npos) << said;
}

TEST(scalezoom, ScaleSetBeforeTheWindowIsBuilt) {
    // Start-up sets the text size before the shell builds the window.
    nulldesktop desktop;
    context ctx(&desktop);
    ctx.layout.setzoom(200);
    ctx.layout.build(1700, 1156);
    EXPECT_EQ(ctx.win.surface.scale.zoom, 200);
    EXPECT_EQ(ctx.win.edit->top, 180);
    EXPECT_EQ(ctx.win.edit->cellh, 48);
    EXPECT_EQ(ctx.status.strip.bottom, 60);
    EXPECT_EQ(ctx.layout.bar->buttons[1]->top, 64);
    EXPECT_EQ(ctx.layout.bar->buttons[1]->bottom, 120);
}

} // namespace
