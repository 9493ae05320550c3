#include "platform/gtk/gtkscreenmove.h"
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace {
#ifdef GDK_WINDOWING_X11
// The copy's graphics context, made once for the one top-level window; it
// asks for an event for every part of the copy whose source was not there
// to copy (another window over it).
GC copygc = nullptr;

struct exposurelook {
    Window window;
    bool exposed;
};

// Looks through the events already received without taking any.
Bool findexposure(Display*, XEvent* e, XPointer arg) {
    auto* look = reinterpret_cast<exposurelook*>(arg);
    if ((e->type == Expose && e->xexpose.window == look->window) ||
        (e->type == GraphicsExpose && e->xgraphicsexpose.drawable == look->window))
        look->exposed = true;
    return False;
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
    if (!copygc) {
        copygc = XCreateGC(d, xw, 0, nullptr);
        XSetGraphicsExposures(d, copygc, True);
    }
    XCopyArea(d, xw, xw, copygc, x, y + m.y0, unsigned(w), unsigned(m.y1 - m.y0), x, y + m.y0 + m.dy);
    // Every event the server made before the copy is here after the round
    // trip: an exposure among them (a part uncovered and not yet painted,
    // or a part of the copy whose source was hidden) may have moved
    // garbage, so everything is painted again from the surface.
    XSync(d, False);
    exposurelook look{xw, false};
    XEvent e;
    XCheckIfEvent(d, &e, findexposure, reinterpret_cast<XPointer>(&look));
    if (look.exposed) gdk_window_invalidate_rect(top, nullptr, TRUE);
    return true;
#else
    (void)top, (void)x, (void)y, (void)w, (void)m;
    return false;
#endif
}
