/*
 * Works out what a presentation must show, against either hashes of row bands or a full copy of
 * the pixels. Both variants take the surface's pending move, carry it out on their own record if
 * the screen will move too, then compare the drawn rows and clear their marks. The record has to
 * move before the comparison, or scrolled rows would be held against the wrong ones. Changed spans
 * go to add, which merges them into at most maxdamage rectangles.
 */
#include "draw/damage.h"
#include <algorithm>
#include <cstring>

namespace {
// Both x0 and x1 are inclusive. Rows must come in rising y, as both callers send them, because the
// new height is measured from last.y.
void add(damagelist& out, int32_t x0, int32_t x1, int32_t y) {
    if (out.count > 0) {
        damagerect& last = out.rects[out.count - 1];
        // A row right below the last rectangle joins it; so does any row once
        // the list is full.
        if (last.y + last.h == y || out.count == maxdamage) {
            // With last at x 10, y 5, 20 wide and 1 high, a row 6 changed in 25..40 gives l = 10,
            // r = max(29, 40) = 40, so 31 wide and 2 high.
            int32_t l = std::min(last.x, x0), r = std::max(last.x + last.w - 1, x1);
            last.x = l;
            last.w = r - l + 1;
            last.h = y - last.y + 1;
            return;
        }
    }
    out.rects[out.count++] = {x0, y, x1 - x0 + 1, 1};
}

// Two lanes of multiply and xor-shift steps, each a bijection of its lane,
// so a band that differs from another in one pixel pair always hashes
// differently; more differences collide with chance 2^-64.
uint64_t step(uint64_t h, uint64_t v, uint64_t k) {
    h = (h ^ v) * k;
    return h ^ (h >> 29);
}

uint64_t bandhash(const uint32_t* p, int32_t n) {
    constexpr uint64_t k1 = 0x9E3779B97F4A7C15ull, k2 = 0xC2B2AE3D27D4EB4Full;
    uint64_t a = 0x243F6A8885A308D3ull, b = 0x13198A2E03707344ull;
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint64_t x, y;
        std::memcpy(&x, p + i, 8);
        std::memcpy(&y, p + i + 2, 8);
        a = step(a, x, k1);
        b = step(b, y, k2);
    }
    for (; i < n; i++) a = step(a, p[i], k1);
    return step(a, (b << 32) | (b >> 32), k2);
}
} // namespace

void showmoved(damagelist& d, int32_t w) {
    rowmove m = d.move;
    // Cleared so that a second call adds no second rectangle.
    d.move = rowmove{};
    if (m.none() || w <= 0) return;
    damagerect r{0, m.y0 + m.dy, w, m.y1 - m.y0};
    if (d.count < maxdamage) {
        d.rects[d.count++] = r;
        return;
    }
    // The list is full, so its last rectangle grows to the box around both.
    damagerect& last = d.rects[maxdamage - 1];
    int32_t x0 = std::min(last.x, r.x), y0 = std::min(last.y, r.y);
    int32_t x1 = std::max(last.x + last.w, r.x + r.w), y1 = std::max(last.y + last.h, r.y + r.h);
    last = {x0, y0, x1 - x0, y1 - y0};
}

void takedamage(surface& s, shownhashes& shown, damagelist& out) {
    out.count = 0;
    out.move = rowmove{};
    int32_t w = s.width, h = s.height;
    rowmove m = s.moved;
    s.moved = rowmove{};
    if (w <= 0 || h <= 0) return;
    bool fresh = shown.width != w || shown.height != h;
    if (fresh) {
        shown.width = w;
        shown.height = h;
        shown.bands = (w + damageband - 1) / damageband;
        shown.hashes.assign(size_t(shown.bands) * size_t(h), 0);
    } else if (!m.none()) {
        // The screen will move these rows as the surface did.
        size_t n = size_t(shown.bands);
        // memmove, since a move shorter than the block overlaps its own source rows.
        std::memmove(shown.hashes.data() + size_t(m.y0 + m.dy) * n, shown.hashes.data() + size_t(m.y0) * n,
                     size_t(m.y1 - m.y0) * n * sizeof(uint64_t));
        out.move = m;
    }
    for (int32_t y = 0; y < h; y++) {
        if (!s.drawnrows[y] && !fresh) continue;
        s.drawnrows[y] = 0;
        uint64_t* was = shown.hashes.data() + size_t(y) * size_t(shown.bands);
        int32_t first = -1, last = -1;
        for (int32_t b = 0; b < shown.bands; b++) {
            int32_t x = b * damageband;
            uint64_t now = bandhash(s.rows[y] + x, std::min(damageband, w - x));
            if (now == was[b] && !fresh) continue;
            was[b] = now;
            if (first < 0) first = b;
            last = b;
        }
        // At width 150 there are 3 bands, the last only 22 pixels wide; a change in bands 1 and 2
        // gives columns 64 to min(150, 192) - 1 = 149.
        if (first >= 0 && !fresh) add(out, first * damageband, std::min(w, (last + 1) * damageband) - 1, y);
    }
    if (fresh) out.rects[out.count++] = {0, 0, w, h};
}

void takedamage(surface& s, uint32_t* copy, int32_t stride, bool fresh, damagelist& out, bool canmove) {
    out.count = 0;
    out.move = rowmove{};
    int32_t w = s.width, h = s.height;
    if (w <= 0 || h <= 0 || !copy) return;
    size_t rowbytes = size_t(w) * 4;
    rowmove m = s.moved;
    s.moved = rowmove{};
    if (!m.none() && !fresh) {
        if (canmove) {
            // The copy moves as the screen will.
            std::memmove(copy + size_t(m.y0 + m.dy) * size_t(stride), copy + size_t(m.y0) * size_t(stride),
                         size_t(m.y1 - m.y0) * size_t(stride) * 4);
            out.move = m;
        } else {
            // Marked as drawn, the destination rows go through the comparison below.
            std::memset(s.drawnrows + m.y0 + m.dy, 1, size_t(m.y1 - m.y0));
        }
    }
    if (fresh) {
        for (int32_t y = 0; y < h; y++) std::memcpy(copy + size_t(y) * size_t(stride), s.rows[y], rowbytes);
        std::memset(s.drawnrows, 0, size_t(h));
        out.rects[out.count++] = {0, 0, w, h};
        return;
    }
    for (int32_t y = 0; y < h; y++) {
        if (!s.drawnrows[y]) continue;
        s.drawnrows[y] = 0;
        const uint32_t* now = s.rows[y];
        uint32_t* was = copy + size_t(y) * size_t(stride);
        // Equal rows must leave here: the two scans below have no bounds check and stop only
        // because some pixel differs.
        if (std::memcmp(now, was, rowbytes) == 0) continue;
        int32_t x0 = 0, x1 = w - 1;
        while (now[x0] == was[x0]) x0++;
        while (now[x1] == was[x1]) x1--;
        std::memcpy(was + x0, now + x0, size_t(x1 - x0 + 1) * 4);
        add(out, x0, x1, y);
    }
}
