// The main dialog's layout: what start-up creates and registers, the editor
// placement rule around 300 pixels, and what a size change re-lays out.
#include "app/bitmapwin.h"
#include "app/daviddlg.h"
#include "app/statusbar.h"
#include "draw/mysurface.h"
#include "editor/editview.h"
#include "headless.h"
#include "ime/pyinput.h"
#include "views/mybutton.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {
struct geometry {
    int32_t left, top, right, bottom;
    bool operator==(const geometry&) const = default;
};
geometry of(const myview& v) { return {v.left, v.top, v.right, v.bottom}; }

constexpr uint32_t background = 0xFEFFFF00;

DavidDlg* start(int32_t w, int32_t h) {
    theplatform = new headless;
    DavidDlg* d = new DavidDlg;
    d->oninitdialog(w, h);
    keepstart(d);
    return d;
}

TEST(dialogtest, StartupCreatesRegistersAndPaintsInOrder) {
    DavidDlg* d = start(850, 578);
    EXPECT_EQ(d->ready, 1);
    EXPECT_EQ(cursurface, &mainwin->surface);
    EXPECT_EQ(mainwin->width, 850);
    EXPECT_EQ(mainwin->height, 578);
    EXPECT_EQ(mainwin->surface.width, 850);
    EXPECT_EQ(mainwin->viewcount, 2);
    EXPECT_EQ(mainwin->viewlist[0], d->buttonbar);
    EXPECT_EQ(mainwin->viewlist[1], d->mainedit);
    EXPECT_EQ(mainwin->buttonbar, d->buttonbar);
    EXPECT_EQ(mainwin->mainedit, d->mainedit);
    EXPECT_EQ(mainwin->inputview, mainpyinput);
    EXPECT_EQ(of(*statusbar), (geometry{0, 0, 850, 30}));
    EXPECT_EQ(mainwin->statusbar, statusbar);
    ASSERT_EQ(d->buttonbar->count, 11);
    EXPECT_STREQ(d->buttonbar->buttons[0]->caption, "读入");
    EXPECT_STREQ(d->buttonbar->buttons[10]->caption, "停止发送");
    EXPECT_EQ(of(*d->buttonbar->buttons[10]), (geometry{720, 32, 780, 60}));
    EXPECT_EQ(of(*d->mainedit), (geometry{0, 90, 850, 578}));
    EXPECT_EQ(mainpyinput->left, 0);
    EXPECT_EQ(mainpyinput->right, 850);
    // Background between the views; green button frames drawn over it.
    EXPECT_EQ(cursurface->rows[31][5], background);
    EXPECT_EQ(cursurface->rows[45][800], background);
    EXPECT_EQ(cursurface->rows[45][720], 0xFF00FF00u);
}

TEST(dialogtest, EditorIsPlacedAndEnabledOnlyFromThreeHundredPixelsUp) {
    DavidDlg* d = start(640, 250);
    editview* e = d->mainedit;
    geometry constructed = of(editview());
    EXPECT_EQ(e->enabled, 0);
    EXPECT_EQ(of(*e), constructed);

    d->onsize(700, 300);
    EXPECT_EQ(e->enabled, 1);
    EXPECT_EQ(of(*e), (geometry{0, 90, 700, 300}));
    EXPECT_EQ(e->cellw, 12);
    EXPECT_EQ(e->cellh, 24);
    EXPECT_EQ(e->pitch, 30);

    d->onsize(900, 299);
    EXPECT_EQ(e->enabled, 0);
    EXPECT_EQ(of(*e), (geometry{0, 90, 700, 300}));

    d->onsize(900, 450);
    EXPECT_EQ(e->enabled, 1);
    EXPECT_EQ(of(*e), (geometry{0, 90, 900, 450}));
}

TEST(dialogtest, SizeChangesReLayOutEverythingButNothingBeforeStartup) {
    theplatform = new headless;
    DavidDlg* d = new DavidDlg;
    keepstart(d);
    d->onsize(500, 400);
    EXPECT_EQ(d->ready, 0);
    EXPECT_EQ(mainwin->width, 10);
    EXPECT_EQ(mainwin->viewcount, 0);
    d->oninitdialog(850, 578);

    d->onsize(2000, 700);
    EXPECT_EQ(mainwin->surface.width, 2000);
    EXPECT_EQ(mainwin->surface.height, 700);
    EXPECT_EQ(mainwin->width, 2000);
    EXPECT_EQ(statusbar->right, 2000);
    EXPECT_EQ(of(*d->buttonbar->buttons[10]), (geometry{1440, 32, 1560, 60}));
    EXPECT_EQ(mainpyinput->right, 2000);
    EXPECT_EQ(of(*d->mainedit), (geometry{0, 90, 2000, 700}));
    EXPECT_EQ(cursurface->rows[45][1900], background);
    EXPECT_EQ(cursurface->rows[45][1440], 0xFF00FF00u);

    d->onsize(660, 400);
    EXPECT_EQ(of(*d->buttonbar->buttons[1]), (geometry{60, 32, 110, 60}));
    EXPECT_EQ(cursurface->rows[45][655], background);
    EXPECT_EQ(mainwin->viewcount, 2);
}
} // namespace

namespace {
// A window made smaller and larger again while the cursor stands at the end
// of a long text: the lines wrap anew each time, and the view must still show
// the cursor's line and the position line must count it in the new layout.
TEST(dialogtest, ResizeKeepsTheCursorsLineInViewAndItsNumberTrue) {
    DavidDlg* d = start(850, 578);
    editview* e = d->mainedit;
    std::string s;
    for (int i = 0; i < 400; i++) s += "line " + std::to_string(i) + " with some words to wrap on a narrow window\r\n";
    std::memcpy(e->text, s.data(), s.size());
    e->length = int32_t(s.size());
    e->sendfrom = e->length;
    e->wraplines();
    e->cursortopos(e->length);
    e->draw();
    const int32_t sizes[][2] = {{400, 400}, {1600, 900}, {850, 578}, {300, 300}, {2000, 1000}};
    for (auto& wh : sizes) {
        d->onsize(wh[0], wh[1]);
        SCOPED_TRACE(std::to_string(wh[0]) + "x" + std::to_string(wh[1]));
        EXPECT_EQ(e->cursor, e->length);
        EXPECT_EQ(e->curline, e->linecount - 1);
        EXPECT_LE(e->firstline, e->curline);
        EXPECT_LT(e->curline, e->firstline + e->viewrows);
    }
}
} // namespace
