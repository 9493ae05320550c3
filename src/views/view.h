// The base of everything that draws itself on the surface and takes input.
#pragma once
#include "draw/region.h"
#include "views/host.h"
#include <cstdint>

struct view : region {
    // A view is registered with the window by its address and may own what
    // it shows: it is never copied.
    view() = default;
    view(const view&) = delete;
    view& operator=(const view&) = delete;
    virtual ~view() = default;

    // The window the view is in (views/host.h); nohost() until it is placed.
    viewhost* host = &nohost();
    // Places the view in a window: it draws on that window's surface and
    // asks it for presentations, dialogs and the status bar.
    void placein(viewhost* h, surface* s) {
        host = h;
        target = s;
    }
    // Offers an event (type, a..e as the event table gives them); true when
    // the view consumed it, which ends the routing.
    virtual bool event(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) = 0;
    // Paints the whole area the view shows.
    virtual void draw() = 0;
    // Paints what changed since the view last drew, as a draw the view
    // asked the window for (host.h's requestdraw) runs; the whole area
    // unless the view knows better.
    virtual void drawchanged() { draw(); }
};
