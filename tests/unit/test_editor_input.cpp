// Editor input: typing into the unsent part, Enter and what it sends,
// received bytes before the typing, pairs as two character events, keys,
// clicks, buttons, and the capacity rules.
#include "test_editor_fixture.h"
#include "views/events.h"
#include <thread>

namespace {
std::string marks(editor* e) {
    std::string m;
    for (int32_t i = 0; i < e->length; i++) m += e->rxmarks[i] ? 'r' : '.';
    return m;
}
} // namespace

TEST_F(editortest, TypedLineIsSentWholeAfterReceivedText) {
    e->sendfunc = &editortest::capture;
    e->addreceived("OK\r\n", 4);
    type("at");
    e->addreceived(">", 1);   // arrives while the line is typed
    type("+x");
    key(vkreturn);
    EXPECT_EQ(buffer(), "OK\r\n>at+x\r\n");
    EXPECT_EQ(marks(e), "rrrrr......");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "at+x\r\n");
    EXPECT_EQ(e->sendfrom, e->length);
    EXPECT_EQ(e->cursor, e->length);

    // The next line sends only itself.
    type("q");
    key(vkreturn);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], "q\r\n");
}

TEST_F(editortest, TypingGoesOnlyIntoTheUnsentPart) {
    e->sendfunc = &editortest::capture;
    e->addreceived("hello\r\n", 7);
    type("ab");
    e->cursortopos(1);   // into the received text, as a click puts it
    type("c");
    EXPECT_EQ(buffer(), "hello\r\nabc");
    e->cursortopos(8);   // inside the unsent text: typing goes there
    type("X");
    EXPECT_EQ(buffer(), "hello\r\naXbc");
    e->cursortopos(2);
    key(vkreturn);             // Enter adds the line end at the end, wherever the cursor is
    EXPECT_EQ(buffer(), "hello\r\naXbc\r\n");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "aXbc\r\n");
}

TEST_F(editortest, EnterBeforeAnyConnectionSendsNothingEver) {
    type("old");
    key(vkreturn);
    EXPECT_EQ(buffer(), "old\r\n");
    EXPECT_EQ(e->sendfrom, 5);
    e->sendfunc = &editortest::capture;
    type("new");
    key(vkreturn);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "new\r\n");
}

TEST_F(editortest, ReceivedBytesGoInAsTheyCame) {
    const char raw[] = "a\nb\rc\0d\xB0";
    e->addreceived(raw, 8);
    EXPECT_EQ(buffer(), std::string(raw, 8));
    EXPECT_EQ(marks(e), "rrrrrrrr");
    EXPECT_EQ(e->cursor, 8);
    // A cursor in the received part moves on by the count.
    e->cursortopos(2);
    e->addreceived("xyz", 3);
    EXPECT_EQ(e->cursor, 5);
    EXPECT_EQ(e->anchor, 5);
    // Received bytes are taken while the editor is disabled too.
    e->enabled = 0;
    e->addreceived("!", 1);
    EXPECT_EQ(e->length, 12);
    EXPECT_FALSE(e->event(eventchar, 'q', 0, 1, 0, 0));
    EXPECT_FALSE(e->event(eventkeydown, vkright, 0, 1, 0, 0));
    EXPECT_EQ(e->length, 12);
}

TEST_F(editortest, TypedMarksClearReceivedColourAtTheirPosition) {
    e->addreceived("abc", 3);
    e->cleartext();    // received text counts as modified: the question is answered no
    EXPECT_EQ(e->length, 3);
    hp->yesnoanswers = {true};
    e->cleartext();
    EXPECT_EQ(e->length, 0);
    EXPECT_EQ(e->rxmarks[0], 1);   // marks stay with the positions
    type("x");
    EXPECT_EQ(e->rxmarks[0], 0);
    EXPECT_EQ(e->rxmarks[1], 1);
}

TEST_F(editortest, PairsArriveAsTwoCharacterEvents) {
    struct {
        const char* name;
        std::vector<int32_t> codes;
        std::string text;
    } cases[] = {
        {"a pair inserts at its second byte", {-42, -48}, "\xD6\xD0"},
        {"first byte then ASCII keeps only the ASCII", {-42, 'a'}, "a"},
        {"full-width space is dropped", {-93, -96}, ""},
        {"unsigned codes count the same", {0xD6, 0xD0}, "\xD6\xD0"},
        {"tab, Esc, LF are typed", {9, 27, 10}, "\t\x1b\n"},
    };
    chr(-42);
    EXPECT_EQ(e->length, 0);   // the first byte alone inserts nothing
    EXPECT_EQ(e->pendinglead, 0xD6);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (int32_t code : c.codes) chr(code);
        EXPECT_EQ(buffer(), c.text);
        EXPECT_EQ(e->pendinglead, 0);
    }
}

TEST_F(editortest, BackspaceAndDelete) {
    struct {
        const char* name;
        std::string text;
        int32_t cursor;
        int32_t code;    // 8 Backspace (character), 46 Delete (key)
        std::string after;
        int32_t at;
    } cases[] = {
        {"Backspace after CR LF joins", "ab\r\ncd", 4, 8, "abcd", 2},
        {"Backspace after a pair", "a\xD6\xD0z", 3, 8, "az", 1},
        {"Backspace at the start", "ab", 0, 8, "ab", 0},
        {"Backspace at 1 on an LF", "\r\nx", 1, 8, "\r\nx", 1},
        {"Delete on a CR LF's LF", "ab\r\ncd", 3, 46, "abcd", 2},
        {"Delete on a bare LF", "ab\ncd", 2, 46, "abcd", 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.text);
        e->cursortopos(c.cursor);
        if (c.code == charbackspace) chr(charbackspace);
        else key(vkdelete);
        EXPECT_EQ(buffer(), c.after);
        EXPECT_EQ(e->cursor, c.at);
    }
}

TEST_F(editortest, ArrowKeys) {
    // Left and Right step over pairs and over the CR of a line end.
    put("a\xD6\xD0\r\nb");
    std::vector<int32_t> right, left;
    e->cursortopos(0);
    for (int i = 0; i < 5; i++) {
        key(vkright);
        right.push_back(e->cursor);
    }
    EXPECT_EQ(right, (std::vector<int32_t>{1, 4, 5, 6, 6}));
    for (int i = 0; i < 5; i++) {
        key(vkleft);
        left.push_back(e->cursor);
    }
    EXPECT_EQ(left, (std::vector<int32_t>{5, 4, 1, 0, 0}));

    // Home, End, Page Down, Page Up.
    std::string s;
    for (int i = 0; i < 50; i++) s += "line" + std::to_string(i) + "\r\n";
    put(s);
    e->cursortopos(0);
    key(vkend);
    EXPECT_EQ(e->cursor, 6);   // End: the line's last byte, its LF
    key(vkhome);
    EXPECT_EQ(e->cursor, 0);
    key(vknext);
    EXPECT_EQ(e->firstline, 16);
    EXPECT_EQ(e->curline, 16);
    key(vkprior);
    EXPECT_EQ(e->firstline, 0);
    EXPECT_EQ(e->curline, 0);
    key(vkup);                   // Up on the first line: nothing
    EXPECT_EQ(e->cursor, 0);
    key(vkdown);
    EXPECT_EQ(e->curline, 1);
}

TEST_F(editortest, LeftShiftSelectsAndCopyTakesTheSelection) {
    put("abcdefg\r\n");
    e->cursortopos(0);
    hp->lshift = true;
    for (int i = 0; i < 3; i++) key(vkright);
    EXPECT_EQ(e->anchor, 0);
    EXPECT_EQ(e->cursor, 3);
    chr(ctrlc);   // Ctrl+C with no send function copies
    EXPECT_EQ(hp->clipboard, "abcd");
    hp->lshift = false;
    key(vkright);  // any key without the left Shift ends the selection at the next draw
    EXPECT_EQ(e->anchor, e->cursor);
}

TEST_F(editortest, CtrlCGoesOutOnceConnected) {
    put("abc");
    e->cursortopos(0);
    e->anchor = 2;
    e->selecting = 1;
    e->sendfunc = &editortest::capture;
    hp->clipboard = "keep";
    e->event(eventchar, ctrlc, 0, 1, 0, 0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], std::string("\x03", 1));
    EXPECT_EQ(hp->clipboard, "keep");
    e->anchor = 2;
    button(buttoncopy);   // the button always copies
    EXPECT_EQ(hp->clipboard, "abc");
}

TEST_F(editortest, MouseClickWheelAndScrollZone) {
    std::string s;
    for (int i = 0; i < 60; i++) s += "row\r\n";
    put(s);
    e->cursortopos(0);
    // A click on row 2, column 1.
    click(e->left + 12 + 3, e->top + 2 * 30 + 5);
    EXPECT_EQ(e->cursor, 2 * 5 + 1);
    // The scroll zone: the two rightmost columns.
    int32_t before = e->cursor;
    EXPECT_TRUE(e->event(eventlbuttondown, e->right - 5, e->top + 200, 1, 0, 0));
    EXPECT_EQ(e->cursor, before);
    EXPECT_GT(e->firstline, 0);
    // Above the editor in the zone: to the top.
    EXPECT_TRUE(e->event(eventlbuttondown, e->right - 5, e->top - 20, 1, 0, 0));
    EXPECT_EQ(e->firstline, 0);
    // Wheel away from the user: one line up.
    e->cursortopos(5 * 5);
    win->dispatch(eventmousewheel, 0, 0, 0, 120, 0);
    EXPECT_EQ(e->curline, 4);
    win->dispatch(eventmousewheel, 0, 0, 0, -120, 0);
    EXPECT_EQ(e->curline, 5);
    // The first ten moves are ignored; a drag selects.
    e->cursortopos(0);
    for (int i = 0; i < 10; i++) e->event(eventmousemove, e->left + 30, e->top + 65, 1, 0, 0);
    EXPECT_EQ(e->cursor, 0);
    EXPECT_FALSE(e->event(eventmousemove, e->left + 30, e->top + 65, 0, 0, 0));   // no button held
    EXPECT_EQ(e->cursor, 0);
    e->event(eventmousemove, e->left + 30, e->top + 65, 1, 0, 0);
    EXPECT_EQ(e->selecting, 1);
    EXPECT_EQ(e->anchor, 0);
    EXPECT_EQ(e->cursor, 2 * 5 + 2);
}

TEST_F(editortest, ConnectAndDisconnectButtonsMoveTheCursor) {
    put("abc\r\ndef");
    e->cursortopos(4);
    e->event(buttonconnect, 0, 0, 0, 0, 0);
    EXPECT_EQ(e->cursor, 0);
    e->event(buttondisconnect, 0, 0, 0, 0, 0);
    EXPECT_EQ(e->cursor, 8);
}

TEST_F(editortest, DisabledEditorIgnoresInput) {
    e->enabled = 0;
    for (int32_t type : {0, 1, 2, 100, 101, 300, 303}) EXPECT_FALSE(e->event(type, 100, 200, 1, 0, 0));
    EXPECT_EQ(e->length, 0);
}

// Typing, Enter and paste that would pass 999,999 bytes insert nothing.
TEST_F(editortest, FullTextRefusesTypingEnterAndPaste) {
    e->sendfunc = &editortest::capture;
    std::string s(maxtextlength - 1, 'x');
    for (size_t i = 60; i < s.size(); i += 61) s[i] = '\n';
    put(s);
    e->cursortopos(e->length);
    type("a");   // the last byte that fits
    EXPECT_EQ(e->length, maxtextlength);
    type("b");
    EXPECT_EQ(e->length, maxtextlength);
    EXPECT_STREQ(e->message(0), "内容已满，最多999999字节");
    key(vkreturn);
    EXPECT_EQ(e->length, maxtextlength);
    EXPECT_TRUE(sent.empty());
    hp->clipboard = "zz";
    chr(ctrlv);
    EXPECT_EQ(e->length, maxtextlength);
    EXPECT_EQ(e->text[maxtextlength - 1], 'a');
    // A selection that a paste would replace makes room.
    e->cursortopos(0);
    e->anchor = 3;
    chr(ctrlv);
    EXPECT_EQ(e->length, maxtextlength - 2);
    EXPECT_EQ(buffer().substr(0, 3), "zzx");
}

// Received bytes always go in: whole display lines leave from the start.
TEST_F(editortest, ReceivedTextDropsOldestLinesWhenFull) {
    std::string s;
    while (s.size() < size_t(maxtextlength) - 100) s += "0123456789abcdefghij\r\n";   // 22-byte lines
    put(s);
    std::memcpy(e->savedtext, e->text, size_t(e->length));
    e->savedlength = e->length;
    ASSERT_FALSE(e->modified());
    int32_t firsts = e->linecount;
    e->cursortopos(22 * 5000);   // start of line 5001, behind what is dropped
    int32_t len0 = e->length;
    std::string piece(150, 'r');
    e->addreceived(piece.data(), 150);
    // 150 bytes needed 150 - (999,999 - len0) more, and the drop makes room
    // for scrollstep bytes beyond them: whole 22-byte lines left.
    int32_t need = len0 + 150 - maxtextlength + scrollstep;
    int32_t dropped = (need + 21) / 22 * 22;
    EXPECT_EQ(e->length, len0 + 150 - dropped);
    EXPECT_LE(e->length, maxtextlength);
    EXPECT_EQ(e->cursor, 22 * 5000 - dropped + 150);   // positions move down with the text
    EXPECT_EQ(buffer().substr(0, 22), "0123456789abcdefghij\r\n");
    EXPECT_EQ(e->rxmarks[e->length - 1], 1);
    EXPECT_EQ(e->rxmarks[e->length - 151], 0);
    EXPECT_TRUE(e->modified());
    EXPECT_EQ(e->linecount, firsts - dropped / 22 + 2);   // 150 letters fill the empty last line and two more
    std::vector<int32_t> inc(e->linestarts, e->linestarts + e->linecount + 1);
    e->wraplines();
    EXPECT_EQ(inc, std::vector<int32_t>(e->linestarts, e->linestarts + e->linecount + 1));

    // A piece larger than the whole capacity keeps its newest bytes.
    std::string huge(textcapacity + 10, 'h');
    huge.back() = 'E';
    e->addreceived(huge.data(), int32_t(huge.size()));
    EXPECT_LE(e->length, maxtextlength);
    EXPECT_EQ(e->text[e->length - 1], 'E');
}

TEST_F(editortest, ReceivedTextKeepsTheLineLimit) {
    // Bare LFs from the line: one display line per byte.
    std::string lfs(60000, '\n');
    e->addreceived(lfs.data(), int32_t(lfs.size()));
    e->addreceived("x", 1);
    e->addreceived(lfs.data(), int32_t(lfs.size()));
    // Over the limit, received text drops down to the limit less a step
    // (more than the room kept for typing); the rest of the flood then
    // finds room.
    int32_t lines = e->linecount;
    EXPECT_GE(lines, maxlines - scrolllines);
    EXPECT_LE(lines, maxlines - typinglines);
    EXPECT_EQ(e->length, lines);
    EXPECT_EQ(e->text[e->length - 1], '\n');
    EXPECT_EQ(e->cursor, e->length);
    EXPECT_EQ(e->curline, lines - 1);
    // So Enter still goes in; only a text at the limit itself refuses it.
    key(vkreturn);
    EXPECT_EQ(e->linecount, lines + 1);
    put(std::string(maxlines - 1, '\n'));
    key(vkreturn);
    EXPECT_EQ(e->linecount, maxlines);
    EXPECT_STREQ(e->message(0), "内容已满，最多999999字节");
}

// A board that never stops printing fills the text for good; the user must
// still be able to type a command and send it.
TEST_F(editortest, FullOfReceivedTextStillTakesATypedLine) {
    e->sendfunc = capture;
    std::string line = "log 0123456789 abcdefghij klmnopqrstuvwxyz\r\n";
    std::string burst;
    while (burst.size() < 300000) burst += line;
    for (int i = 0; i < 5; i++) e->addreceived(burst.data(), int32_t(burst.size()));
    ASSERT_GT(e->length, maxtextlength - scrollstep - 64);
    for (char c : std::string("reboot")) chr(c);
    key(vkreturn);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "reboot\r\n");
    e->addreceived(burst.data(), 1000);
    for (char c : std::string("ls")) chr(c);
    key(vkreturn);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], "ls\r\n");
}

TEST_F(editortest, ReceivedDrawIsDeferredToThePresentation) {
    int presents = hp->presents;
    e->addreceived("abc", 3);
    EXPECT_EQ(win->pendingcount, 1);
    EXPECT_GT(hp->presents, presents);
    win->flushpending();
    EXPECT_EQ(win->pendingcount, 0);
    EXPECT_STREQ(e->message(0), "当前1行,4列,共3字节,共1行,代码: 0");
}

// The serial thread adds text while the window thread types and moves.
TEST_F(editortest, ReceivingWhileTyping) {
    e->sendfunc = &editortest::capture;
    std::thread serial([this] {
        for (int i = 0; i < 2000; i++) e->addreceived("rx line\r\n", 9);
    });
    for (int i = 0; i < 300; i++) {
        {
            uiguard g(uilock());
            chr('k');
            if (i % 10 == 9) key(vkreturn);
            key(vkup);
            win->flushpending();
        }
    }
    serial.join();
    uiguard g(uilock());
    EXPECT_EQ(e->length, 2000 * 9 + 300 + 60);
    // The received lines arrived whole and in order around the typing.
    std::string rest, t = buffer();
    for (size_t i = 0; i < t.size(); i++) {
        if (t[i] == 'k') continue;
        if (t.compare(i, 2, "\r\n") == 0) { i++; continue; }
        rest += t[i];
    }
    std::string want;
    for (int i = 0; i < 2000; i++) want += "rx line";
    EXPECT_EQ(rest, want);
    std::string all;
    for (auto& s : sent) all += s;
    EXPECT_EQ(all.size(), 300u + 60u);
}

// Edits in front of the unsent text carry it along: whatever was received or
// sent before stays unsent-free, and what was typed stays typed. Each case
// receives a text, types a little, edits, types "go" and presses Enter.
TEST_F(editortest, EditsBeforeTheUnsentTextMoveItsStart) {
    struct editcase {
        const char* name;
        const char* received;
        const char* typed;
        char op;            // p paste, x cut, b backspace, d Delete key
        int32_t lo, hi;     // cursor and anchor for the edit
        const char* clip;   // what a paste inserts
        const char* sends;  // what the next Enter sends
    };
    const editcase cases[] = {
        {"paste at the very start", "0123\r\n", "", 'p', 0, 0, "PASTED", "go\r\n"},
        {"paste at the start with typed text", "0123\r\n", "XY", 'p', 0, 0, "PASTED", "XYgo\r\n"},
        {"paste inside the received text", "0123\r\n", "XY", 'p', 2, 2, "ab\r\ncd", "XYgo\r\n"},
        {"paste over received text", "0123\r\n", "XY", 'p', 1, 2, "Q", "XYgo\r\n"},
        {"paste inside the typed text", "0123\r\n", "XY", 'p', 7, 7, "P", "XPgoY\r\n"},
        {"cut of received text", "0123\r\n", "XY", 'x', 0, 2, "", "XYgo\r\n"},
        {"cut across the start of the typed text", "0123\r\n", "XYZ", 'x', 5, 6, "", "goYZ\r\n"},
        {"cut of typed text", "0123\r\n", "XYZ", 'x', 6, 7, "", "goZ\r\n"},
        {"backspace in received text", "0123\r\n", "XY", 'b', 2, 2, "", "XYgo\r\n"},
        {"backspace over a received line end", "0123\r\n", "XY", 'b', 6, 6, "", "goXY\r\n"},
        {"Delete in received text", "0123\r\n", "XY", 'd', 0, 0, "", "XYgo\r\n"},
        {"Delete of a received selection", "0123\r\n", "XY", 'd', 1, 3, "", "XYgo\r\n"},
        {"a bare received LF repaired by Delete", "a\nbc", "XY", 'd', 1, 1, "", "XYgo\r\n"},
        {"paste with nothing typed", "0123", "", 'p', 4, 4, "P", "Pgo\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        e->sendfunc = &editortest::capture;
        e->addreceived(c.received, int32_t(std::strlen(c.received)));
        type(c.typed);
        e->cursortopos(c.lo);
        e->anchor = c.hi;
        hp->clipboard = c.clip;
        switch (c.op) {
        case 'p': chr(ctrlv); break;
        case 'x': chr(ctrlx); break;
        case 'b': chr(charbackspace); break;
        case 'd': key(vkdelete); break;
        default: break;
        }
        type("go");
        key(vkreturn);
        ASSERT_EQ(sent.size(), 1u) << buffer();
        EXPECT_EQ(sent[0], c.sends) << buffer();
        sent.clear();
    }
}

// The two cases a new user met, step by step as they did them.
TEST_F(editortest, PastedOrCutTextInFrontNeverSendsReceivedBytes) {
    e->sendfunc = &editortest::capture;
    e->addreceived("0123\r\n", 6);
    hp->clipboard = "PASTED";
    e->cursortopos(0);
    chr(ctrlv);
    type("cmd");
    key(vkreturn);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "cmd\r\n");
    EXPECT_EQ(buffer(), "PASTED0123\r\ncmd\r\n");

    type("XY");
    e->cursortopos(0);
    e->anchor = 2;
    chr(ctrlx);
    type("Z");
    key(vkreturn);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], "XYZ\r\n");
}
