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
} // namespace
