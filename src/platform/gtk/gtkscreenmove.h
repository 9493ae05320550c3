// Moving rows of the window's picture where the display keeps it, so that a
// scrolled view costs the display a copy within the window instead of the
// view's pixels sent again.
#pragma once
#include "draw/surface.h"
#include <gtk/gtk.h>

// Moves the rows m (device pixels of a surface w pixels wide whose corner
// lies at x, y in top's device pixels) within top's picture. False when it
// cannot be done here (not an X11 window, or GTK still has parts of the
// window to paint, whose stale pixels would be moved): the caller then
// shows the rows as it shows any change. When a part of the window was
// hidden or exposed while it moved (the events arrive later), the whole
// window is painted again.
bool movescreenrows(GdkWindow* top, int32_t x, int32_t y, int32_t w, const rowmove& m);
