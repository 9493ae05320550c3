// The main dialog's layout: what start-up creates and registers, the editor
// placement rule around 300 pixels, and what a size change re-lays out.
#include "app/window.h"
#include "app/mainlayout.h"
#include "app/statusbar.h"
#include "draw/surface.h"
#include "editor/editor.h"
#include "headless.h"
#include "ime/imestrip.h"
#include "views/button.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>

namespace {
// The defaulted comparison lets one EXPECT_EQ check all four edges together.
struct geometry {
    int32_t left, top, right, bottom;
    bool operator==(const geometry&) const = default;
};
// Copies the edges, so the result stays valid after the region changes or is gone.
geometry of(const region& v) { return {v.left, v.top, v.right, v.bottom}; }

// The alpha byte is FE, not FF. Since whole pixels are compared, an opaque yellow would not pass
// for background.
constexpr uint32_t background = 0xFEFFFF00;

TEST(dialogtest, StartupCreatesRegistersAndPaintsInOrder) {
    std::unique_ptr<teststart> start = startheadless(850, 578);
    context& ctx = start->ctx;
    window* win = &ctx.win;
    mainlayout* d = &ctx.layout;
    imestrip* ime = d->ime;
    surface* screen = &win->surface;
    EXPECT_EQ(d->ready, 1);
    // Every view draws on the window's surface and asks the window.
    for (view* v : {static_cast<view*>(d->bar), static_cast<view*>(d->edit), static_cast<view*>(d->ime)}) {
        EXPECT_EQ(v->target, screen);
        EXPECT_EQ(v->host, win);
    }
    EXPECT_EQ(ctx.status.strip.target, screen);
    EXPECT_EQ(win->width, 850);
    EXPECT_EQ(win->height, 578);
    EXPECT_EQ(win->surface.width, 850);
    // Only the bar and the editor stand in the list, in that order. The input strip is reached
    // through inputview and must not be counted here.
    EXPECT_EQ(win->viewcount, 2);
    EXPECT_EQ(win->viewlist[0], d->bar);
    EXPECT_EQ(win->viewlist[1], d->edit);
    EXPECT_EQ(win->bar, d->bar);
    EXPECT_EQ(win->edit, d->edit);
    EXPECT_EQ(win->inputview, ime);
    EXPECT_EQ(of(ctx.status.strip), (geometry{0, 0, 850, 30}));
    // The cast comes before the comparison because a base part may lie at another address than the
    // whole object.
    EXPECT_EQ(&win->status(), static_cast<statussink*>(&ctx.status));
    ASSERT_EQ(d->bar->count, 11);
    EXPECT_STREQ(d->bar->buttons[0]->caption, "读入");
    EXPECT_STREQ(d->bar->buttons[10]->caption, "停止发送");
    // 850 / 66 = 12 units, so the pitch is 72 and the width 60: button 10 runs from 720 to 780.
    EXPECT_EQ(of(*d->bar->buttons[10]), (geometry{720, 32, 780, 60}));
    EXPECT_EQ(of(*d->edit), (geometry{0, 90, 850, 578}));
    EXPECT_EQ(ime->left, 0);
    EXPECT_EQ(ime->right, 850);
    // Background between the views; green button frames drawn over it.
    EXPECT_EQ(screen->rows[31][5], background);
    // x 800 is right of the last button, which ends at 780, but at button height; 720 is that
    // button's left frame line.
    EXPECT_EQ(screen->rows[45][800], background);
    EXPECT_EQ(screen->rows[45][720], 0xFF00FF00u);
}

TEST(dialogtest, EditorIsPlacedAndEnabledOnlyFromThreeHundredPixelsUp) {
    std::unique_ptr<teststart> start = startheadless(640, 250);
    mainlayout* d = &start->ctx.layout;
    editor* e = d->edit;
    // An editor that was never placed gives the edges the constructor leaves; the one in a window
    // 250 high must still have them.
    geometry constructed = of(editor());
    EXPECT_EQ(e->enabled, 0);
    EXPECT_EQ(of(*e), constructed);

    d->onsize(700, 300);
    EXPECT_EQ(e->enabled, 1);
    EXPECT_EQ(of(*e), (geometry{0, 90, 700, 300}));
    EXPECT_EQ(e->cellw, 12);
    EXPECT_EQ(e->cellh, 24);
    EXPECT_EQ(e->pitch, 30);

    // One pixel too low: the editor is switched off but keeps its edges from the last good size,
    // so right stays 700 although the window is now 900 wide.
    d->onsize(900, 299);
    EXPECT_EQ(e->enabled, 0);
    EXPECT_EQ(of(*e), (geometry{0, 90, 700, 300}));

    d->onsize(900, 450);
    EXPECT_EQ(e->enabled, 1);
    EXPECT_EQ(of(*e), (geometry{0, 90, 900, 450}));
}

TEST(dialogtest, SizeChangesReLayOutEverythingButNothingBeforeStartup) {
    // Built by hand, because startheadless returns with the layout ready and this test needs a
    // size change before that.
    headless desktop;
    context ctx(&desktop);
    window* win = &ctx.win;
    mainlayout* d = &ctx.layout;
    d->onsize(500, 400);
    EXPECT_EQ(d->ready, 0);
    EXPECT_EQ(win->width, 10);
    EXPECT_EQ(win->viewcount, 0);
    // The view pointers are read only after this call, as building is what creates the views.
    d->build(850, 578);
    imestrip* ime = d->ime;
    surface* screen = &win->surface;

    d->onsize(2000, 700);
    EXPECT_EQ(win->surface.width, 2000);
    EXPECT_EQ(win->surface.height, 700);
    EXPECT_EQ(win->width, 2000);
    EXPECT_EQ(ctx.status.strip.right, 2000);
    EXPECT_EQ(of(*d->bar->buttons[10]), (geometry{1440, 32, 1560, 60}));
    EXPECT_EQ(ime->right, 2000);
    EXPECT_EQ(of(*d->edit), (geometry{0, 90, 2000, 700}));
    // x 1900 did not exist at the old width of 850, so this shows that the area gained is painted
    // too.
    EXPECT_EQ(screen->rows[45][1900], background);
    EXPECT_EQ(screen->rows[45][1440], 0xFF00FF00u);

    // 660 / 66 = 10 units give pitch 60 and width 50. The last button ends at 650, so x 655 must
    // show background where the wide layout had buttons.
    d->onsize(660, 400);
    EXPECT_EQ(of(*d->bar->buttons[1]), (geometry{60, 32, 110, 60}));
    EXPECT_EQ(screen->rows[45][655], background);
    // Laying out again must not register the views a second time.
    EXPECT_EQ(win->viewcount, 2);
}
} // namespace

namespace {
// A window made smaller and larger again while the cursor stands at the end
// of a long text: the lines wrap anew each time, and the view must still show
// the cursor's line and the position line must count it in the new layout.
TEST(dialogtest, ResizeKeepsTheCursorsLineInViewAndItsNumberTrue) {
    std::unique_ptr<teststart> start = startheadless(850, 578);
    mainlayout* d = &start->ctx.layout;
    editor* e = d->edit;
    std::string s;
    for (int i = 0; i < 400; i++) s += "line " + std::to_string(i) + " with some words to wrap on a narrow window\r\n";
    // The text goes straight into the buffer, past the editing code, so length, line table and
    // cursor have to be brought up to date by hand, in this order: wrapping needs the length, and
    // the cursor's line number refers to the wrapped lines.
    std::memcpy(e->text, s.data(), s.size());
    e->length = int32_t(s.size());
    e->sendfrom = e->length;
    e->wraplines();
    e->cursortopos(e->length);
    e->draw();
    // The heights stay at 300 or more, so the editor is placed anew at each size; 300 is the
    // lowest that does it.
    const int32_t sizes[][2] = {{400, 400}, {1600, 900}, {850, 578}, {300, 300}, {2000, 1000}};
    for (auto& wh : sizes) {
        d->onsize(wh[0], wh[1]);
        SCOPED_TRACE(std::to_string(wh[0]) + "x" + std::to_string(wh[1]));
        EXPECT_EQ(e->cursor, e->length);
        // At the end of the text the cursor is on the last line however the text wraps. A line
        // number kept from the old layout would miss the new linecount.
        EXPECT_EQ(e->curline, e->linecount - 1);
        EXPECT_LE(e->firstline, e->curline);
        // The visible lines are firstline up to, but not including, firstline + viewrows.
        EXPECT_LT(e->curline, e->firstline + e->viewrows);
    }
}
} // namespace
