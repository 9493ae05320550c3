#include "draw/damage.h"
#include <algorithm>
#include <cstring>

namespace {
void add(damagelist& out, int32_t x0, int32_t x1, int32_t y) {
    if (out.count > 0) {
        damagerect& last = out.rects[out.count - 1];
        // A row right below the last rectangle joins it; so does any row once
        // the list is full.
        if (last.y + last.h == y || out.count == maxdamage) {
            int32_t l = std::min(last.x, x0), r = std::max(last.x + last.w - 1, x1);
            last.x = l;
            last.w = r - l + 1;
            last.h = y - last.y + 1;
            return;
        }
    }
    out.rects[out.count++] = {x0, y, x1 - x0 + 1, 1};
}
} // namespace

void takedamage(mysurface& s, uint32_t* copy, int32_t stride, bool fresh, damagelist& out) {
    out.count = 0;
    int32_t w = s.width, h = s.height;
    if (w <= 0 || h <= 0 || !copy) return;
    size_t rowbytes = size_t(w) * 4;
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
        if (std::memcmp(now, was, rowbytes) == 0) continue;
        int32_t x0 = 0, x1 = w - 1;
        while (now[x0] == was[x0]) x0++;
        while (now[x1] == was[x1]) x1--;
        std::memcpy(was + x0, now + x0, size_t(x1 - x0 + 1) * 4);
        add(out, x0, x1, y);
    }
}
