// The status bar: pane geometry fixed by the first message, the cell-width
// rule, and messages held for the next presentation.
#include "app/window.h"
#include "app/mainlayout.h"
#include "app/statusbar.h"
#include "draw/surface.h"
#include "headless.h"
#include "pixels.h"
#include "testfont.h"
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
struct geometry {
    int32_t left, top, right, bottom;
    bool operator==(const geometry&) const = default;
};
geometry of(const region* v) { return {v->left, v->top, v->right, v->bottom}; }

struct statustest : ::testing::Test {
    std::unique_ptr<teststart> start = startheadless(850, 578);
    headless* plat = &start->desktop;
    window* win = &start->win();
    mainlayout* dlg = &start->ctx.layout;
    statusbar* status = &start->ctx.status;
    region* leftpane = &status->leftpane;
    region* rightpane = &status->rightpane;
    void SetUp() override {
        status->show("", 1);
        bindtestfont();
    }
    // The pane as it looks with the given characters drawn at the given x
    // positions in cells of width w (height 24).
    std::vector<uint32_t> drawnas(region* pane, const std::string& text, std::vector<int32_t> xs, int32_t w) {
        status->forget();   // drawn over here: the next message draws its pane whole
        pane->clearview();
        size_t k = 0;
        for (int32_t x : xs) {
            pane->drawchar(x, 1, text.c_str() + k, w, 24);
            k += uint8_t(text[k]) >= 0x80 ? 2 : 1;
        }
        return pixelsof(pane);
    }
};

TEST_F(statustest, PanesArePlacedOnceFromTheStripAtTheFirstMessage) {
    ASSERT_TRUE(status->placed);
    EXPECT_EQ(of(leftpane), (geometry{0, 0, 566, 30}));
    EXPECT_EQ(of(rightpane), (geometry{568, 0, 850, 30}));
    dlg->onsize(1200, 500);
    EXPECT_EQ(status->strip.right, 1200);
    status->show("A", 0);
    EXPECT_EQ(of(leftpane), (geometry{0, 0, 566, 30}));
    EXPECT_EQ(of(rightpane), (geometry{568, 0, 850, 30}));
    dlg->onsize(850, 578);
}

TEST_F(statustest, CellsFitTheTextToThePaneUpToTwentyFour) {
    struct row {
        std::string text;
        bool left;
        int32_t cell;                 // expected cell width; 0 = nothing drawn
    };
    std::string six = "中中中中中中";   // 12 bytes in 566: 94, capped to 24
    std::string thirty, threehundred, forty;
    for (int i = 0; i < 30; i++) thirty += "中";         // 60 bytes in 566: 18
    for (int i = 0; i < 300; i++) threehundred += "中";  // 600 bytes in 282: 0
    for (int i = 0; i < 20; i++) forty += "A-";          // 40 bytes in 282: 14, advance 7
    for (const row& r : {row{six, true, 24}, row{"A", true, 24}, row{"A中", true, 24},
                         row{thirty, true, 18}, row{threehundred, false, 0}, row{forty, false, 14},
                         row{"", false, 0}}) {
        region* pane = r.left ? leftpane : rightpane;
        int presents = plat->presents;
        status->show(r.text, r.left);
        EXPECT_EQ(plat->presents, presents + 1) << r.text.size();
        std::vector<uint32_t> shown = pixelsof(pane);
        std::vector<int32_t> xs;
        if (r.cell > 0) {
            int32_t x = 1;
            for (size_t k = 0; k < r.text.size();) {
                xs.push_back(x);
                bool pair = uint8_t(r.text[k]) >= 0x80;
                x += pair ? r.cell : r.cell / 2;
                k += pair ? 2 : 1;
            }
        }
        EXPECT_EQ(shown, drawnas(pane, r.text, xs, r.cell)) << r.text.size() << " bytes";
        if (r.cell > 0) {
            EXPECT_NE(shown, drawnas(pane, "", {}, 24)) << r.text.size() << " bytes";
        }
    }
}

TEST_F(statustest, HeldMessagesAreDrawnAtTheNextPresentationLastOneWins) {
    status->show("", 0);
    std::vector<uint32_t> empty = pixelsof(rightpane);
    status->later("A", 0);
    status->later("中", 0);
    EXPECT_EQ(pixelsof(rightpane), empty);
    win->flushpending();
    std::vector<uint32_t> held = pixelsof(rightpane);
    status->show("中", 0);
    EXPECT_EQ(held, pixelsof(rightpane));
    EXPECT_NE(held, empty);
    // An immediate message replaces a held one for the same pane.
    status->later("A", 0);
    status->show("", 0);
    win->flushpending();
    EXPECT_EQ(pixelsof(rightpane), empty);
}

// A stream's reports come for every piece; one presentation shows the last,
// so only the first report since the last presentation asks for one. After
// the presentation the next report asks again, and so does each pane.
TEST_F(statustest, HeldMessagesAskForOnePresentationUntilItCame) {
    win->flushpending();
    int before = plat->presents;
    for (int i = 0; i < 50; i++) status->later(i % 2 ? "A" : "B", 0);
    EXPECT_EQ(plat->presents, before + 1);
    status->later("C", 1);
    EXPECT_EQ(plat->presents, before + 2);
    win->flushpending();
    status->later("D", 0);
    EXPECT_EQ(plat->presents, before + 3);
    // An immediate message drops the held one and presents; the next held
    // message asks anew.
    status->show("", 0);
    int after = plat->presents;
    status->later("E", 0);
    EXPECT_EQ(plat->presents, after + 1);
    win->flushpending();
}

// A message draws again only the characters that differ from the pane's
// last one; the pixels must be those of a whole draw. A twin window gets the
// same messages and draws every one whole; after each step both whole
// pictures must be equal, at 96 dpi, on a 2x screen and at other text sizes
// (wider strokes, a frame of two lines).
TEST(statuschanges, MessagesDrawnInPartLookAsIfDrawnWhole) {
    bindtestfont();
    std::string long600, wide;
    for (int i = 0; i < 300; i++) long600 += "长";
    for (int i = 0; i < 20; i++) wide += "中";
    struct step {
        const char* what;
        std::function<void(teststart&)> run;
    };
    auto left = [](const std::string& text) { return [text](teststart& t) { t.ctx.status.show(text, true); }; };
    auto right = [](const std::string& text) { return [text](teststart& t) { t.ctx.status.show(text, false); }; };
    const std::vector<step> steps = {
        {"a position line", left("当前1行,1列,共0字节,共1行,代码: 0")},
        {"a digit changes", left("当前1行,2列,共1字节,共1行,代码: 0")},
        {"the same again", left("当前1行,2列,共1字节,共1行,代码: 0")},
        {"a number grows a digit: the rest moves", left("当前1行,10列,共9字节,共1行,代码: 0")},
        {"and shrinks back", left("当前1行,9列,共9字节,共1行,代码: 0")},
        {"a two-byte code shown", left("当前1行,9列,共9字节,共1行,代码:d6,d0")},
        {"digits far apart", left("当前2行,9列,共19字节,共2行,代码:d6,d1")},
        {"an ASCII letter for a Chinese one", left("当前2行,9列,共19字节,共2行,代码:d6,d1A")},
        {"longer: smaller cells", left("当前2行,9列,共19字节,共2行,代码:d6,d1" + wide)},
        {"back to the cell it had", left("当前2行,9列,共19字节,共2行,代码:d6,d1")},
        {"shorter", left("已连接")},
        {"empty", left("")},
        {"after empty", left("文字")},
        {"odd ASCII", left("abcdefghijk")},
        {"a character at the right edge", left(wide + wide)},
        {"one character less at the right edge", left(wide + wide.substr(0, wide.size() - 2) + "A")},
        {"longer than a pane keeps", left(long600)},
        {"short after the long one", left("短")},
        {"the right pane", right("接收:100字节 发送:0字节")},
        {"the right pane counts on", right("接收:1100字节 发送:0字节")},
        {"held for the next presentation",
         [](teststart& t) {
             t.ctx.status.later("接收:1200字节 发送:3字节", 0);
             t.ctx.status.later("接收:1300字节 发送:3字节", 0);
             t.win().flushpending();
         }},
        {"typed keys: the editor's position line",
         [](teststart& t) {
             for (const char* c = "hello"; *c; c++) t.win().onchar(uint8_t(*c), 1, 0x1E);
         }},
        {"a larger window", [](teststart& t) { t.ctx.layout.onsize(t.win().width + 40, t.win().height + 20); }},
        {"a message after it", left("当前1行,6列,共5字节,共1行,代码: 0")},
        {"the same message again", left("当前1行,6列,共5字节,共1行,代码: 0")},
        {"a right-pane message after it", right("接收:1300字节 发送:4字节")},
        {"a larger text", [](teststart& t) { t.ctx.layout.setzoom(150); }},
        {"a message at the larger text", left("当前1行,6列,共5字节,共1行,代码: 1")},
        {"one digit at the larger text", left("当前1行,7列,共5字节,共1行,代码: 1")},
    };
    const scale scales[] = {{96, 100}, {192, 100}, {96, 300}, {144, 200}};
    for (const scale& sc : scales) {
        std::string at = std::to_string(sc.dpi) + " dpi, " + std::to_string(sc.zoom) + " %: ";
        int32_t w = 850 * sc.dpi / 96, h = 578 * sc.dpi / 96;
        teststart main(w, h, sc), twin(w, h, sc);
        twin.ctx.status.alwayswhole = true;
        twin.edit().alwayswhole = true;
        surface &s = main.win().surface, &full = twin.win().surface;
        for (const step& k : steps) {
            std::memset(s.drawnrows, 0, size_t(s.height));
            for (teststart* t : {&main, &twin}) {
                k.run(*t);
                t->win().flushpending();
            }
            ASSERT_TRUE(s.width == full.width && s.height == full.height) << at << k.what;
            size_t differ = 0;
            for (size_t i = 0; i < size_t(s.width) * size_t(s.height); i++) differ += s.pixels[i] != full.pixels[i];
            EXPECT_EQ(differ, 0u) << at << k.what;
        }
        // A message that is already shown draws nothing.
        main.ctx.status.show(std::string("当前1行,7列,共5字节,共1行,代码: 1"), true);
        std::memset(s.drawnrows, 0, size_t(s.height));
        main.ctx.status.show(std::string("当前1行,7列,共5字节,共1行,代码: 1"), true);
        for (int32_t y = 0; y < s.height; y++) EXPECT_EQ(s.drawnrows[y], 0) << at << "row " << y;
    }
}
} // namespace
