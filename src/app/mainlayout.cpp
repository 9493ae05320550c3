#include "app/mainlayout.h"
#include "app/context.h"
#include "base/uilock.h"
#include "editor/editor.h"
#include "ime/imestrip.h"
#include "options/optionset.h"
#include "views/button.h"
#include <algorithm>
#include <cstdio>

static const char* const captions[] = {"读入", "保存", "另存", "清空", "复制", "粘贴",
                                       "剪切", "连接", "断开", "发送文件", "停止发送"};

mainlayout::mainlayout(context& ctx) : ctx(ctx) {}

mainlayout::~mainlayout() {
    delete bar;
    delete edit;
    delete ime;
}

void placeeditor(editor* e, int32_t width, int32_t height) {
    // The height the window needs grows with the screen's scale, not with
    // the user's text size: a larger text only needs one line of room, so
    // that Ctrl+= never takes the editor away.
    ::scale screen = e->target ? e->target->scale : ::scale{};
    screen.zoom = 100;
    if (height >= screen.px(editorminheight) && height >= e->px(90) + e->px(30)) {
        e->left = 0;
        e->top = e->px(90);
        e->right = width;
        e->bottom = height;
        // An ASCII character takes half the cell of a Chinese one, at any scale.
        e->cellw = e->px(12);
        e->cellh = 2 * e->cellw;
        e->pitch = e->px(30);
        e->wraplines();
        // The lines wrap anew at the new width: the cursor's line number and
        // the lines on view belong to the old layout until placed again.
        int32_t anchor = e->anchor;
        e->cursortopos(e->cursor);
        e->anchor = anchor;
        e->enabled = 1;
    } else {
        e->enabled = 0;
    }
}

void minimumsize(const ::scale& sc, int32_t* w, int32_t* h) {
    ::scale screen = sc;
    screen.zoom = 100;
    *w = screen.px(400);
    *h = std::max(screen.px(editorminheight), sc.px(90) + sc.px(30));
}

void mainlayout::build(int32_t w, int32_t h) {
    uiguard guard(uilock());
    window& win = ctx.win;
    win.busy = true;
    win.surface.resize(w, h);
    win.width = w;
    win.height = h;
    win.busy = false;
    surface* s = &win.surface;

    ctx.status.strip = region{0, 0, w, s->scale.px(30), s};

    bar = new buttonbar;
    bar->placein(&win, s);
    win.bar = bar;
    for (const char* c : captions) bar->addbutton(c);
    bar->layout(w);
    win.registerview(bar);

    edit = new editor;
    edit->placein(&win, s);
    placeeditor(edit, w, h);
    win.edit = edit;
    win.registerview(edit);

    s->tint(0xFFFFFF00);
    ctx.status.forget();
    for (int32_t i = 0; i < win.viewcount; i++) win.viewlist[i]->draw();

    ime = new imestrip;
    ime->placein(&win, s);
    win.inputview = ime;
    // The candidate lists take their places from the strip's width.
    ime->right = w;
    ime->layoutcandidates();
    ime->left = 0;
    ime->top = ime->px(62);
    ime->right = w;
    ime->bottom = ime->px(88);
    ime->clearview();
    ime->draw();
    ready = 1;
}

void mainlayout::onsize(int32_t w, int32_t h) {
    if (!ready) return;
    uiguard guard(uilock());
    ctx.win.setsize(w, h);
    placeall();
}

void mainlayout::placeall() {
    window& win = ctx.win;
    int32_t w = win.surface.width;
    ctx.status.strip.right = w;
    bar->layout(w);
    ime->right = w;
    ime->layoutcandidates();
    placeeditor(edit, w, win.surface.height);
    win.surface.tint(0xFFFFFF00);
    ctx.status.forget();   // the tint went over the panes too
    for (int32_t i = 0; i < win.viewcount; i++) win.viewlist[i]->draw();
    ime->draw();
    win.refresh();
}

void mainlayout::rescale(const ::scale& sc) {
    uiguard guard(uilock());
    if (ctx.win.surface.scale == sc) return;
    ctx.win.surface.scale = sc;
    if (!ready) return;
    // Laid out as after a size change, the status panes too: they keep
    // their place across sizes, not across scales.
    ctx.status.strip.bottom = sc.px(30);
    ctx.status.placed = false;
    placeall();
}

int32_t zoomstep(int32_t zoom, bool larger) {
    if (larger) {
        for (int32_t z : zoomsteps)
            if (z > zoom) return z;
        return zoom > zoommax ? zoom : zoommax;
    }
    int32_t down = zoom < zoommin ? zoom : zoommin;
    for (int32_t z : zoomsteps)
        if (z < zoom) down = z;
    return down;
}

void mainlayout::setzoom(int32_t zoom) {
    uiguard guard(uilock());
    if (zoom < zoommin) zoom = zoommin;
    if (zoom > zoommax) zoom = zoommax;
    ::scale sc = ctx.win.surface.scale;
    sc.zoom = zoom;
    rescale(sc);
    if (!ready) return;
    char text[40];
    std::snprintf(text, sizeof text, "文字大小 %d%%", int(zoom));
    ctx.status.show(text, 1);
}
