#include "app/statusbar.h"
#include "app/window.h"
#include "base/uilock.h"
#include "draw/surface.h"
#include <algorithm>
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

namespace {
// A pane's text as it is laid out: from the left edge, a byte from 0x80 up
// leads a two-byte character a whole cell wide, any other byte takes half a
// cell. Every character is drawn in a whole cell, so an ASCII one may reach
// into the next.
struct glyphwalk {
    const char* text;
    size_t length;
    int32_t x;
    int32_t w;
    size_t k = 0;

    bool more() const { return k < length; }
    size_t bytes() const { return uint8_t(text[k]) >= 0x80 ? 2 : 1; }
    void next() {
        bool pair = bytes() == 2;
        x += pair ? w : w / 2;
        k += pair ? 2 : 1;
    }
};

// Columns of a pane, its own coordinates, edges included.
struct columns {
    int32_t a, b;
};

// The columns a character drawn at x in a w x cell cell can reach: the cell
// and the pen's width past it (region::drawglyph), a pixel more for rounding.
columns reach(int32_t x, int32_t w, int32_t cell) {
    int32_t pen = strokewidth(w, cell), back = (pen - 1) / 2;
    return {x - back - 1, x + w + pen - back};
}
} // namespace

void statusbar::forget() {
    uiguard guard(uilock());
    shown[0].valid = shown[1].valid = false;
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
        shown[0].valid = shown[1].valid = false;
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
    paneshown& was = shown[left ? 1 : 0];
    int32_t radius = std::max(p->target->penwidth / 2, 1), lines = p->target->scale.line();
    if (!alwayswhole && was.valid && was.cell == w && was.radius == radius && was.lines == lines && w >= 2 &&
        len < maxshown) {
        drawchanged(*p, was, text, len, w, cell);
    } else {
        p->clearview();
        if (w >= 2)
            for (glyphwalk g{text, len, edge, w}; g.more(); g.next()) p->drawchar(g.x, edge, text + g.k, w, cell);
        was.radius = radius;
        was.lines = lines;
    }
    was.valid = len < maxshown;
    was.cell = w;
    if (was.valid) {
        std::memcpy(was.text, text, len + 1);
        was.length = len;
    }
}

// Pixels as a whole draw would leave them, drawing only around the
// characters that differ: a character is the same when the same bytes sit
// at the same place. Around each run of changes the pane is cleared and its
// frame drawn again as far as the clearing reached, and every character
// that reaches those columns is drawn again (strokes are opaque: drawing one
// twice changes nothing).
void statusbar::drawchanged(region& p, const paneshown& was, const char* text, size_t len, int32_t w, int32_t cell) {
    int32_t edge = p.px(1);
    constexpr int32_t maxruns = 16;
    columns runs[maxruns];
    int32_t count = 0;
    auto changed = [&](columns c) {
        // Runs less than a cell apart are one: drawing the few characters
        // between costs less than clearing and framing twice.
        for (int32_t i = 0; i < count; i++) {
            columns& r = runs[i];
            if (c.a <= r.b + w && c.b >= r.a - w) {
                r.a = std::min(r.a, c.a);
                r.b = std::max(r.b, c.b);
                return;
            }
        }
        if (count < maxruns) {
            runs[count++] = c;
            return;
        }
        columns& r = runs[count - 1];   // a wider run is drawn as exactly
        r.a = std::min(r.a, c.a);
        r.b = std::max(r.b, c.b);
    };
    glyphwalk o{was.text, was.length, edge, w}, g{text, len, edge, w};
    for (; o.more() || g.more(); o.next(), g.next()) {
        if (!o.more()) {
            for (; g.more(); g.next()) changed(reach(g.x, w, cell));
            break;
        }
        if (!g.more()) {
            for (; o.more(); o.next()) changed(reach(o.x, w, cell));
            break;
        }
        size_t b = g.bytes();
        if (o.x == g.x && o.bytes() == b && std::memcmp(o.text + o.k, g.text + g.k, b) == 0) continue;
        changed(reach(o.x, w, cell));
        changed(reach(g.x, w, cell));
    }
    int32_t width = p.right - p.left;
    for (int32_t i = 0; i < count; i++) {
        // What clearview would have filled there, framed as it frames; the
        // characters that reach any column written over are drawn again.
        int32_t fa = std::max(runs[i].a, 0), fb = std::min(runs[i].b, width);
        int32_t ta = runs[i].a, tb = runs[i].b;
        if (fa <= fb) {
            int32_t wa, wb;
            p.clearcolumns(fa, fb, &wa, &wb);
            ta = std::min(ta, wa);
            tb = std::max(tb, wb);
        }
        for (glyphwalk c{text, len, edge, w}; c.more(); c.next()) {
            columns at = reach(c.x, w, cell);
            if (at.b >= ta && at.a <= tb) p.drawchar(c.x, edge, text + c.k, w, cell);
        }
    }
}
