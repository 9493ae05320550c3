/*
 * Creates the window's views and lays them out on one surface: status bar, button row, input strip
 * and editor. The constructor must run first, since the other functions reach the surface through
 * mainwin; oninitdialog then builds the views, and onsize places them again. The input view is not
 * in viewlist, so it is drawn separately, after the registered views.
 */
#include "app/daviddlg.h"
#include "app/bitmapwin.h"
#include "app/statusbar.h"
#include "app/wiring.h"
#include "base/uilock.h"
#include "editor/editview.h"
#include "ime/pyinput.h"
#include "views/mybutton.h"

pyinput* mainpyinput = nullptr;

static const char* const captions[] = {"读入", "保存", "另存", "清空", "复制", "粘贴",
                                       "剪切", "连接", "断开", "发送文件", "停止发送"};

DavidDlg::DavidDlg() {
    mainwin = new amybitmapwin;
    wireapp();
}

void placeeditor(editview* e) {
    mysurface& s = mainwin->surface;
    if (s.height >= editorminheight) {
        e->left = 0;
        // Two pixels below the input strip, which ends at 88. An 800 x 600 surface gives the
        // editor 0,90 to 800,600.
        e->top = 90;
        e->right = s.width;
        e->bottom = s.height;
        e->cellw = 12;
        e->cellh = 24;
        e->pitch = 30;
        e->wraplines();
        // The lines wrap anew at the new width: the cursor's line number and
        // the lines on view belong to the old layout until placed again.
        int32_t anchor = e->anchor;
        e->cursortopos(e->cursor);
        // The anchor is put back so that placing the cursor again cannot change it.
        e->anchor = anchor;
        e->enabled = 1;
    } else {
        e->enabled = 0;
    }
}

void DavidDlg::oninitdialog(int32_t w, int32_t h) {
    uiguard guard(uilock());
    mainwin->busy = true;
    mainwin->surface.resize(w, h);
    mainwin->width = w;
    mainwin->height = h;
    mainwin->busy = false;
    cursurface = &mainwin->surface;

    statusbar = new myview{0, 0, w, 30};
    mainwin->statusbar = statusbar;

    buttonbar = new buttongroup;
    mainwin->buttonbar = buttonbar;
    for (const char* c : captions) buttonbar->addbutton(c);
    buttonbar->layout(w);
    // Registered before the editor, so the buttons are offered events first.
    mainwin->registerview(buttonbar);

    mainedit = new editview;
    placeeditor(mainedit);
    mainwin->mainedit = mainedit;
    mainwin->registerview(mainedit);

    cursurface->tint(0xFFFFFF00);
    for (int32_t i = 0; i < mainwin->viewcount; i++) mainwin->viewlist[i]->draw();

    mainpyinput = new pyinput;
    mainwin->inputview = mainpyinput;
    mainpyinput->left = 0;
    mainpyinput->top = 62;
    mainpyinput->right = w;
    mainpyinput->bottom = 88;
    mainpyinput->clearview();
    mainpyinput->draw();
    ready = 1;
}

void DavidDlg::onsize(int32_t w, int32_t h) {
    // oninitdialog sets ready last; until then the views used below may not exist.
    if (!ready) return;
    uiguard guard(uilock());
    mainwin->setsize(w, h);
    statusbar->right = w;
    buttonbar->layout(w);
    mainpyinput->right = w;
    mainpyinput->layoutcandidates();
    placeeditor(mainedit);
    cursurface->tint(0xFFFFFF00);
    for (int32_t i = 0; i < mainwin->viewcount; i++) mainwin->viewlist[i]->draw();
    mainpyinput->draw();
    mainwin->refresh();
}
