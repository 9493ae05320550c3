#include "app/statusbar.h"
#include "app/window.h"
#include "base/uilock.h"
#include <cstring>

void statusbar::later(const char* text, int left) {
    uiguard guard(uilock());
    int k = left ? 1 : 0;
    std::strncpy(pendingtext[k], text, maxpending - 1);
    pendingtext[k][maxpending - 1] = 0;
    // A message already held has asked for the presentation that will show
    // this one; asking again for every received piece would only wake the
    // window thread for nothing while a stream pours in.
    bool asked = pending[k];
    pending[k] = true;
    if (!asked) win.refresh();
}

void statusbar::flush() {
    uiguard guard(uilock());
    for (int k = 1; k >= 0; k--) {
        if (!pending[k]) continue;
        pending[k] = false;
        draw(pendingtext[k], k);
    }
}

void statusbar::flushpane(int left) {
    uiguard guard(uilock());
    int k = left ? 1 : 0;
    if (!pending[k]) return;
    pending[k] = false;
    draw(pendingtext[k], k);
}

void statusbar::show(const char* text, int left) {
    uiguard guard(uilock());
    log.write(text);
    report(text, left);
}

void statusbar::report(const char* text, int left) {
    uiguard guard(uilock());
    int k = left ? 1 : 0;
    // A view's waiting draw may carry its own message for the left pane; it
    // came first, so it is drawn first.
    if (k == 1 && win.pendingcount > 0) win.flushpending();
    pending[k] = false;
    draw(text, left);
    win.refresh();
}

void statusbar::draw(const char* text, int left) {
    if (!placed && strip.target) {
        // Both panes are placed once, from the strip as it is at the first
        // message after the window was laid out, and never move afterwards.
        int32_t l = strip.left, r = strip.right, t = strip.top, b = strip.bottom;
        int32_t s = l + (2 * (r - l)) / 3;
        leftpane = region{l, t, s, b, strip.target};
        rightpane = region{s + strip.px(2), t, r, b, strip.target};
        placed = true;
        leftpane.clearview();
        rightpane.clearview();
    }
    region* p = left ? &leftpane : &rightpane;
    if (!p->target) return;
    size_t len = std::strlen(text);
    int32_t n = int32_t(len / 2);
    int32_t cell = p->px(24), edge = p->px(1);
    int32_t w = cell;
    if (n != 0) {
        w = (p->right - p->left) / n;
        if (w > cell) w = cell;
    }
    p->clearview();
    if (w >= 2) {
        int32_t x = edge;
        size_t k = 0;
        while (k < len) {
            p->drawchar(x, edge, text + k, w, cell);
            if (uint8_t(text[k]) >= 0x80) { x += w; k += 2; }
            else { x += w / 2; k += 1; }
        }
    }
}
