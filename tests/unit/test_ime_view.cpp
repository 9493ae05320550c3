// The composition strip in the whole headless window: what reaches the views
// behind it for each key sequence, the modes, full width, and clicks.
#include "app/window.h"
#include "app/mainlayout.h"
#include "editor/editor.h"
#include "headless.h"
#include "ime/imestrip.h"
#include <gtest/gtest.h>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
// Stands in front of the editor and keeps every character event.
struct recorder : view {
    std::vector<std::array<int32_t, 6>> events;
    bool event(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override {
        if (type != 101) return false;
        events.push_back({type, a, b, c, d, e});
        return true;
    }
    void draw() override {}
    std::string bytes() const {
        std::string s;
        for (auto& e : events) s += char(e[1]);
        return s;
    }
};

constexpr int W = 850;

struct imeview : ::testing::Test {
    // Declared before the window, so the window goes first.
    std::unique_ptr<recorder> rec = std::make_unique<recorder>();
    std::unique_ptr<teststart> start;
    window* win = nullptr;
    imestrip* p = nullptr;
    void SetUp() override {
        start = startheadless(W, 578);
        win = &start->win();
        p = start->ctx.layout.ime;
        // The recorder goes in front of the editor.
        win->viewlist[win->viewcount] = win->viewlist[win->viewcount - 1];
        win->viewlist[win->viewcount - 1] = rec.get();
        win->viewcount++;
    }
    // A fresh input method in the same window.
    void reset() {
        rec->events.clear();
        memset(p->composition, 0, sizeof p->composition);
        p->charlist->clearcandidates();
        p->wordlist->clearcandidates();
        p->scanpos = 0;
        memset(p->shownchars, 0, sizeof p->shownchars);
        p->mode = imemode::english;
        p->lastmode = imemode::pinyin;
        p->fullwidth = 0;
        p->candidatesshown = 0;
        p->dquoteopen = p->squoteopen = 1;
    }
    void type(const char* keys) {
        for (const char* k = keys; *k; k++) win->onchar(uint8_t(*k), 1, 0x1E);
    }
    void rightshift(int32_t ctrl) {
        win->onkeydown(16, 1, 0x36, ctrl);
        win->onkeyup(16, 1, 0xC036, ctrl);
    }
    void click(int32_t x, int32_t y) { win->onlbuttondown(x, y, 1); }
};

const char* page1 = "0啊kbsk 1阿bskg 2吖kuhh 3呵kskg 4腌edjn 5嗄kdht ";
} // namespace

TEST_F(imeview, chosenCandidateArrivesAsOneCharacterEventPerGbkByte) {
    p->mode = imemode::pinyin;
    type("a");
    EXPECT_STREQ(p->composition, "a");
    EXPECT_STREQ(p->charlist->text, page1);
    EXPECT_STREQ(p->wordlist->text, "6阿勒泰7阿基米德8阿其所好9阿联酋");
    EXPECT_TRUE(rec->events.empty());
    type("1");
    ASSERT_EQ(rec->events.size(), 2u);
    EXPECT_EQ(rec->events[0], (std::array<int32_t, 6>{101, int8_t(0xB0), 0, 0, 0, 0}));
    EXPECT_EQ(rec->events[1], (std::array<int32_t, 6>{101, int8_t(0xA2), 0, 0, 0, 0}));
    EXPECT_STREQ(p->composition, "");
    EXPECT_STREQ(p->charlist->text, "012345");
    EXPECT_STREQ(p->wordlist->text, "6789");
    EXPECT_EQ(p->candidatesshown, 0);
}

TEST_F(imeview, keySequences) {
    struct { int mode; int full; const char* keys; const char* received; const char* left; } cases[] = {
        // pinyin: space and digits with and without candidates
        {1, 0, "a ", "啊", ""},
        {1, 0, " ", " ", ""},
        {1, 1, " ", "\xA3\xA0", ""},
        {1, 0, "1", "1", ""},
        {1, 1, "1", "\xA3\xB1", ""},
        {1, 0, "a5", "嗄", ""},
        {1, 0, "a9", "阿联酋", ""},
        {1, 0, "ang5", "", ""},                   // empty slot: nothing, composition ends
        {1, 0, "a.0", "锕", ""},                  // next page
        {1, 0, "a.,1", "阿", ""},                 // and back
        {1, 0, "a,0", "啊", ""},                  // back from the first page stays there
        {1, 0, "aaaaaaaa", "", "a"},             // an eighth letter starts anew
        {1, 0, "a\r", "\r", "a"},                // Enter passes, composition stays
        {1, 0, "aA", "A", "a"},
        // Esc and Backspace
        {1, 0, "ab\x1b", "", ""},
        {1, 0, "\x1b", "", ""},
        {1, 0, "ab\b", "", "a"},
        {1, 0, "ab\b\b", "", ""},
        {1, 0, "ab\b\b\b", "\b", ""},
        // full stop and comma without candidates are characters
        {1, 0, ".,", ".,", ""},
        {1, 1, ".,", "。\xA3\xAC", ""},
        // wubi
        {2, 0, "kbsk", "啊", ""},
        {2, 0, "kbsk\r", "啊\r", ""},
        {2, 0, "dgnt", "", "dgnt"},
        {2, 0, "dgnt2", "戌", ""},
        {2, 0, "kbskk", "啊", "k"},              // committed at the fourth letter
        {2, 0, "dgntk", "", "dgntk"},            // five letters match nothing
        {2, 0, "dgntkb", "", "b"},
        {2, 0, "a ", "工", ""},
        {2, 0, "a1", "戈", ""},
        {2, 0, "kbs7", "口耳相传", ""},
        {2, 0, "a.0", "啊", ""},                  // full stop shows the pinyin of the letters
        {2, 0, "dgntk\b", "", "dgnt"},
        {2, 0, "dgntk\b\b\b\b\b\b", "\b", ""},
        // English: everything passes, in full-width form when full width is on
        {0, 0, "a~1 .\x1b\b", "a~1 .\x1b\b", ""},
        {0, 1, "a~", "\xA3\xE1\xA3\xFE", ""},
        {0, 1, "\"\"\"\"", "“”“”", ""},
        {0, 1, "''", "‘’", ""},
        {0, 1, ".<>[\\]$", "。《》【、】\xA3\xA4", ""},
        {0, 1, "\r\b", "\r\b", ""},
    };
    for (auto& c : cases) {
        reset();
        p->mode = imemode(c.mode);
        p->fullwidth = uint8_t(c.full);
        type(c.keys);
        EXPECT_EQ(rec->bytes(), c.received) << c.keys;
        EXPECT_STREQ(p->composition, c.left) << c.keys;
    }
    // Backspace looks up again as a letter does: in wubi mode it may commit.
    reset();
    p->mode = imemode::pinyin;
    type("kbskk");
    p->mode = imemode::wubi;
    type("\b");
    EXPECT_EQ(rec->bytes(), "啊");
    EXPECT_STREQ(p->composition, "");
}

TEST_F(imeview, passedCharactersKeepTheirValuesProducedOnesCarryZeros) {
    p->mode = imemode::pinyin;
    type("\r");
    p->fullwidth = 1;
    type("a");
    ASSERT_EQ(rec->events.size(), 1u);
    EXPECT_EQ(rec->events[0][1], 13);
    EXPECT_EQ(rec->events[0][2], 0x1E);
    EXPECT_EQ(rec->events[0][3], 1);
    p->mode = imemode::english;
    type("a");
    ASSERT_EQ(rec->events.size(), 3u);
    EXPECT_EQ(rec->events[2], (std::array<int32_t, 6>{101, int8_t(0xE1), 0, 0, 0, 0}));
}

TEST_F(imeview, wubiListsForOneLetter) {
    p->mode = imemode::wubi;
    type("a");
    EXPECT_STREQ(p->charlist->text, "0工a 1戈a 2345");
    EXPECT_STREQ(p->wordlist->text, "6式aa 7工aaa 8工aaaa 9工艺aaan ");
}

TEST_F(imeview, fullWidthTable) {
    const char* special = "\"'.<>[\\]";
    const uint8_t pairs[][2] = {{0xA1, 0xB0}, {0xA1, 0xAE}, {0xA1, 0xA3}, {0xA1, 0xB6},
                                {0xA1, 0xB7}, {0xA1, 0xBE}, {0xA1, 0xA2}, {0xA1, 0xBF}};
    for (int c = 0x20; c <= 0x7E; c++) {
        const char* s = strchr(special, c);
        uint8_t a = s ? pairs[s - special][0] : 0xA3, b = s ? pairs[s - special][1] : uint8_t(c + 0x80);
        EXPECT_EQ(fullwidthtable[c - 0x20][0], a) << c;
        EXPECT_EQ(fullwidthtable[c - 0x20][1], b) << c;
    }
}

TEST_F(imeview, modesByClickAndRightShift) {
    EXPECT_STREQ(imestrip::modename(imemode::english), "\xD3\xA2\xCE\xC4");   // 英文
    EXPECT_STREQ(imestrip::modename(imemode::pinyin), "\xC6\xB4\xD2\xF4");   // 拼音
    EXPECT_STREQ(imestrip::modename(imemode::wubi), "\xCE\xE5\xB1\xCA");   // 五笔
    ASSERT_EQ(p->cellsize, W / 50);                            // 17: name 0..34, label 35..69
    int32_t y = p->top + 10;
    struct { const char* step; int mode, last, full; } steps[] = {
        {"name", 1, 1, 0}, {"name", 2, 2, 0}, {"label", 2, 2, 1}, {"name", 0, 2, 1},
        {"shift", 0, 2, 0}, {"shift", 2, 2, 1}, {"shift", 0, 2, 0}, {"ctrlshift", 1, 1, 0},
        {"shift", 1, 1, 1}, {"shift", 0, 1, 0}, {"label", 0, 1, 1}, {"ctrlshift", 1, 1, 1},
    };
    for (auto& s : steps) {
        std::string st = s.step;
        if (st == "name") click(10, y);
        if (st == "label") click(50, y);
        if (st == "shift") rightshift(0);
        if (st == "ctrlshift") rightshift(-127);
        EXPECT_EQ(int(p->mode), s.mode) << st;
        EXPECT_EQ(int(p->lastmode), s.last) << st;
        EXPECT_EQ(p->fullwidth, s.full) << st;
    }
    // Right Shift with another key in between is no gesture.
    imemode mode = p->mode;
    win->onkeydown(16, 1, 0x36, 0);
    win->onkeydown('A', 1, 0x1E, 0);
    win->onkeyup(16, 1, 0xC036, 0);
    EXPECT_EQ(p->mode, mode);
    // Switching leaves the composition alone.
    p->mode = imemode::pinyin;
    type("zh");
    click(10, y);
    EXPECT_EQ(p->mode, imemode::wubi);
    EXPECT_STREQ(p->composition, "zh");
}

TEST_F(imeview, stripShowsModeWidthAndComposition) {
    auto strip = [&] {
        std::vector<uint32_t> px;
        surface& s = win->surface;
        for (int y = p->top; y <= p->bottom; y++)
            for (int x = 0; x < p->charlist->left; x++) px.push_back(s.rows[y][x]);
        return px;
    };
    std::vector<std::vector<uint32_t>> seen;
    seen.push_back(strip());
    click(10, p->top + 10);        // mode name
    seen.push_back(strip());
    click(50, p->top + 10);        // width label
    seen.push_back(strip());
    type("a");
    seen.push_back(strip());
    for (size_t i = 1; i < seen.size(); i++) EXPECT_NE(seen[i], seen[i - 1]) << i;
    type("\x1b");
    EXPECT_EQ(strip(), seen[2]);
}

TEST_F(imeview, clicksOnCandidates) {
    p->mode = imemode::pinyin;
    type("a");
    // 48 bytes in a 339-pixel list: 7 pixels a byte; digit 1 spans bytes 8 to 16.
    ASSERT_EQ(p->charlist->fitwidth, 7);
    int32_t x = p->charlist->left + 7 * 12;
    click(x, p->bottom + 100);               // below the strip: the editor's
    EXPECT_TRUE(rec->events.empty());
    EXPECT_STREQ(p->composition, "a");
    click(x, 75);
    EXPECT_EQ(rec->bytes(), "阿");
    EXPECT_STREQ(p->composition, "");
    // The second list: its first candidate starts right after label 6.
    type("a");
    click(p->wordlist->left + p->wordlist->fitwidth * 3, 75);
    EXPECT_EQ(rec->bytes(), "阿阿勒泰");

    // The list takes a click only between its own top and bottom: above it
    // (the button bar) and below it the click goes on to the window.
    struct { const char* name; int32_t y; bool chooses; } rows[] = {
        {"on the button bar", 40, false},
        {"just above the list", p->charlist->top - 1, false},
        {"the list's top", p->charlist->top, true},
        {"the list's bottom", p->charlist->bottom, true},
        {"just below the list", p->charlist->bottom + 1, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        reset();
        p->mode = imemode::pinyin;
        type("a");
        click(x, r.y);
        EXPECT_EQ(rec->bytes(), r.chooses ? "阿" : "");
        EXPECT_STREQ(p->composition, r.chooses ? "" : "a");
    }
}

TEST_F(imeview, resizeLaysOutStripAndLists) {
    p->right = 1000;
    p->layoutcandidates();
    EXPECT_EQ(p->top, 60);
    EXPECT_EQ(p->bottom, 90);
    EXPECT_EQ(p->charlist->left, 200);
    EXPECT_EQ(p->charlist->right, 599);
    EXPECT_EQ(p->wordlist->left, 600);
    EXPECT_EQ(p->wordlist->right, 1000);
    p->draw();
    EXPECT_EQ(p->cellsize, 20);
}

TEST(imeeditor, candidatesAndFullWidthTextLandInTheEditor) {
    std::unique_ptr<teststart> start = startheadless(W, 578);
    window* win = &start->win();
    imestrip* ime = start->ctx.layout.ime;
    editor* ed = win->edit;
    ASSERT_NE(ed, nullptr);
    ime->mode = imemode::pinyin;
    for (const char* k = "a1"; *k; k++) win->onchar(uint8_t(*k), 1, 0x1E);
    ime->mode = imemode::wubi;
    for (const char* k = "kbsk"; *k; k++) win->onchar(uint8_t(*k), 1, 0x1E);
    ime->mode = imemode::english;
    ime->fullwidth = 1;
    for (const char* k = "\"x\""; *k; k++) win->onchar(uint8_t(*k), 1, 0x1E);
    EXPECT_EQ(std::string(ed->text, size_t(ed->length)), "阿啊“ｘ”");
}
