// The find line in the editor, headless: Ctrl+F, typing and the input
// method's pairs into it, Enter, F3 and Shift+F3 with the count and the
// wrap in the status line, GBK characters found whole, Esc leaving the
// cursor on the match and typing nothing, the matches marked on screen, and
// received text arriving while the line is open.
#include "test_editor_fixture.h"

namespace {

struct findtest : editortest {
    void openline() { chr(ctrlf); }
    // A key as the desktop sends it: its key event and then its character.
    void esc() {
        key(vkescape);
        chr(charescape);
    }
    void enter() {
        key(vkreturn);
        chr(charreturn);
    }
    void f3(bool shift = false) {
        hp->rshift = shift;
        key(vkf3);
        hp->rshift = false;
    }
    std::string note() const { return e->message(0); }
};

const std::string log =
    "I (29) boot: ESP-IDF\r\n"      // 0
    "E (51) spi: error 0x10\r\n"    // 22: "error" at 34
    "W (60) wifi: retry\r\n"        // 46: "wifi" at 53
    "E (75) wifi: ERROR timeout\r\n";   // 66: "ERROR" at 79

TEST_F(findtest, TypingFindsAndTheCountSaysWhich) {
    put(log);
    e->cursortopos(0);
    openline();
    EXPECT_TRUE(e->find.open);
    EXPECT_EQ(e->viewrows, (e->bottom - e->top) / e->pitch - 1);   // a row for the find line
    EXPECT_NE(note().find("查找"), std::string::npos);
    type("Err");
    EXPECT_EQ(e->find.at, 34);   // "error": letters regardless of case
    EXPECT_EQ(e->cursor, 34);
    EXPECT_EQ(note(), "第1个，共2个");
    enter();
    EXPECT_EQ(e->cursor, 79);
    EXPECT_EQ(note(), "第2个，共2个");
    // Round the end, with a note; and back round the start.
    f3();
    EXPECT_EQ(e->cursor, 34);
    EXPECT_EQ(note(), "第1个，共2个，已从头找起");
    f3(true);
    EXPECT_EQ(e->cursor, 79);
    EXPECT_EQ(note(), "第2个，共2个，已从末尾找起");
    f3(true);
    EXPECT_EQ(e->cursor, 34);
    EXPECT_EQ(note(), "第1个，共2个");
    // A needle that is nowhere.
    type("x");
    EXPECT_EQ(e->find.at, -1);
    EXPECT_EQ(note(), "没有找到“Errx”");
    // Backspace takes it back, and the search is made again from where the
    // line was opened.
    chr(charbackspace);
    EXPECT_EQ(e->find.at, 34);
    // Nothing of this went into the text, and Enter sent nothing.
    EXPECT_EQ(buffer(), log);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(e->length, int32_t(log.size()));
}

TEST_F(findtest, EscapeLeavesTheCursorOnTheMatchAndTypesNothing) {
    e->sendfunc = &editortest::capture;
    put(log);
    e->cursortopos(0);
    openline();
    type("wifi");
    EXPECT_EQ(e->cursor, 53);
    esc();
    EXPECT_FALSE(e->find.open);
    EXPECT_EQ(e->cursor, 53);
    EXPECT_EQ(e->viewrows, (e->bottom - e->top) / e->pitch);
    EXPECT_EQ(std::string(note()).rfind("当前", 0), 0u);   // the position line again
    EXPECT_EQ(buffer(), log);
    // Typing goes to the text again, and the Esc's character was no text.
    type("ok");
    enter();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "ok\r\n");
    // Ctrl+F again shows the last needle and finds it from the cursor on
    // (here round the end); F3 goes on, the first typed character
    // replaces it.
    openline();
    EXPECT_STREQ(e->find.needle, "wifi");
    EXPECT_EQ(e->cursor, 53);
    EXPECT_EQ(note(), "第1个，共2个，已从头找起");
    f3();
    EXPECT_EQ(e->cursor, 73);
    openline();
    type("E (");
    EXPECT_STREQ(e->find.needle, "E (");
    // Esc from the input method's strip is its own (it clears the strip),
    // and an Esc character alone (no key before it) types nothing while the
    // line is open.
    chr(charescape);
    EXPECT_TRUE(e->find.open);
    EXPECT_STREQ(e->find.needle, "E (");
    // F3 and Shift+F3 with the line closed open it on the next match, or
    // the one before the cursor.
    esc();
    e->cursortopos(60);
    f3(true);
    EXPECT_TRUE(e->find.open);
    EXPECT_EQ(e->cursor, 22);
    esc();
    e->cursortopos(60);
    f3();
    EXPECT_EQ(e->cursor, 66);
}

TEST_F(findtest, GbkCharactersMatchWhole) {
    // 丄 (81 41) ends in 'A'; 你好 (C4 E3 BA C3) straddles "E3 BA".
    const std::string t = "\x81\x41 A \xc4\xe3\xba\xc3 a\r\n";
    put(t);
    e->cursortopos(0);
    openline();
    type("a");
    EXPECT_EQ(e->find.at, 3);
    EXPECT_EQ(note(), "第1个，共2个");
    openline();
    // The input method hands a pair on as two characters.
    chr(int8_t(0xe3));
    EXPECT_STREQ(e->find.needle, "a");   // the first byte waits for its second
    chr(int8_t(0xba));
    EXPECT_EQ(e->find.at, -1);      // the middle of 你好 is no character
    EXPECT_EQ(note(), "没有找到“\xe3\xba”");
    chr(charbackspace);             // a pair goes whole
    EXPECT_EQ(e->find.length, 0);
    chr(int8_t(0xc4));
    chr(int8_t(0xe3));
    EXPECT_EQ(e->find.at, 5);
    // A pasted needle: its first line, tidied.
    hp->clipboard = "\xba\xc3 a\nsecond";
    chr(ctrlv);
    EXPECT_STREQ(e->find.needle, "\xc4\xe3\xba\xc3 a");
    EXPECT_EQ(e->find.at, 5);
}

TEST_F(findtest, SelectionOnOneLineIsTheNeedle) {
    put(log);
    e->cursortopos(40);   // "0x10" in the E line
    e->selecting = 1;
    e->cursortopos(43);
    openline();
    EXPECT_STREQ(e->find.needle, "0x10");
    EXPECT_EQ(e->find.at, 40);
    EXPECT_EQ(note(), "第1个，共1个");
}

TEST_F(findtest, ReceivedTextKeepsTheViewWhileFinding) {
    std::string many;
    for (int i = 0; i < 200; i++) many += "line " + std::to_string(i) + "\r\n";
    e->addreceived(many.data(), int32_t(many.size()));
    win->flushpending();
    e->cursortopos(0);
    openline();
    type("line 42");
    int32_t at = e->find.at, first = e->firstline;
    ASSERT_EQ(std::string(e->text + at, 7), "line 42");
    EXPECT_EQ(note(), "第1个，共1个");
    // The board goes on printing: the cursor and the view stay, the count
    // follows the text.
    std::string more;
    for (int i = 0; i < 100; i++) more += "line 42 again\r\n";
    e->addreceived(more.data(), int32_t(more.size()));
    win->flushpending();
    EXPECT_EQ(e->cursor, at);
    EXPECT_EQ(e->firstline, first);
    EXPECT_EQ(e->find.at, at);
    EXPECT_EQ(note(), "第1个，共101个");
    // Closed, received text moves the cursor on as ever.
    esc();
    EXPECT_EQ(e->cursor, at);
    e->addreceived("x", 1);
    EXPECT_EQ(e->cursor, at + 1);
    // With the cursor at the end, the view follows the end while finding.
    e->cursortopos(e->length);
    openline();
    EXPECT_EQ(e->find.at, 368);   // the needle of before, found again
    chr(charbackspace);           // gone: back where the line was opened
    EXPECT_EQ(e->find.at, -1);
    EXPECT_EQ(e->cursor, e->length);
    e->addreceived(many.data(), int32_t(many.size()));
    EXPECT_EQ(e->cursor, e->length);
    EXPECT_EQ(e->firstline, e->linecount - e->viewrows);
}

TEST_F(findtest, TheMatchOutlivesTheScrollbackDrop) {
    // The match moves with its bytes when old lines are dropped, and is
    // gone when they held it.
    std::string line(99, 'x');
    line += "\n";
    e->addreceived(line.data(), int32_t(line.size()));
    e->addreceived("needle\n", 7);
    e->cursortopos(0);
    openline();
    type("needle");
    EXPECT_EQ(e->find.at, 100);
    std::string lots;
    while (lots.size() < size_t(maxtextlength)) lots += line;
    e->addreceived(lots.data(), int32_t(lots.size()));
    EXPECT_EQ(e->find.at, -1);
    win->flushpending();
    EXPECT_EQ(note(), "没有找到“needle”");
}

TEST_F(findtest, MatchesInViewAreMarked) {
    put(log);
    e->cursortopos(0);
    openline();
    type("wifi");
    int32_t starts[8];
    ASSERT_EQ(e->visiblematches(starts, 8), 2);
    EXPECT_EQ(starts[0], 53);
    EXPECT_EQ(starts[1], 73);
    e->draw();
    auto px = [&](int32_t x, int32_t y) { return e->target->rows[e->top + y][e->left + x]; };
    // "wifi" of row 2 (column 7) is the current match, of row 3 another.
    EXPECT_EQ(px(7 * 12 + 1, 2 * 30 + 1), currentback);
    EXPECT_EQ(px(7 * 12 + 1, 3 * 30 + 1), matchback);
    EXPECT_EQ(px(7 * 12 + 1, 2 * 30 + 26), currentline);
    EXPECT_EQ(px(1, 1), 0xFFFFFFFFu);
    // The find line at the foot: its own background, the needle in it.
    int32_t foot = e->viewrows * e->pitch + 10;
    EXPECT_EQ(px(e->right - e->left - 2, foot), 0xFFF0F0F0u);
    // A click there moves nothing.
    int32_t before = e->cursor;
    click(e->left + 100, e->top + foot);
    EXPECT_EQ(e->cursor, before);
    // Closed: no marks.
    esc();
    e->draw();
    EXPECT_EQ(px(7 * 12 + 1, 3 * 30 + 1), 0xFFFFFFFFu);
}

} // namespace
