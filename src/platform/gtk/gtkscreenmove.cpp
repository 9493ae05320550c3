#include "platform/gtk/gtkscreenmove.h"
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace {
#ifdef GDK_WINDOWING_X11
// The one top-level window whose rows are moved, and the copy's graphics
// context, made once; it asks for an event for every part of the copy whose
// source was not there to copy (another window over it), which GDK turns
// into a paint of that part, as for an exposure.
GdkWindow* movedwindow = nullptr;
Window movedxid = 0;
GC copygc = nullptr;
// The request number of the last copy: an exposure the server made before
// it (its serial is lower) may have left garbage where the copy took its
// pixels from.
unsigned long lastcopy = 0;

// Sees every event of the display before GDK does. No round trip waits for
// the server after a copy: an exposure made before the copy (a part
// uncovered, not painted yet, whose garbage the copy may have moved) is
// caught here whenever it arrives, and the whole window is painted again
// from the surface.
GdkFilterReturn watchexposures(GdkXEvent* xevent, GdkEvent*, gpointer) {
    const XEvent* e = static_cast<const XEvent*>(xevent);
    if (movedwindow && e->type == Expose && e->xexpose.window == movedxid && e->xexpose.serial < lastcopy)
        gdk_window_invalidate_rect(movedwindow, nullptr, TRUE);
    return GDK_FILTER_CONTINUE;
}
#endif
} // namespace

bool movescreenrows(GdkWindow* top, int32_t x, int32_t y, int32_t w, const rowmove& m) {
#ifdef GDK_WINDOWING_X11
    if (!top || m.none() || w <= 0 || !GDK_IS_X11_WINDOW(top)) return false;
    // A paint still to come would put up pixels the rows to move do not
    // hold yet: the move waits for it (given back as it was found).
    if (cairo_region_t* pending = gdk_window_get_update_area(top)) {
        gdk_window_invalidate_region(top, pending, TRUE);
        cairo_region_destroy(pending);
        return false;
    }
    Display* d = GDK_WINDOW_XDISPLAY(top);
    Window xw = GDK_WINDOW_XID(top);
    if (top != movedwindow || xw != movedxid) {
        if (!copygc) {
            copygc = XCreateGC(d, xw, 0, nullptr);
            XSetGraphicsExposures(d, copygc, True);
            gdk_window_add_filter(nullptr, watchexposures, nullptr);
        }
        movedwindow = top;
        movedxid = xw;
    }
    lastcopy = NextRequest(d);
    XCopyArea(d, xw, xw, copygc, x, y + m.y0, unsigned(w), unsigned(m.y1 - m.y0), x, y + m.y0 + m.dy);
    return true;
#else
    (void)top, (void)x, (void)y, (void)w, (void)m;
    return false;
#endif
}
