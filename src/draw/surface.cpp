/*
 * Holds the window's picture in one block of pixels, with a pointer to the start of each row and a
 * mark per row for the presenter. The constructor calls resize, so the arrays exist before
 * anything is plotted. Blending, tinting and moving rows then keep the marks or the recorded move
 * in step with the pixels, since a changed row without either would stay stale on screen.
 */
#include "draw/surface.h"
#include "draw/font.h"
#include <algorithm>
#include <cstring>


surface::surface() {
    bindfont();
    resize(200, 200);
}

surface::~surface() {
    delete[] pixels;
    delete[] rows;
    delete[] drawnrows;
}

void surface::resize(int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) {
        width = height = 0;
        return;
    }
    // A window dragged to a new size resizes many times a second: a picture
    // that fits in the arrays already held reuses them.
    size_t n = size_t(w) * size_t(h);
    if (n > pixelcap) {
        delete[] pixels;
        pixels = new uint32_t[n];
        pixelcap = n;
    }
    // Checked apart from the pixels: 100 x 400 fits in the 40,000 pixels of 200 x 200 but needs
    // twice the rows.
    if (size_t(h) > rowcap) {
        delete[] rows;
        delete[] drawnrows;
        rows = new uint32_t*[size_t(h)];
        drawnrows = new uint8_t[size_t(h)];
        rowcap = size_t(h);
    }
    width = w;
    height = h;
    std::memset(pixels, 0xFF, n * 4);
    // Rebuilt even when the arrays are kept, because a new width shifts where each row starts.
    for (int32_t y = 0; y < h; y++) rows[y] = pixels + size_t(y) * size_t(w);
    drawnall();
    moved = rowmove{};
    penwidth = 1;
    color = 0xFF000000;
}

void surface::moverows(int32_t y0, int32_t y1, int32_t dy) {
    // Clipped so that both the rows and their new place are on the surface.
    y0 = std::max({y0, 0, -dy});
    y1 = std::min({y1, height, height - dy});
    if (y1 <= y0 || dy == 0) return;
    size_t rowbytes = size_t(width) * 4;
    // Source and target may overlap, so copying starts at the end the rows move toward; otherwise
    // a row would be overwritten before it was copied.
    if (dy > 0) {
        for (int32_t y = y1 - 1; y >= y0; y--) std::memcpy(rows[y + dy], rows[y], rowbytes);
    } else {
        for (int32_t y = y0; y < y1; y++) std::memcpy(rows[y + dy], rows[y], rowbytes);
    }
    std::memmove(drawnrows + y0 + dy, drawnrows + y0, size_t(y1 - y0));
    if (moved.none()) {
        moved = {y0, y1, dy};
        return;
    }
    // The screen has not made the first move yet: both are shown as drawn rows.
    std::memset(drawnrows + moved.y0 + moved.dy, 1, size_t(moved.y1 - moved.y0));
    std::memset(drawnrows + y0 + dy, 1, size_t(y1 - y0));
    moved = rowmove{};
}

// Each channel is mixed by alpha and rounded down: 0x80000000 over white gives (0 * 128 + 255 *
// 127) / 255 = 127, stored as 0xFE7F7F7F.
void surface::blend(uint32_t* p, uint32_t c) {
    uint32_t d = *p;
    if ((d >> 24) == 0xFE) return;
    uint32_t a = c >> 24;
    uint32_t out = 0xFE000000;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t s = (c >> shift) & 0xFF, t = (d >> shift) & 0xFF;
        out |= ((s * a + t * (255 - a)) / 255) << shift;
    }
    *p = out;
}

void surface::drawnall() {
    if (height > 0) std::memset(drawnrows, 1, size_t(height));
}

// Unlike blend, this does not skip pixels already marked 0xFE, so a second call tints them again.
void surface::tint(uint32_t c) {
    double f = double(c >> 24) / 255.0;
    double nr = (c >> 16) & 0xFF, ng = (c >> 8) & 0xFF, nb = c & 0xFF;
    size_t n = size_t(width) * size_t(height);
    for (size_t i = 0; i < n; i++) {
        uint32_t d = pixels[i];
        if (d == 0) continue;
        uint32_t r = uint32_t(((d >> 16) & 0xFF) * (1 - f) + nr * f);
        uint32_t g = uint32_t(((d >> 8) & 0xFF) * (1 - f) + ng * f);
        uint32_t b = uint32_t((d & 0xFF) * (1 - f) + nb * f);
        pixels[i] = 0xFE000000 | (r << 16) | (g << 8) | b;
    }
    drawnall();
}
