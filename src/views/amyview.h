// The base of everything that draws itself on the surface and takes input.
#pragma once
#include "draw/myview.h"
#include <cstdint>

struct amyview : myview {
    // A view is registered with the window by its address and may own what
    // it shows: it is never copied.
    amyview() = default;
    amyview(const amyview&) = delete;
    amyview& operator=(const amyview&) = delete;
    virtual ~amyview() = default;
    // Offers an event (type, a..e as the event table gives them); true when
    // the view consumed it, which ends the routing.
    virtual bool event(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) = 0;
    // Paints the whole area the view shows.
    virtual void draw() = 0;
};
