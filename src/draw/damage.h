// What a presentation has to put on screen: the platform keeps a copy of the
// picture as it last presented it, and takedamage compares the rows drawn on
// since then with that copy, brings the copy up to date and answers the
// rectangles where it changed. The platform then shows only those, from the
// copy: a key typed into the editor changes a cell, the cursor marks and the
// position line, and only they travel to the display. Rows the surface
// moved (a scrolled view) are moved by the screen itself.
#pragma once
#include "draw/surface.h"
#include <cstdint>
#include <vector>

struct damagerect {
    int32_t x = 0, y = 0, w = 0, h = 0;   // surface pixels; w, h > 0
};

// At most this many rectangles; changes beyond them widen the last one
// (what lies between is unchanged, so showing it again shows the same).
constexpr int32_t maxdamage = 16;

struct damagelist {
    // Rows the screen moves first, within its own picture (the surface's
    // rows moved by a scroll); then the rectangles are shown over it.
    rowmove move;
    int32_t count = 0;
    damagerect rects[maxdamage];
};

// For a screen that cannot move its picture: the moved rows' new place
// becomes one more rectangle to show (w: the surface's width), and the
// move is dropped.
void showmoved(damagelist& d, int32_t w);

// copy holds s.width x s.height pixels, stride pixels from one row to the
// next (stride >= s.width). fresh: its content is unknown (just made, or
// made for a new size); the whole surface is copied and is the one
// rectangle. Clears the surface's drawn rows and its move. canmove: the
// platform moves the screen's rows as out.move says (the copy's rows are
// moved alike); else the moved rows are compared with the copy as drawn
// rows and out.move stays none. Caller holds the ui lock.
void takedamage(surface& s, uint32_t* copy, int32_t stride, bool fresh, damagelist& out, bool canmove = false);

// The other way to know what the screen shows, for a platform that paints
// straight from the surface and keeps no copy of it: a hash of every band of
// damageband pixels of every row as last presented. A change is found to
// its bands, not to its pixels: a little more travels to the display, and
// the window's picture is held once instead of twice.
constexpr int32_t damageband = 64;

struct shownhashes {
    int32_t width = 0, height = 0;   // of the surface last hashed; 0: nothing shown yet
    int32_t bands = 0;               // per row
    std::vector<uint64_t> hashes;    // height x bands
};

// As above; the whole surface is the one rectangle when its size differs
// from the hashed one. Set shown.width to 0 to have everything shown again.
// The surface's move comes out as out.move, and the hashes move with it:
// the platform moves the screen's rows (or, when it cannot, calls
// showmoved) before it shows the rectangles.
void takedamage(surface& s, shownhashes& shown, damagelist& out);
