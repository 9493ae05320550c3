// A rectangle of the surface and the drawing that works in its coordinates.
// Region point (x, y) is surface point (left + x, top + y). Nothing clips to
// the region; only the surface's edges clip. Every operation draws into
// its target surface with that surface's current color and penwidth; a
// region without a target draws nothing.
#pragma once
#include <cstdint>

class surface;

// The width of the pen that draws a glyph in a cw x ch cell: one pixel up to
// 35-pixel cells, then a pixel more every 24 pixels (36 -> 2, 60 -> 3), so
// that strokes keep the weight of the 24-pixel design at every scale. The
// cell's size is its height, or twice its width when that is less.
int32_t strokewidth(int32_t cw, int32_t ch);

// The largest text cell (pixels a side) any view draws text in.
constexpr int32_t maxcellsize = 5000;

struct region {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 30;     // the edge column belongs to the region
    int32_t bottom = 30;    // the edge row belongs to the region
    surface* target = nullptr;   // the surface drawn on, the window's for its views

    // A length of the design in pixels at the target's scale (scale.h); the
    // length itself without a target.
    int32_t px(int32_t length) const;

    // One-pixel line, both ends drawn; the pixels depend on the direction.
    void drawline(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // The same walk with a square pen pen pixels wide: at every point a run
    // of pen pixels across the line, and a whole square at both ends, so a
    // line drawn at pen 2 is the one-pixel line of half the length enlarged.
    // The pen's top-left pixel follows the line, less (pen - 1) / 2 each way.
    void penline(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t pen);
    // The same walk in surface coordinates.
    void surfaceline(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Filled disc of radius penwidth/2 (at least 1).
    void drawdisc(int32_t x, int32_t y);
    // A disc at every point of the line's walk.
    void drawthickline(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Fills the region, edges included.
    void fillview();
    // White fill, yellow frame (as wide as a one-pixel line at the target's
    // scale); leaves the colour black.
    void clearview();
    // Columns a..b (the region's own, edges included) left as clearview
    // leaves them, frame included; nothing else is written but the frame's
    // upright lines where they fall within the pen's radius of a..b, drawn
    // whole. Answers the columns written to in *wrotea..*wroteb.
    void clearcolumns(int32_t a, int32_t b, int32_t* wrotea, int32_t* wroteb);
    // clearview's frame over columns a..b (all of the upright lines when
    // whole); answers the columns written to in *wrotea..*wroteb: a..b and
    // the pen's radius beyond, and every upright line drawn.
    void drawframe(int32_t a, int32_t b, bool whole, int32_t* wrotea, int32_t* wroteb);
    // One character of the built-in font scaled to a cw x ch cell at (x, y),
    // with the pen strokewidth gives that cell; ch 0 means ch = cw. Unknown
    // codes draw nothing. Throws fonterror when no font is bound.
    void drawchar(int32_t x, int32_t y, const char* p, int32_t cw, int32_t ch);
    // Rasterises one glyph (its first point at g) into a cell.
    void drawglyph(int32_t x, int32_t y, const uint8_t* g, int32_t cw, int32_t ch);
    // A GBK string: two-byte characters advance cw, others cw/2. No wrapping.
    // Callers draw nothing with a cell larger than maxcellsize.
    void drawstring(int32_t x, int32_t y, const char* s, int32_t cw, int32_t ch);
};
