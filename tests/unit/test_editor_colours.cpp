// The colours of received text in the editor: the shades the 16 colours are
// drawn in stay readable on white and on every background; the marks stay
// with their bytes through typing, deleting, the scrollback's drop, loading
// and clearing; and the drawing shows them, bold and backgrounds included.
#include "test_editor_fixture.h"
#include "scratchdir.h"
#include <cmath>
#include <fstream>

namespace {

// WCAG's contrast of two colours (0xRRGGBB, alpha ignored).
double luminance(uint32_t c) {
    auto channel = [](uint32_t v) {
        double x = double(v & 0xFF) / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c >> 16) + 0.7152 * channel(c >> 8) + 0.0722 * channel(c);
}
double contrast(uint32_t a, uint32_t b) {
    double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

TEST(ColourShades, ReadableOnWhiteAndOnEveryBackground) {
    std::vector<uint32_t> backs = {matchback, currentback};
    for (int32_t c = 0; c < 16; c++) backs.push_back(colourtint(c));
    for (int32_t c = 0; c < 16; c++) {
        SCOPED_TRACE(c);
        EXPECT_GE(contrast(colourshade(c, false), 0xFFFFFF), c < 8 ? 7.0 : 4.5);
        // Text on a background takes the plain shade.
        EXPECT_EQ(colourshade(c, true), colourshade(c & 7, false));
        for (uint32_t b : backs) EXPECT_GE(contrast(colourshade(c, true), b), 4.5) << std::hex << b;
        // No two colours drawn alike.
        for (int32_t d = 0; d < c; d++) EXPECT_NE(colourshade(c, false), colourshade(d, false)) << d;
        EXPECT_EQ(colourshade(c, false) >> 24, 0xFFu);
        EXPECT_EQ(colourtint(c) >> 24, 0xFFu);
    }
    // The tints are pale: the colour is still told, the text stays readable.
    EXPECT_EQ(colourtint(15), 0xFFFFFFFFu);
    EXPECT_EQ(colourtint(0), 0xFFE1E1E1u);
}

const uint16_t green = colourmark::make(2, -1, false);
const uint16_t boldred = colourmark::make(1, -1, true);
const uint16_t onblue = colourmark::make(-1, 4, false);

struct colourtest : editortest {
    // The marks from position from on as "mark:bytes" runs.
    std::string runs(int32_t from = 0) {
        std::string s;
        for (int32_t q = from; q < e->length;) {
            int32_t k = q;
            while (k < e->length && e->colours[k] == e->colours[q]) k++;
            s += std::to_string(e->colours[q]) + ":" + std::string(e->text + q, size_t(k - q)) + " ";
            q = k;
        }
        return s;
    }
    void coloured(const std::string& s, std::vector<colourrun> r) {
        e->addreceived(s.data(), int32_t(s.size()), r.data(), int32_t(r.size()));
    }
    bool zerobehind() {
        for (int32_t q = e->length; q < e->length + 64; q++)
            if (e->colours[q]) return false;
        return true;
    }
};

TEST_F(colourtest, MarksStayWithTheirBytes) {
    coloured("I (1) ok\n", {{0, green}, {8, 0}});
    coloured("E fail", {{2, boldred}});
    EXPECT_EQ(runs(), "3:I (1) ok 0:\nE  1026:fail ");
    // Typed text has none; received text arriving meanwhile goes in front
    // of it, in its colours, and the typed text's stay behind.
    type("at");
    coloured("!", {{0, onblue}});
    EXPECT_EQ(runs(), "3:I (1) ok 0:\nE  1026:fail 160:! 0:at ");
    // Deleting in the received part moves the marks behind with their bytes.
    e->cursortopos(2);
    key(vkdelete);
    key(vkdelete);
    key(vkdelete);
    EXPECT_EQ(runs(), "3:I  ok 0:\nE  1026:fail 160:! 0:at ");
    EXPECT_TRUE(zerobehind());
    // A piece that begins with a run later than its first byte: the bytes
    // before it have no colour; runs past the end are nothing.
    coloured("xyz", {{1, green}, {9, boldred}});
    EXPECT_EQ(runs(e->length - 5), "0:x 3:yz 0:at ");
}

TEST_F(colourtest, LoadingAndClearingLeaveNoColour) {
    coloured("green\r\n", {{0, green}});
    scratchdir dir;
    ASSERT_TRUE(dir.enter("colours"));
    std::ofstream(dir.at("plain.txt"), std::ios::binary) << "loaded text\r\n";
    hp->openanswers = {dir.at("plain.txt")};
    hp->yesnoanswers = {false};
    button(buttonload);
    ASSERT_EQ(buffer(), "loaded text\r\n");
    EXPECT_EQ(runs(), "0:loaded text\r\n ");
    EXPECT_TRUE(zerobehind());
    coloured("x", {{0, green}});
    hp->yesnoanswers = {true};
    button(buttonclear);
    EXPECT_EQ(e->length, 0);
    EXPECT_TRUE(zerobehind());
    EXPECT_TRUE(dir.leave());
}

TEST_F(colourtest, ScrollbackDropKeepsMarksWithTheirBytes) {
    // Line i is coloured i % 16: after the text has passed its capacity a
    // few times over, every line kept still has its own colour.
    std::string all;
    for (int i = 0; all.size() < size_t(maxtextlength) * 3; i++) {
        std::string line = "line " + std::to_string(i) + " of the log, coloured\n";
        coloured(line, {{0, colourmark::make(i % 16, -1, false)}});
        all += line;
    }
    ASSERT_LE(e->length, maxtextlength);
    for (int32_t q = 0; q < e->length;) {
        const char* nl = static_cast<const char*>(std::memchr(e->text + q, '\n', size_t(e->length - q)));
        ASSERT_NE(nl, nullptr);
        if (std::strncmp(e->text + q, "line ", 5) == 0) {
            int i = std::atoi(e->text + q + 5);
            for (const char* p = e->text + q; p <= nl; p++)
                ASSERT_EQ(e->colours[p - e->text], colourmark::make(i % 16, -1, false)) << q;
        }
        q = int32_t(nl - e->text) + 1;
    }
    EXPECT_TRUE(zerobehind());
}

// Pixels of colour c in the editor's rectangle [x0, x1) x [y0, y1).
int count(editor* e, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c) {
    int n = 0;
    for (int32_t y = y0; y < y1; y++)
        for (int32_t x = x0; x < x1; x++) n += e->target->rows[e->top + y][e->left + x] == c;
    return n;
}

TEST_F(colourtest, DrawnInTheirShades) {
    // Rows: "II" green, "EE" bold red, "BB" received red on blue, "DD"
    // without colour, "EE" red, and "TT" typed.
    type("TT");
    coloured("II\nEE\nBB\nDD\nEE\n",
             {{0, green}, {2, 0}, {3, boldred}, {5, 0}, {6, onblue}, {8, 0}, {12, colourmark::make(1, -1, false)}});
    e->cursortopos(e->length);
    win->flushpending();
    e->draw();
    auto row = [&](int r, uint32_t c) { return count(e, 0, r * 30, 24, r * 30 + 25, c); };
    const uint32_t red = colourshade(1, false);
    EXPECT_GT(row(0, colourshade(2, false)), 20);
    EXPECT_EQ(row(0, 0xFFFF0000u), 0);
    // Bold: the same glyphs a pixel wider.
    EXPECT_GT(row(1, red), row(4, red) + 10);
    EXPECT_GT(row(4, red), 10);
    // On a background: a pale tint behind, and the text's plain shade
    // (received text's own red becomes the plain red).
    EXPECT_GT(row(2, colourtint(4)), 300);
    EXPECT_GT(row(2, colourshade(1, true)), 10);
    EXPECT_EQ(row(2, 0xFFFF0000u), 0);
    EXPECT_GT(row(3, 0xFFFF0000u), 10);
    EXPECT_GT(row(5, 0xFF000000u), 10);
    EXPECT_EQ(row(5, 0xFFFF0000u), 0);
}

} // namespace
