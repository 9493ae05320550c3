// The edit buffer: wrapping units and the break rule, layout kept up to date
// edit by edit, cursor operations, insertpoint, rangeend, deleteselection.
#include "test_editor_fixture.h"
#include "views/events.h"
#include <random>

namespace {
struct wrapcase {
    const char* name;
    int32_t cols;
    std::string text;
    std::vector<int32_t> starts;   // linestarts[0..linecount]
};
} // namespace

TEST_F(editortest, WrapBreakRule) {
    const std::string hz = "\xD6\xD0";   // 中
    const wrapcase cases[] = {
        {"word space word CR LF", 10, "abcde fghij\r\n", {0, 6, 13, 13}},
        {"empty", 10, "", {0, 0}},
        {"long word cut at wrapcols", 10, "abcdefghijkl", {0, 10, 12}},
        {"long word after text", 10, "ab abcdefghijkl", {0, 3, 13, 15}},
        {"pair at column 8 breaks", 10, "abcdefgh" + hz, {0, 8, 10}},
        {"tab at column 8 stays, next breaks", 10, "abcdefgh\tx", {0, 9, 10}},
        {"tab at column 9 breaks", 10, "abcdefgh.\tx", {0, 9, 11}},
        {"line holds wrapcols-1 columns", 10, "123456789012", {0, 9, 12}},
        {"LF ends a line, CR takes a column", 10, "12345678\r\n9", {0, 10, 11}},
        {"bare LFs", 10, "\n\n", {0, 1, 2, 2}},
        {"stray first byte then ASCII", 10, "12345678\xB0" "a", {0, 8, 10}},
        {"letters cut at the end of the text", 4, "abcdefg", {0, 4, 7}},
        {"no wrapcols: every unit alone", 0, "ab c", {0, 1, 2, 3, 4}},
        {"negative wrapcols", -1, "ab", {0, 1, 2}},
    };
    for (const wrapcase& c : cases) {
        SCOPED_TRACE(c.name);
        setcols(c.cols);
        put(c.text);
        EXPECT_EQ(e->wrapcols, c.cols);
        EXPECT_EQ(starts(), c.starts);
    }
}

// Runs of plain bytes and pairs are passed in one step where they cannot
// reach the edge. The lines must be those of taking every unit by itself, as
// the table above states the rule, for runs of every length around the room
// left on a line.
TEST_F(editortest, RunsBreakAsUnitByUnit) {
    auto letter = [](uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); };
    auto unitbyunit = [&](const std::string& t, int32_t cols) {
        std::vector<int32_t> st{0};
        int32_t col = 0, n = int32_t(t.size());
        for (int32_t j = 0; j < n;) {
            uint8_t b = uint8_t(t[size_t(j)]);
            int32_t w, tw, u;
            if (b == '\n') {
                j++;
                col = 0;
                st.push_back(j);
                continue;
            }
            if (b >= 0x80) w = tw = u = 2;
            else if (b == '\t') w = 4, tw = 1, u = 1;
            else if (cols > 0 && letter(b)) {
                u = 1;
                while (u < std::min(cols, n - j) && letter(uint8_t(t[size_t(j + u)]))) u++;
                w = tw = u;
            } else w = tw = u = 1;
            if (col > 0 && col + tw >= cols) {
                st.push_back(j);
                col = w;
            } else col += w;
            j += u;
        }
        st.push_back(n);
        return st;
    };
    std::mt19937 rng(7);
    // Pairs whose second byte is a letter or LF, and a stray first byte.
    const char* pieces[] = {"word", "a", " ", ".", "\r", "\x01", "Zz", "\t", "\xD6\xD0", "\n",
                            "\xD6\xD0\xD6\xD0", "\x81" "Ab", "\xB0\n", "\xB0"};
    for (int32_t cols : {1, 2, 3, 9, 10, 17, 65}) {
        for (int round = 0; round < 200; round++) {
            std::string t;
            int n = 1 + int(rng() % 40);
            for (int i = 0; i < n; i++) {
                // Mostly plain stretches of every length up to past the edge.
                if (rng() % 3) t += std::string(size_t(rng() % unsigned(cols + 3)), "xy z-"[rng() % 5]);
                else t += pieces[rng() % (sizeof pieces / sizeof *pieces)];
            }
            SCOPED_TRACE("wrapcols " + std::to_string(cols) + " round " + std::to_string(round));
            setcols(cols);
            put(t);
            ASSERT_EQ(starts(), unitbyunit(t, cols));
        }
    }
}

TEST_F(editortest, WrapFlagsAndGeometry) {
    e->right = e->left + 800;
    e->bottom = e->top + 500;
    put("a\tb\xD6\xD0\n\xB0");
    EXPECT_EQ(e->wrapcols, 65);
    EXPECT_EQ(e->viewrows, 16);
    const uint8_t want[] = {0, 0x10, 0, 0x04, 0x08, 0x20, 0x04, 0x08, 0};
    for (int i = 0; i < 9; i++) EXPECT_EQ(e->byteflags[i], want[i]) << "position " << i;
}

// Every edit lays out only what changed; the result must be what laying out
// the whole text gives, flags included.
TEST_F(editortest, IncrementalLayoutEqualsFullLayout) {
    std::mt19937 rng(12345);
    const char* alphabet[] = {"a", "b", "Z", " ", "\t", "\r", "\n", "\r\n", "7", ".", "\xD6\xD0", "\xB0", "\x01",
                              "abcdefghijklm"};
    auto piece = [&](int maxn) {
        std::string s;
        int n = 1 + int(rng() % unsigned(maxn));
        for (int i = 0; i < n; i++) {
            if (rng() % 8 == 0) s += char(rng() % 256);   // anything a line may carry
            else s += alphabet[rng() % (sizeof alphabet / sizeof *alphabet)];
        }
        return s;
    };
    e->sendfunc = &editortest::capture;
    for (int32_t cols : {10, 3, 65}) {
        SCOPED_TRACE("wrapcols " + std::to_string(cols));
        setcols(cols);
        put(piece(300));
        for (int step = 0; step < 1500; step++) {
            int op = int(rng() % 8);
            if (e->length > 0) e->cursortopos(int32_t(rng() % unsigned(e->length + 1)));
            e->anchor = e->cursor;
            switch (op) {
            case 0: case 1: {
                std::string s = piece(40);
                e->addreceived(s.data(), int32_t(s.size()));
                break;
            }
            case 2: type(piece(3)); break;
            case 3: chr(charbackspace); break;
            case 4: key(vkdelete); break;
            case 5:
                hp->clipboard = piece(20);
                e->anchor = std::min(e->length, e->cursor + int32_t(rng() % 5));
                chr(ctrlv);
                break;
            case 6: key(vkreturn); break;
            case 7:
                e->anchor = std::min(e->length, e->cursor + int32_t(rng() % 30));
                e->selecting = 1;
                e->cutselection();
                e->selecting = 0;
                break;
            }
            std::vector<int32_t> inc = starts();
            std::vector<uint8_t> flags(e->byteflags, e->byteflags + e->length + 2);
            e->wraplines();
            ASSERT_EQ(inc, starts()) << "step " << step << " op " << op;
            ASSERT_EQ(flags, std::vector<uint8_t>(e->byteflags, e->byteflags + e->length + 2)) << "step " << step;
        }
    }
}

TEST_F(editortest, CursorToPosCountsTabs) {
    put("\t\tabcd");
    e->cursortopos(5);
    EXPECT_EQ(e->curcol, 11);
    EXPECT_EQ(e->curline, 0);
    e->cursortopos(5 + 0);
    EXPECT_EQ(e->anchor, 5);
    e->selecting = 1;
    e->cursortopos(0);
    EXPECT_EQ(e->anchor, 5);   // a selection keeps its other end
}

TEST_F(editortest, CursorToLine) {
    setcols(10);
    put("abcd\xD6\xD0xy\r\n12\r\r\nend");
    // lines: "abcd中xy\r\n" 0..10, "12\r\r\n" 10..15, "end" 15..18
    struct {
        int32_t o, l, cursor, curcol, curline;
    } cases[] = {
        {5, 0, 4, 4, 0},      // second byte of a pair: back onto the first
        {2, 1, 14, 4, 1},     // onto a CR: forward over CRs to the LF
        {9, 0, 9, 9, 0},      // past the end of a line: its last byte
        {7, 0, 7, 7, 0},      // an ordinary byte
        {50, 2, 18, 3, 2},    // beyond the last line's end: end of the text
        {1, 99, 16, 1, 2},    // line clamped to the last
        {0, -3, 0, 0, 0},     // and to the first
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.o) + "," + std::to_string(c.l));
        e->cursortoline(c.o, c.l);
        EXPECT_EQ(e->cursor, c.cursor);
        EXPECT_EQ(e->curcol, c.curcol);
        EXPECT_EQ(e->curline, c.curline);
    }
    put("");
    e->cursortoline(3, 0);
    EXPECT_EQ(e->curline, 0);
    EXPECT_EQ(e->curcol, 0);
    EXPECT_EQ(e->cursor, 0);
}

TEST_F(editortest, CursorToCellAndScroll) {
    setcols(10);
    put("a\tbc\r\nxyz");
    e->cursortocell(0, 0);
    EXPECT_EQ(e->cursor, 0);
    e->cursortocell(3, 0);   // inside the tab's columns
    EXPECT_EQ(e->cursor, 1);
    e->cursortocell(5, 0);
    EXPECT_EQ(e->cursor, 2);
    e->cursortocell(40, 0);  // past the line: its last byte, the LF
    EXPECT_EQ(e->cursor, 5);
    e->cursortocell(40, 1);  // past the last line: the end
    EXPECT_EQ(e->cursor, 9);
    e->cursortocell(1, 7);   // rows below the text: the last line
    EXPECT_EQ(e->cursor, 7);

    // 100 display lines, 20 rows, 600 pixels high
    setcols(10);
    std::string s;
    for (int i = 0; i < 99; i++) s += "\n";
    put(s);
    e->bottom = e->top + 600;
    e->wraplines();
    ASSERT_EQ(e->linecount, 100);
    ASSERT_EQ(e->viewrows, 20);
    struct { int32_t y, first; } scroll[] = {{10, 0}, {580, 90}, {300, 50}, {29, 0}, {571, 90}};
    for (auto& c : scroll) {
        e->scrolltoy(c.y);
        EXPECT_EQ(e->firstline, c.first) << "y " << c.y;
    }
}

TEST_F(editortest, StepLineScrolls) {
    std::string s;
    for (int i = 0; i < 40; i++) s += "line\r\n";
    put(s);
    ASSERT_EQ(e->viewrows, 16);
    e->cursortopos(0);
    for (int i = 0; i < 16; i++) e->stepline(true);
    EXPECT_EQ(e->curline, 16);
    EXPECT_EQ(e->firstline, 1);
    e->cursortopos(e->length);
    EXPECT_EQ(e->curline, 40);
    int32_t before = e->cursor;
    e->stepline(true);   // on the last line: nothing
    EXPECT_EQ(e->cursor, before);
    e->cursortopos(0);
    EXPECT_EQ(e->firstline, 0);
    e->stepline(false);
    EXPECT_EQ(e->cursor, 0);
}

TEST_F(editortest, InsertPointRepairsTheLineEnd) {
    struct {
        const char* name;
        std::string text;
        int32_t cursor;
        std::string after;
        int32_t point;
    } cases[] = {
        {"CR run before the LF", "ab\r\r\r\n", 5, "ab\r\n", 2},
        {"bare LF", "ab\n", 2, "ab\r\n", 2},
        {"LF at 0", "\nx", 0, "\r\nx", 0},
        {"CR LF stays", "ab\r\n", 3, "ab\r\n", 2},
        {"on a CR", "ab\r\n", 2, "ab\r\n", 2},
        {"on a pair", "a\xD6\xD0", 1, "a\xD6\xD0", 1},
        {"at the end", "ab", 2, "ab", 2},
        {"CR run from the start", "\r\r\n", 2, "\r\n", 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.text);
        e->cursor = e->anchor = c.cursor;
        EXPECT_EQ(e->insertpoint(), c.point);
        EXPECT_EQ(buffer(), c.after);
    }
}

TEST_F(editortest, RangeEnd) {
    put("a\xD6\xD0\r\nb\n");
    EXPECT_EQ(e->rangeend(0), 1);
    EXPECT_EQ(e->rangeend(1), 3);
    EXPECT_EQ(e->rangeend(3), 5);
    EXPECT_EQ(e->rangeend(4), 5);
    EXPECT_EQ(e->rangeend(6), 7);
    EXPECT_EQ(e->rangeend(7), 7);
    put("a\xB0");   // a stray first byte at the end never reaches past the text
    EXPECT_EQ(e->rangeend(1), 2);
}

TEST_F(editortest, DeleteSelection) {
    struct {
        const char* name;
        std::string text;
        int32_t cursor, anchor;
        std::string after;
        int32_t at;
    } cases[] = {
        {"LF of a CR LF joins the lines", "ab\r\ncd", 3, 3, "abcd", 2},
        {"ASCII before a pair", "a\xD6\xD0", 0, 0, "\xD6\xD0", 0},
        {"first byte of a pair", "a\xD6\xD0z", 1, 1, "az", 1},
        {"both ends at the end", "abc", 3, 3, "abc", 3},
        {"cursor at the end, anchor before", "abcdef", 6, 2, "ab", 2},
        {"selection ending on a pair", "ab\xD6\xD0z", 1, 2, "az", 1},
        {"selection over a bare LF", "ab\ncd", 1, 3, "ad", 1},
        {"CR run repaired first", "x\r\r\ny", 3, 3, "xy", 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.text);
        e->cursor = c.cursor;
        e->anchor = c.anchor;
        e->deleteselection();
        EXPECT_EQ(buffer(), c.after);
        EXPECT_EQ(e->cursor, c.at);
        EXPECT_EQ(e->anchor, c.at);
    }
}
