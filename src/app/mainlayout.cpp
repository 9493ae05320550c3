#include "app/mainlayout.h"
#include "app/context.h"
#include "base/uilock.h"
#include "editor/editor.h"
#include "ime/imestrip.h"
#include "views/button.h"

static const char* const captions[] = {"读入", "保存", "另存", "清空", "复制", "粘贴",
                                       "剪切", "连接", "断开", "发送文件", "停止发送"};

mainlayout::mainlayout(context& ctx) : ctx(ctx) {}

mainlayout::~mainlayout() {
    delete bar;
    delete edit;
    delete ime;
}

void placeeditor(editor* e, int32_t width, int32_t height) {
    if (height >= editorminheight) {
        e->left = 0;
        e->top = 90;
        e->right = width;
        e->bottom = height;
        e->cellw = 12;
        e->cellh = 24;
        e->pitch = 30;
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

void mainlayout::build(int32_t w, int32_t h) {
    uiguard guard(uilock());
    window& win = ctx.win;
    win.busy = true;
    win.surface.resize(w, h);
    win.width = w;
    win.height = h;
    win.busy = false;
    surface* s = &win.surface;

    ctx.status.strip = region{0, 0, w, 30, s};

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
    for (int32_t i = 0; i < win.viewcount; i++) win.viewlist[i]->draw();

    ime = new imestrip;
    ime->placein(&win, s);
    win.inputview = ime;
    // The candidate lists take their places from the strip's width.
    ime->right = w;
    ime->layoutcandidates();
    ime->left = 0;
    ime->top = 62;
    ime->right = w;
    ime->bottom = 88;
    ime->clearview();
    ime->draw();
    ready = 1;
}

void mainlayout::onsize(int32_t w, int32_t h) {
    if (!ready) return;
    uiguard guard(uilock());
    window& win = ctx.win;
    win.setsize(w, h);
    ctx.status.strip.right = w;
    bar->layout(w);
    ime->right = w;
    ime->layoutcandidates();
    placeeditor(edit, win.surface.width, win.surface.height);
    win.surface.tint(0xFFFFFF00);
    for (int32_t i = 0; i < win.viewcount; i++) win.viewlist[i]->draw();
    ime->draw();
    win.refresh();
}
