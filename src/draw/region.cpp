#include "draw/region.h"
#include "draw/font.h"
#include "draw/surface.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
// The error-term walk. Visiting order and the chosen pixels follow the
// direction of travel, which the glyph rasteriser relies on.
template <class Visit>
void walk(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Visit visit) {
    int32_t a = std::abs(x2 - x1), b = std::abs(y2 - y1);
    int32_t sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    int32_t x = x1, y = y1;
    if (a >= b) {
        int32_t e = b - a / 2;
        for (int32_t i = 0; i <= a; i++) {
            visit(x, y);
            if (e > 0) { y += sy; e += b - a; } else e += b;
            x += sx;
        }
    } else {
        int32_t e = a - b / 2;
        for (int32_t i = 0; i <= b; i++) {
            visit(x, y);
            if (e > 0) { x += sx; e += a - b; } else e += a;
            y += sy;
        }
    }
}

// Whether the box from (x0, y0) to (x1, y1), surface coordinates, edges
// included, misses the surface.
bool offsurface(const surface* s, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    return x1 < 0 || y1 < 0 || x0 >= s->width || y0 >= s->height;
}
} // namespace

int32_t strokewidth(int32_t cw, int32_t ch) {
    // The height says the size; a cell squeezed to less than half as wide
    // (a long message in a short pane) keeps a thin pen, so that its
    // strokes do not run together.
    int32_t cell = std::min(std::abs(ch), 2 * std::abs(cw));
    return cell < 36 ? 1 : (cell + 12) / 24;
}

int32_t region::px(int32_t length) const { return target ? target->scale.px(length) : length; }

void region::drawline(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (!target) return;
    surface* s = target;
    uint32_t c = s->color;
    // Horizontal runs are what fills and text backgrounds are made of.
    if (y1 == y2) {
        int32_t y = top + y1;
        if (y < 0 || y >= s->height) return;
        int32_t a = left + (x1 < x2 ? x1 : x2), b = left + (x1 < x2 ? x2 : x1);
        if (a < 0) a = 0;
        if (b >= s->width) b = s->width - 1;
        uint32_t* row = s->rows[y];
        s->drawnrows[y] = 1;
        if ((c >> 24) == 0xFF) {
            for (int32_t x = a; x <= b; x++) row[x] = c;
        } else {
            for (int32_t x = a; x <= b; x++) s->putpixel(x, y, c);
        }
        return;
    }
    // A line wholly off the surface (a view partly outside a small window,
    // a glyph scrolled away) needs no walk: every pixel would be clipped.
    if (offsurface(s, int64_t(left) + std::min(x1, x2), int64_t(top) + std::min(y1, y2),
                   int64_t(left) + std::max(x1, x2), int64_t(top) + std::max(y1, y2)))
        return;
    int32_t l = left, t = top;
    walk(x1, y1, x2, y2, [&](int32_t x, int32_t y) { s->putpixel(l + x, t + y, c); });
}

void region::penline(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t pen) {
    if (pen <= 1) {
        drawline(x1, y1, x2, y2);
        return;
    }
    if (!target) return;
    surface* s = target;
    uint32_t c = s->color;
    int32_t back = (pen - 1) / 2;
    int32_t l = left - back, t = top - back;
    if (offsurface(s, int64_t(l) + std::min(x1, x2), int64_t(t) + std::min(y1, y2),
                   int64_t(l) + std::max(x1, x2) + pen - 1, int64_t(t) + std::max(y1, y2) + pen - 1))
        return;
    auto square = [&](int32_t x, int32_t y) {
        for (int32_t j = 0; j < pen; j++)
            for (int32_t i = 0; i < pen; i++) s->putpixel(l + x + i, t + y + j, c);
    };
    square(x1, y1);
    square(x2, y2);
    // Across the line is up and down for a line nearer level, sideways for
    // one nearer upright: each point of the walk widens to pen pixels there.
    if (std::abs(x2 - x1) >= std::abs(y2 - y1))
        walk(x1, y1, x2, y2, [&](int32_t x, int32_t y) {
            for (int32_t j = 0; j < pen; j++) s->putpixel(l + x, t + y + j, c);
        });
    else
        walk(x1, y1, x2, y2, [&](int32_t x, int32_t y) {
            for (int32_t i = 0; i < pen; i++) s->putpixel(l + x + i, t + y, c);
        });
}

void region::surfaceline(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (!target) return;
    surface* s = target;
    uint32_t c = s->color;
    walk(x1, y1, x2, y2, [&](int32_t x, int32_t y) { s->putpixel(x, y, c); });
}

void region::drawdisc(int32_t x, int32_t y) {
    if (!target) return;
    int32_t r = target->penwidth / 2;
    if (r <= 0) r = 1;
    for (int32_t yy = y - r + 1; yy <= y + r - 1; yy++) {
        int32_t d = yy - y;
        int32_t half = int32_t(std::sqrt(double(r * r - d * d)) + 0.5);
        drawline(x - half, yy, x + half, yy);
    }
}

void region::drawthickline(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (!target) return;
    // A disc reaches r pixels from its centre at most; discs that fall wholly
    // off the surface are skipped (a frame around a view outside the window
    // would otherwise cost a disc per pixel of its length).
    surface* s = target;
    int32_t r = s->penwidth / 2;
    if (r <= 0) r = 1;
    if (offsurface(s, int64_t(left) + std::min(x1, x2) - r, int64_t(top) + std::min(y1, y2) - r,
                   int64_t(left) + std::max(x1, x2) + r, int64_t(top) + std::max(y1, y2) + r))
        return;
    // The frames around views are level or upright: there the walk visits
    // every point of the run, in whatever order, so only the part of the run
    // that can reach the surface is walked.
    auto clamp = [&](int32_t& a, int32_t& b, int32_t origin, int32_t size) {
        int64_t lo = -int64_t(origin) - r, hi = int64_t(size) - 1 - origin + r;
        a = int32_t(std::min<int64_t>(std::max<int64_t>(a, lo), hi));
        b = int32_t(std::min<int64_t>(std::max<int64_t>(b, lo), hi));
    };
    if (y1 == y2) clamp(x1, x2, left, s->width);
    else if (x1 == x2) clamp(y1, y2, top, s->height);
    // Level and upright, the discs along the run cover, row by row, one run
    // from the first disc's left edge to the last one's right: drawn as such
    // runs, every pixel is written once instead of once a disc (the same
    // pixels; a blended colour blends each pixel once either way).
    auto halfat = [r](int32_t d) { return int32_t(std::sqrt(double(r * r - d * d)) + 0.5); };
    if (y1 == y2) {
        int32_t a = std::min(x1, x2), b = std::max(x1, x2);
        for (int32_t d = -r + 1; d <= r - 1; d++) drawline(a - halfat(d), y1 + d, b + halfat(d), y1 + d);
        return;
    }
    if (x1 == x2) {
        int32_t a = std::min(y1, y2), b = std::max(y1, y2);
        for (int32_t yy = a - r + 1; yy <= b + r - 1; yy++) {
            int32_t d = yy < a ? a - yy : yy > b ? yy - b : 0;
            drawline(x1 - halfat(d), yy, x1 + halfat(d), yy);
        }
        return;
    }
    walk(x1, y1, x2, y2, [&](int32_t x, int32_t y) {
        if (!offsurface(s, int64_t(left) + x - r, int64_t(top) + y - r, int64_t(left) + x + r,
                        int64_t(top) + y + r))
            drawdisc(x, y);
    });
}

void region::fillview() {
    if (!target) return;
    int32_t w = right - left, h = bottom - top;
    int32_t y0 = h < 0 ? h : 0, y1 = h < 0 ? 0 : h;
    int32_t x0 = w < 0 ? w : 0, x1 = w < 0 ? 0 : w;
    // Only the rows on the surface: the others would each be clipped whole.
    y0 = int32_t(std::max<int64_t>(y0, -int64_t(top)));
    y1 = int32_t(std::min<int64_t>(y1, int64_t(target->height) - 1 - top));
    for (int32_t y = y0; y <= y1; y++) drawline(x0, y, x1, y);
}

void region::clearview() {
    if (!target) return;
    int32_t w = right - left;
    target->color = 0xFFFFFFFF;
    fillview();
    int32_t wrotea, wroteb;
    drawframe(0, w, true, &wrotea, &wroteb);
}

void region::drawframe(int32_t a, int32_t b, bool whole, int32_t* wrotea, int32_t* wroteb) {
    int32_t w = right - left, h = bottom - top;
    int32_t r = std::max(target->penwidth / 2, 1);
    *wrotea = a - r;
    *wroteb = b + r;
    target->color = 0xFFFFFF00;
    // A wider frame at a larger scale grows inwards, line by line. The level
    // lines go as far as a..b (their discs reach r further, onto what the
    // whole line covers anyway); the upright ones whole wherever a..b
    // reaches them.
    for (int32_t i = 0, n = target->scale.line(); i < n; i++) {
        drawthickline(a, i, b, i);
        drawthickline(a, h - i, b, h - i);
        for (int32_t x : {i, w - i}) {
            if (!whole && (a > x + r || b < x - r)) continue;
            drawthickline(x, 0, x, h);
            *wrotea = std::min(*wrotea, x - r);
            *wroteb = std::max(*wroteb, x + r);
        }
    }
    target->color = 0xFF000000;
}

void region::clearcolumns(int32_t a, int32_t b, int32_t* wrotea, int32_t* wroteb) {
    *wrotea = a;
    *wroteb = b;
    if (!target) return;
    int32_t h = bottom - top;
    target->color = 0xFFFFFFFF;
    for (int32_t y = 0; y <= h; y++) drawline(a, y, b, y);
    drawframe(a, b, false, wrotea, wroteb);
}

void region::drawchar(int32_t x, int32_t y, const char* p, int32_t cw, int32_t ch) {
    if (!target) return;
    const uint8_t* g = fontglyph(p);
    if (!g) return;
    uint32_t saved = target->color;
    drawglyph(x, y, g, cw, ch);
    target->color = saved;
}

void region::drawglyph(int32_t x, int32_t y, const uint8_t* g, int32_t cw, int32_t ch) {
    if (!target) return;
    if (ch == 0) ch = cw;
    // Every point of a glyph maps into its cell, (x, y) to (x + cw, y + ch):
    // a cell off the surface draws nothing.
    int64_t cx0 = int64_t(left) + x, cy0 = int64_t(top) + y;
    if (offsurface(target, cx0 + std::min(cw, 0) - 1, cy0 + std::min(ch, 0) - 1, cx0 + std::max(cw, 0) + 1,
                   cy0 + std::max(ch, 0) + 1))
        return;
    const uint8_t* end = fontglyphs + fontbytes;
    int32_t pen = strokewidth(cw, ch);
    auto mapx = [&](int v) { return int32_t(x + double(v) * cw / 128.0 + 0.5); };
    auto mapy = [&](int v) { return int32_t(y + double(v) * ch / 128.0 + 0.5); };
    const uint8_t* p = g;
    while (p + 2 <= end) {
        // p is a stroke start.
        if (p[1] & 1) return;             // end of glyph: not drawn
        if (p[0] & 1) { p += 2; continue; } // one-point stroke draws nothing
        int32_t px = mapx(p[0] >> 1), py = mapy(p[1] >> 1);
        p += 2;
        long segments = 0;
        bool glyphend = false;
        while (p + 2 <= end) {
            int32_t qx = mapx(p[0] >> 1), qy = mapy(p[1] >> 1);
            // later point to earlier point
            if (pen == 1) drawline(qx, qy, px, py);
            else penline(qx, qy, px, py, pen);
            px = qx;
            py = qy;
            bool strokeend = p[0] & 1;
            glyphend = p[1] & 1;
            p += 2;
            if (strokeend || glyphend) break;
            if (++segments >= 100000) break;
        }
        if (glyphend) return;
    }
}

void region::drawstring(int32_t x, int32_t y, const char* s, int32_t cw, int32_t ch) {
    if (!target) return;
    size_t n = std::strlen(s);
    size_t k = 0;
    while (k < n) {
        drawchar(x, y, s + k, cw, ch);
        if (uint8_t(s[k]) >= 0x80) { k += 2; x += cw; }
        else { k += 1; x += cw / 2; }
    }
}
