// The pixel surface: the whole picture of the window as 0xAARRGGBB pixels.
// Everything on screen ends as putpixel on the surface a region draws on;
// the platform only copies `pixels` to the screen.
#pragma once
#include "draw/scale.h"
#include <cstddef>
#include <cstdint>

// Rows of pixels moved on the surface: rows [y0, y1) now stand at
// [y0 + dy, y1 + dy), the whole width. None when y1 == y0.
struct rowmove {
    int32_t y0 = 0, y1 = 0, dy = 0;
    bool none() const { return y1 <= y0 || dy == 0; }
};

class surface {
public:
    int32_t width = 0;
    int32_t height = 0;
    uint32_t* pixels = nullptr;   // width*height, row-major, top row first
    uint32_t** rows = nullptr;    // rows[y] -> first pixel of row y
    // 1 where row y was drawn on since the presenter last compared it with
    // the screen (takedamage, draw/damage.h); everything that writes pixels
    // sets it, so rows left at 0 are still what the screen shows.
    uint8_t* drawnrows = nullptr;
    // The move made since the presenter last compared, so that the screen
    // can move its picture the same way instead of receiving those rows
    // again (takedamage, draw/damage.h). The moved rows' drawnrows went with
    // them, so a row drawn on before the move is compared at its new place.
    rowmove moved;
    int32_t penwidth = 1;
    uint32_t color = 0xFF000000;
    // How large the picture is drawn: the views lay themselves out and draw
    // their texts and lines at this scale (region::px). Kept by resize.
    ::scale scale;

    // 200 x 200 opaque white, black pen of width 1; binds the built-in font.
    surface();
    ~surface();
    surface(const surface&) = delete;
    surface& operator=(const surface&) = delete;

    // Drops the picture. A non-positive size leaves an empty 0 x 0 surface
    // (every plot falls outside it); otherwise the new picture is opaque
    // white and the pen is reset. The arrays are kept when the new picture
    // fits in them, so pixels may stay where it was.
    void resize(int32_t w, int32_t h);

    // Plots c at (x, y); outside the surface nothing happens. A colour with
    // alpha below 0xFF blends once: the result carries 0xFE in its top byte
    // and is never blended again until something opaque overwrites it.
    void putpixel(int32_t x, int32_t y, uint32_t c) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        uint32_t* p = rows[y] + x;
        drawnrows[y] = 1;
        if ((c >> 24) == 0xFF) { *p = c; return; }
        blend(p, c);
    }

    // Blends every non-zero pixel toward c by c's alpha; marks them 0xFE.
    void tint(uint32_t c);

    // Marks every row drawn on, so the next presentation compares them all.
    void drawnall();

    // Moves rows [y0, y1) by dy rows (down when positive), the whole width,
    // as far as both the rows and their new place lie on the surface; the
    // rows they leave keep their pixels. A scrolled view moves its picture
    // instead of drawing it again. A second move before the presenter looks
    // is not kept: the rows both moved to are marked drawn instead.
    void moverows(int32_t y0, int32_t y1, int32_t dy);

private:
    size_t pixelcap = 0;   // pixels held by the arrays, whatever the size shown
    size_t rowcap = 0;
    static void blend(uint32_t* p, uint32_t c);
};

