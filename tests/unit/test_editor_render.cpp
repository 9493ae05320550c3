// Editor drawing: the end block, the marker boxes, the line-end mark, the
// colours of received and typed text, the scroll thumb, the position line.
#include "test_editor_fixture.h"
#include "views/events.h"

namespace {
uint32_t px(editor* e, int32_t x, int32_t y) { return e->target->rows[e->top + y][e->left + x]; }
bool blended(uint32_t p) { return (p >> 24) == 0xFE; }

// Pixels of colour c in the region rectangle [x0, x1) x [y0, y1).
int count(editor* e, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c) {
    int n = 0;
    for (int32_t y = y0; y < y1; y++)
        for (int32_t x = x0; x < x1; x++) n += px(e, x, y) == c;
    return n;
}

// Columns of row 0 whose marker box (lower half of the cell) is drawn.
std::string boxes(editor* e, int32_t cols) {
    std::string s;
    for (int32_t c = 0; c < cols; c++) s += blended(px(e, c * 12 + 6, 12)) ? 'B' : '.';
    return s;
}
} // namespace

TEST_F(editortest, EmptyTextShowsEndBlockAndBox) {
    e->draw();
    EXPECT_EQ(px(e, 6, 5), 0xFFFF0000u);          // the end block, above the box
    EXPECT_TRUE(blended(px(e, 6, 18)));           // the box over its lower half
    EXPECT_EQ(px(e, 30, 5), 0xFFFFFFFFu);
    EXPECT_EQ(px(e, 6, 40), 0xFFFFFFFFu);         // rows below the text stay white
    EXPECT_STREQ(e->message(0), "当前1行,1列,共0字节,共1行,代码: 0");
}

TEST_F(editortest, LineEndMarkAndCursorBox) {
    put("ab\r\n");
    e->cursortopos(1);
    e->draw();
    EXPECT_EQ(boxes(e, 5), ".B...");
    EXPECT_GT(count(e, 24, 0, 48, 25, 0xFFFF0000u), 0);   // red "/" in column 2
    EXPECT_STREQ(e->message(0), "当前1行,2列,共4字节,共2行,代码:62");

    // The cursor on the LF: the box under the "/".
    e->cursortopos(3);
    e->draw();
    EXPECT_EQ(boxes(e, 5), "..B..");

    // A text ending with an LF: the end block on the empty line below.
    EXPECT_EQ(px(e, 6, 30 + 5), 0xFFFF0000u);
}

TEST_F(editortest, PairCursorAndSelectionBoxes) {
    put("\xD6\xD0x");
    e->cursortopos(0);
    e->draw();
    EXPECT_EQ(boxes(e, 4), "B...");   // only the first column of the character
    EXPECT_STREQ(e->message(0), "当前1行,1列,共3字节,共1行,代码:d6,d0");

    put("a\tbc");
    e->cursortopos(0);
    e->anchor = 2;
    e->selecting = 1;
    e->draw();
    EXPECT_EQ(boxes(e, 8), "BBBBBB..");   // a, the tab's four columns, b

    // A selection up to the end marks the end block's column.
    e->anchor = e->length;
    e->draw();
    EXPECT_EQ(boxes(e, 8), "BBBBBBBB");
}

TEST_F(editortest, ReceivedTextIsRedTypedTextBlack) {
    e->addreceived("A", 1);
    win->flushpending();
    EXPECT_GT(count(e, 0, 0, 11, 25, 0xFFFF0000u), 0);
    EXPECT_EQ(count(e, 0, 0, 11, 25, 0xFF000000u), 0);
    key(vkhome);   // Home: the cursor box leaves the end column, the text stays
    hp->yesnoanswers = {true};
    button(buttonclear);
    type("A");
    EXPECT_EQ(e->rxmarks[0], 0);
    EXPECT_GT(count(e, 0, 0, 11, 25, 0xFF000000u), 0);
    EXPECT_EQ(count(e, 0, 0, 11, 12, 0xFFFF0000u), 0);
}

TEST_F(editortest, ScrollThumb) {
    std::string s(99, '\n');
    put(s);
    e->bottom = e->top + 600;
    e->wraplines();
    ASSERT_EQ(e->viewrows, 20);
    e->firstline = 40;
    e->draw();
    int32_t x = e->wrapcols * 12 + 6;
    EXPECT_FALSE(blended(px(e, x, 284)));
    EXPECT_TRUE(blended(px(e, x, 285)));
    EXPECT_TRUE(blended(px(e, x, 330)));
    EXPECT_FALSE(blended(px(e, x, 331)));

    // Everything fits: no thumb.
    put("a\r\nb");
    e->draw();
    for (int32_t y = 0; y < 400; y += 10) EXPECT_FALSE(blended(px(e, x, y))) << y;
}

TEST_F(editortest, TooWideRegionDrawsNoRows) {
    e->right = e->left + 12 * 302;
    put("abc");
    ASSERT_EQ(e->wrapcols, 301);
    e->draw();
    EXPECT_EQ(px(e, 6, 5), 0xFFFFFFFFu);
    EXPECT_STREQ(e->message(0), "当前1行,1列,共3字节,共1行,代码:61");
}
