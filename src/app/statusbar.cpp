#include "app/statusbar.h"
#include "app/bitmapwin.h"
#include "app/statuslog.h"
#include "base/uilock.h"
#include <cstring>

myview* statusbar = nullptr;
myview* leftpane = nullptr;
myview* rightpane = nullptr;

namespace {
constexpr size_t maxpending = 1024;
char pendingtext[2][maxpending];   // [1] left pane, [0] right pane
bool pending[2] = {false, false};

void drawstatus(const char* text, int left);
}

void showstatuslater(const char* text, int left) {
    uiguard guard(uilock());
    int k = left ? 1 : 0;
    std::strncpy(pendingtext[k], text, maxpending - 1);
    pendingtext[k][maxpending - 1] = 0;
    // A message already held has asked for the presentation that will show
    // this one; asking again for every received piece would only wake the
    // window thread for nothing while a stream pours in.
    bool asked = pending[k];
    pending[k] = true;
    if (mainwin && !asked) mainwin->refresh();
}

void flushstatus() {
    uiguard guard(uilock());
    for (int k = 1; k >= 0; k--) {
        if (!pending[k]) continue;
        pending[k] = false;
        drawstatus(pendingtext[k], k);
    }
}

void flushstatuspane(int left) {
    uiguard guard(uilock());
    int k = left ? 1 : 0;
    if (!pending[k]) return;
    pending[k] = false;
    drawstatus(pendingtext[k], k);
}

void showstatus(const char* text, int left) {
    uiguard guard(uilock());
    logstatus(text);
    showreport(text, left);
}

void showreport(const char* text, int left) {
    uiguard guard(uilock());
    int k = left ? 1 : 0;
    // A view's waiting draw may carry its own message for the left pane; it
    // came first, so it is drawn first.
    if (k == 1 && mainwin && mainwin->pendingcount > 0) mainwin->flushpending();
    pending[k] = false;
    drawstatus(text, left);
    if (mainwin) mainwin->refresh();
}

namespace {
void drawstatus(const char* text, int left) {
    if (!leftpane || !rightpane) {
        // Both panes are placed once, from the strip as it is at the first
        // message, and never move afterwards.
        int32_t l = statusbar ? statusbar->left : 0, r = statusbar ? statusbar->right : 0;
        int32_t t = statusbar ? statusbar->top : 0, b = statusbar ? statusbar->bottom : 30;
        int32_t s = l + (2 * (r - l)) / 3;
        leftpane = new myview{l, t, s, b};
        rightpane = new myview{s + 2, t, r, b};
        if (cursurface) {
            leftpane->clearview();
            rightpane->clearview();
        }
    }
    myview* p = left ? leftpane : rightpane;
    if (!cursurface) return;
    size_t len = std::strlen(text);
    int32_t n = int32_t(len / 2);
    int32_t w = 24;
    if (n != 0) {
        w = (p->right - p->left) / n;
        if (w > 24) w = 24;
    }
    p->clearview();
    if (w >= 2) {
        int32_t x = 1;
        size_t k = 0;
        while (k < len) {
            p->drawchar(x, 1, text + k, w, 24);
            if (uint8_t(text[k]) >= 0x80) { x += w; k += 2; }
            else { x += w / 2; k += 1; }
        }
    }
}
} // namespace
