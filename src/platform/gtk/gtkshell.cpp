// The main window on GTK 3: one top-level window whose whole client area is a
// GtkDrawingArea showing the surface 1:1 in device pixels, the options, the
// text size, the line's commands and the About entry in its header-bar menu,
// and the translation of GDK input into the drawing window's handlers.
//
// Sizes: GTK measures a window in its own units, each `devicescale` device
// pixels wide (GDK_SCALE, the desktop's scale factor). The surface has the
// area's size in device pixels and is handed to cairo with that device
// scale, so that nothing enlarges it: a 2x screen gets strokes drawn two
// pixels wide, not a blurred enlargement. The layout's scale is the device
// scale times the desktop's text scale (Xft.dpi, GDK_DPI_SCALE) times the
// user's text size.
//
// Threads: every GTK call happens on the window thread (the one that runs
// gtkrun). Other threads reach this file only through present(), which then
// posts an idle callback instead of touching the window.
#include "platform/gtk/gtkshell.h"
#include "app/context.h"
#include "app/keys.h"
#include "app/presenter.h"
#include "base/uilock.h"
#include "platform/gtk/gtkdesktop.h"
#include "platform/gtk/gtkscreenmove.h"
#include "platform/gtk/gtktitle.h"
#include "base/platform.h"
#include "draw/damage.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <gtk/gtk.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr int initialwidth = 850;    // 567 x 356 dialog units at 96 dpi
constexpr int initialheight = 578;
constexpr guint repaintms = 100;
// The pressed look of a button stays this long on screen: long enough to be
// seen, short enough not to slow down the command that follows.
constexpr int pressedholdms = 80;

GtkWidget* toplevel = nullptr;
GtkWidget* area = nullptr;
GtkWidget* menubutton = nullptr;
const char* programversion = "";

// Other threads' presentations wake the window thread once per showing and
// are shown when the pace says; it is reset under the ui lock just before
// the changes are taken, so a presentation drawn after that wakes it again
// and is not lost.
presenter show;

// Device pixels per GTK unit of the drawing area (1 on a plain screen).
int devicescale = 1;

keytracker keys;
double scrollrest = 0;                // smooth scrolling not yet a whole notch

// The press that may begin a double click: the window class asks for double
// clicks, so the second press of one arrives as a double click, which the
// drawing window does not handle.
bool firstclick = false;
guint32 firstclicktime = 0;
double firstclickx = 0, firstclicky = 0;

// What the window shows (or is about to show, once a queued draw runs), as
// hashes of the surface's rows: every paint takes the changes and copies
// from the surface itself under one hold of the ui lock, so what reaches the
// screen is always what takedamage compared. No second picture is kept.
shownhashes shown;

// Draws pending views, then compares the surface with what the window shows
// and answers where it changed. Rows the surface moved come back as a move
// only to a caller that makes it (canmove); for the others they are one more
// rectangle. Caller holds the ui lock.
void takechanges(damagelist& out, bool canmove = false) {
    out.count = 0;
    out.move = rowmove{};
    if (show.takeready()) takedamage(show.win->surface, shown, out);
    if (!canmove && !out.move.none()) showmoved(out, show.win->surface.width);
}

// The picture handed to the display: an image of the surface's size made
// like the window (on X11 in memory shared with the server), kept from one
// paint to the next. Painting lumi's pixels straight from the surface made
// cairo copy them into shared memory it took from a pool of its own, and
// the first large pictures of a flood each reached pages of that pool
// nobody had touched: some 900 page faults, lumi's and the server's, and
// 10 to 20 ms of both cores on a virtual machine, at the start of every
// burst. This image's pages are touched once, when it is made.
cairo_surface_t* screenimage = nullptr;

// The screen image for a surface of w x h device pixels: made (or made
// again after a resize) at that size; null when the window cannot make one.
cairo_surface_t* screenimagefor(int32_t w, int32_t h) {
    if (screenimage && cairo_image_surface_get_width(screenimage) == w &&
        cairo_image_surface_get_height(screenimage) == h)
        return screenimage;
    if (screenimage) cairo_surface_destroy(screenimage);
    screenimage = nullptr;
    GdkWindow* win = area ? gtk_widget_get_window(area) : nullptr;
    if (!win) return nullptr;
    cairo_surface_t* made = gdk_window_create_similar_image_surface(win, CAIRO_FORMAT_RGB24, w, h, devicescale);
    if (cairo_surface_status(made) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_width(made) != w ||
        cairo_image_surface_get_height(made) != h) {
        cairo_surface_destroy(made);
        return nullptr;
    }
    screenimage = made;
    return screenimage;
}

// Copies the part of the surface inside the rectangle (device pixels) into
// the screen image. Caller holds the ui lock and has flushed the image.
void copytoimage(const surface& s, cairo_surface_t* image, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, s.width);
    y1 = std::min(y1, s.height);
    if (x0 >= x1 || y0 >= y1) return;
    unsigned char* data = cairo_image_surface_get_data(image);
    int stride = cairo_image_surface_get_stride(image);
    for (int32_t y = y0; y < y1; y++)
        std::memcpy(data + size_t(y) * size_t(stride) + size_t(x0) * 4, s.rows[y] + x0, size_t(x1 - x0) * 4);
    cairo_surface_mark_dirty_rectangle(image, x0, y0, x1 - x0, y1 - y0);
}

// Copies the surface into a cairo context whose origin is the area's
// corner, within the context's clip. RGB24 reads each 32-bit pixel as
// 0xXXRRGGBB in native order, the surface's 0xAARRGGBB with the alpha byte
// ignored: no conversion. Caller holds the ui lock.
void paintsurface(cairo_t* cr) {
    surface& s = show.win->surface;
    if (show.win->busy || !s.pixels || s.width <= 0 || s.height <= 0 ||
        cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, s.width) != s.width * 4)
        return;
    cairo_surface_t* image = screenimagefor(s.width, s.height);
    bool own = image == nullptr;
    if (own) {
        image = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(s.pixels), CAIRO_FORMAT_RGB24,
                                                    s.width, s.height, s.width * 4);
    } else {
        // Waits, if it must, until the server has read the last picture
        // from the image before it is written again.
        cairo_surface_flush(image);
    }
    // The surface's pixels are device pixels: one of them lands on one of
    // the window's, whatever GTK's unit is.
    cairo_surface_set_device_scale(image, devicescale, devicescale);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    // One fill for each rectangle of the clip: cairo sends the display server
    // the picture under a fill's extents, and one fill through a clip of a
    // position-line cell and a text cell far below it would send everything
    // between them (on a 2x screen most of the window, for every key).
    // Nothing is filled beyond the surface (an area larger than it for a
    // moment, during a size change), as before. The clip is in the context's
    // units, whose origin is the area's corner, as the image's is.
    int k = devicescale;
    double right = double(s.width) / k, bottom = double(s.height) / k;
    auto fill = [&](double x0, double y0, double x1, double y1) {
        if (!own)
            copytoimage(s, image, int32_t(std::floor(x0 * k)), int32_t(std::floor(y0 * k)), int32_t(std::ceil(x1 * k)),
                        int32_t(std::ceil(y1 * k)));
        cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
        cairo_fill(cr);
    };
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    if (clip->status == CAIRO_STATUS_SUCCESS) {
        for (int i = 0; i < clip->num_rectangles; i++) {
            const cairo_rectangle_t& c = clip->rectangles[i];
            double x0 = std::max(c.x, 0.0), y0 = std::max(c.y, 0.0);
            double x1 = std::min(c.x + c.width, right), y1 = std::min(c.y + c.height, bottom);
            if (x1 > x0 && y1 > y0) fill(x0, y0, x1, y1);
        }
    } else {
        fill(0, 0, right, bottom);
    }
    cairo_rectangle_list_destroy(clip);
    cairo_set_source_rgb(cr, 0, 0, 0);
    if (own) {
        // Nothing of cairo's may keep reading the pixels after the lock is let go.
        cairo_surface_finish(image);
        cairo_surface_destroy(image);
    }
}

// A changed rectangle of the surface (device pixels) in GTK's units,
// widened to whole units.
cairo_rectangle_int_t inunits(const damagerect& r) {
    int k = devicescale;
    int x0 = r.x / k, y0 = r.y / k, x1 = (r.x + r.w + k - 1) / k, y1 = (r.y + r.h + k - 1) / k;
    return {x0, y0, x1 - x0, y1 - y0};
}

void queuechanges(const damagelist& d) {
    for (int32_t i = 0; i < d.count; i++) {
        cairo_rectangle_int_t r = inunits(d.rects[i]);
        gtk_widget_queue_draw_area(area, r.x, r.y, r.width, r.height);
    }
}

gboolean ondraw(GtkWidget*, cairo_t* cr, gpointer) {
    uiguard guard(uilock());
    if (show.painting) return TRUE;
    // Changes since the last look are taken first, so that this paint shows
    // them where it reaches; the rest of them is queued for the next frame.
    damagelist d;
    takechanges(d);
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    cairo_region_t* inside = cairo_region_create();
    if (clip->status == CAIRO_STATUS_SUCCESS)
        for (int i = 0; i < clip->num_rectangles; i++) {
            const cairo_rectangle_t& c = clip->rectangles[i];
            cairo_rectangle_int_t r = {int(std::ceil(c.x)), int(std::ceil(c.y)),
                                       int(std::floor(c.x + c.width) - std::ceil(c.x)),
                                       int(std::floor(c.y + c.height) - std::ceil(c.y))};
            cairo_region_union_rectangle(inside, &r);
        }
    cairo_rectangle_list_destroy(clip);
    for (int32_t i = 0; i < d.count; i++) {
        cairo_rectangle_int_t c = inunits(d.rects[i]);
        if (cairo_region_contains_rectangle(inside, &c) != CAIRO_REGION_OVERLAP_IN)
            gtk_widget_queue_draw_area(area, c.x, c.y, c.width, c.height);
    }
    cairo_region_destroy(inside);
    paintsurface(cr);
    return TRUE;
}

// Shows what changed now, outside the frame clock, so that a key or a
// presentation asked for in the middle of an event (the button's pressed
// look) reaches the screen before the event goes on. Only the changed
// rectangles are painted: a key costs a few cells of copying instead of the
// whole window, in this process and in the display server.
void paintnow() {
    if (show.painting) return;   // the paint under way takes the changes after its draws
    damagelist d;
    if (show.laying) {
        // The size allocation queues the whole area once it is done.
        return;
    }
    takechanges(d, true);
    if (d.count == 0 && d.move.none()) return;
    GdkWindow* top = toplevel ? gtk_widget_get_window(toplevel) : nullptr;
    int x = 0, y = 0;
    if (!top || !area || !gtk_widget_get_mapped(area) ||
        !gtk_widget_translate_coordinates(area, toplevel, 0, 0, &x, &y)) {
        if (!d.move.none()) showmoved(d, show.win->surface.width);
        if (area) queuechanges(d);
        return;
    }
    // A scrolled view: the display moves the rows it shows already.
    if (!d.move.none()) {
        if (movescreenrows(top, x * devicescale, y * devicescale, show.win->surface.width, d.move))
            d.move = rowmove{};
        else
            showmoved(d, show.win->surface.width);
    }
    if (d.count == 0) {
        gdk_display_flush(gdk_window_get_display(top));
        return;
    }
    cairo_region_t* changed = cairo_region_create();
    for (int32_t i = 0; i < d.count; i++) {
        cairo_rectangle_int_t r = inunits(d.rects[i]);
        r.x += x;
        r.y += y;
        cairo_region_union_rectangle(changed, &r);
    }
    GdkDrawingContext* ctx = gdk_window_begin_draw_frame(top, changed);
    if (ctx) {
        cairo_t* cr = gdk_drawing_context_get_cairo_context(ctx);
        cairo_save(cr);
        cairo_translate(cr, x, y);
        paintsurface(cr);
        cairo_restore(cr);
        gdk_window_end_draw_frame(top, ctx);
    } else {
        queuechanges(d);
    }
    cairo_region_destroy(changed);
    gdk_display_flush(gdk_window_get_display(top));
}

// The repaint timer: changes nobody presented (a hidden window's) are taken
// now and painted by the next frame.
void queuepaint() {
    if (!area) return;
    uiguard guard(uilock());
    damagelist d;
    takechanges(d);
    queuechanges(d);
}

// Other threads' changes are painted here, outside the frame clock as keys
// are, when the pace says: waiting for the next frame as well would add up
// to a frame's time to every echo and to the end of every stream.
gboolean pacedtimeout(gpointer);
void pacednext() {
    int64_t wait = show.due();
    if (wait == framepace::none) return;
    if (wait > 0) {
        show.waiting = true;
        g_timeout_add(guint(wait), pacedtimeout, nullptr);
        return;
    }
    uiguard guard(uilock());
    if (!area) {
        show.pace.taken();   // no window yet: its first paint shows everything
        return;
    }
    paintnow();
}

gboolean pacedtimeout(gpointer) {
    show.waiting = false;
    pacednext();
    return G_SOURCE_REMOVE;
}

gboolean pacedwake(gpointer) {
    if (!show.waiting) pacednext();   // else the timeout on its way looks again
    return G_SOURCE_REMOVE;
}

// The smallest size the drawing area takes, for the scale in use (the
// layout's minimumsize in GTK's units); set again when the scale changed, by
// a text-size key or the menu, since the last look.
scale minimumfor{0, 0};   // none yet
void keepminimum() {
    if (!area) return;
    scale sc;
    {
        uiguard guard(uilock());
        sc = show.win->surface.scale;
    }
    if (sc == minimumfor) return;
    minimumfor = sc;
    int32_t w, h;
    minimumsize(sc, &w, &h);
    gtk_widget_set_size_request(area, (w + devicescale - 1) / devicescale, (h + devicescale - 1) / devicescale);
}

gboolean repaint(gpointer) {
    queuepaint();
    keepminimum();
    return G_SOURCE_CONTINUE;
}

// The mouse-key flags of a mouse message.
int32_t mouseflags(guint state) {
    int32_t f = 0;
    if (state & GDK_BUTTON1_MASK) f |= 0x0001;
    if (state & GDK_BUTTON3_MASK) f |= 0x0002;
    if (state & GDK_SHIFT_MASK) f |= 0x0004;
    if (state & GDK_CONTROL_MASK) f |= 0x0008;
    if (state & GDK_BUTTON2_MASK) f |= 0x0010;
    return f;
}

gboolean onbutton(GtkWidget*, GdkEventButton* ev, gpointer) {
    if (ev->type != GDK_BUTTON_PRESS || ev->button != 1 || desktopbusy()) return TRUE;
    gtk_widget_grab_focus(area);
    GtkSettings* settings = gtk_widget_get_settings(area);
    gint dbltime = 400, dbldist = 5;
    g_object_get(settings, "gtk-double-click-time", &dbltime, "gtk-double-click-distance", &dbldist,
                 nullptr);
    if (firstclick && ev->time - firstclicktime <= guint32(dbltime) &&
        std::fabs(ev->x - firstclickx) <= dbldist && std::fabs(ev->y - firstclicky) <= dbldist) {
        firstclick = false;   // the double click's second press
        return TRUE;
    }
    firstclick = true;
    firstclicktime = ev->time;
    firstclickx = ev->x;
    firstclicky = ev->y;
    show.win->onlbuttondown(int32_t(std::floor(ev->x * devicescale)), int32_t(std::floor(ev->y * devicescale)),
                           mouseflags(ev->state | GDK_BUTTON1_MASK));
    return TRUE;
}

gboolean onmotion(GtkWidget*, GdkEventMotion* ev, gpointer) {
    if (desktopbusy()) return TRUE;
    show.win->onmousemove(int32_t(std::floor(ev->x * devicescale)), int32_t(std::floor(ev->y * devicescale)),
                         mouseflags(ev->state));
    return TRUE;
}

gboolean onscroll(GtkWidget*, GdkEventScroll* ev, gpointer) {
    if (desktopbusy()) return TRUE;
    int notches = 0;   // positive: away from the user
    switch (ev->direction) {
    case GDK_SCROLL_UP: notches = 1; break;
    case GDK_SCROLL_DOWN: notches = -1; break;
    case GDK_SCROLL_SMOOTH: {
        // Touchpads and high-resolution wheels report fractions of a notch;
        // whole notches go out as they add up, the rest waits.
        scrollrest -= ev->delta_y;
        double whole = std::trunc(scrollrest);
        notches = int(whole);
        scrollrest -= whole;
        break;
    }
    default: return TRUE;
    }
    int32_t sx = int32_t(std::floor(ev->x_root * devicescale)), sy = int32_t(std::floor(ev->y_root * devicescale));
    for (; notches > 0; notches--) show.win->onmousewheel(sx, sy, mouseflags(ev->state), 120);
    for (; notches < 0; notches++) show.win->onmousewheel(sx, sy, mouseflags(ev->state), -120);
    return TRUE;
}

xkey describe(GdkEventKey* ev) {
    xkey k;
    k.keysym = ev->keyval;
    k.keycode = ev->hardware_keycode;
    k.unicode = gdk_keyval_to_unicode(ev->keyval);
    guint base = 0;
    GdkKeymap* map = gdk_keymap_get_for_display(gdk_display_get_default());
    if (gdk_keymap_translate_keyboard_state(map, ev->hardware_keycode, GdkModifierType(0),
                                            ev->group, &base, nullptr, nullptr, nullptr))
        k.basesym = base;
    else
        k.basesym = ev->keyval;
    k.alt = (ev->state & GDK_MOD1_MASK) != 0;
    return k;
}

gboolean onkeypress(GtkWidget*, GdkEventKey* ev, gpointer) {
    if (desktopbusy()) return TRUE;
    xkey k = describe(ev);
    k.repeat = keys.press(k.keycode, k.keysym);
    int32_t ctrl = keys.ctrlstate();
    if (ev->state & GDK_CONTROL_MASK) ctrl |= int32_t(int16_t(0xFF80));   // held since before focus
    k.ctrl = ctrl < 0;
    // Keys pressed with Alt, F10 and Alt itself are system keys: the drawing
    // window never sees them. F10 and Alt+Space open the window's menu, as
    // they open a window menu elsewhere; nothing else of GTK's key handling
    // (mnemonics, focus moves) applies.
    if (systemkey(k)) {
        if (!k.repeat && (ev->keyval == GDK_KEY_F10 || (k.alt && ev->keyval == GDK_KEY_space)))
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(menubutton), TRUE);
        return TRUE;
    }
    int32_t flags = keyflags(k, false);
    show.win->onkeydown(virtualkey(k), 1, flags, ctrl);
    uint8_t bytes[4];
    int n = keychars(k, bytes);
    for (int i = 0; i < n; i++) show.win->onchar(bytes[i], 1, flags);
    return TRUE;
}

gboolean onkeyrelease(GtkWidget*, GdkEventKey* ev, gpointer) {
    xkey k = describe(ev);
    keys.release(k.keycode, k.keysym);
    if (desktopbusy() || systemkey(k)) return TRUE;
    int32_t ctrl = keys.ctrlstate();
    show.win->onkeyup(virtualkey(k), 1, keyflags(k, true), ctrl);
    return TRUE;
}

gboolean onfocusout(GtkWidget*, GdkEventFocus*, gpointer) {
    keys.clear();
    return FALSE;
}

// The layout's scale on this screen: the device scale, the desktop's text
// scale (GDK's font resolution: Xft.dpi and GDK_DPI_SCALE, 96 when it sets
// none) and the user's text size, which stays as it is.
scale screenscale() {
    scale sc = show.win->surface.scale;
    double resolution = gdk_screen_get_resolution(gdk_screen_get_default());
    if (resolution <= 0) resolution = 96;
    sc.dpi = int32_t(std::lround(devicescale * resolution));
    if (sc.dpi < 24) sc.dpi = 24;
    return sc;
}

void onallocate(GtkWidget*, GdkRectangle* a, gpointer) {
    // The window is still being laid out; its next frame shows the result.
    if (show.resize(a->width * devicescale, a->height * devicescale)) gtk_widget_queue_draw(area);
}

// The window moved to a screen of another scale factor, or the desktop's
// text scale changed: everything is laid out at the new scale, on a surface
// of the area's new size in device pixels.
void onscalechange() {
    if (!area) return;
    devicescale = std::max(1, gtk_widget_get_scale_factor(area));
    show.app->layout.rescale(screenscale());
    minimumfor = scale{0, 0};
    keepminimum();
    GtkAllocation a;
    gtk_widget_get_allocation(area, &a);
    show.resize(a.width * devicescale, a.height * devicescale);
    gtk_widget_queue_draw(area);
}

void onscalefactor(GObject*, GParamSpec*, gpointer) { onscalechange(); }

gboolean onclose(GtkWidget*, GdkEvent*, gpointer) {
    // A question of ours is already open: it is answered first.
    if (desktopbusy()) return TRUE;
    if (!mayclose(*show.app)) return TRUE;
    // The process ends with the window; nothing is torn down one by one, so
    // the serial and sender threads simply stop with it. Buffered C streams
    // are written out first.
    std::fflush(nullptr);
    _exit(0);
}

void onabout(GtkMenuItem*, gpointer) { showabout(GTK_WINDOW(toplevel), programversion); }

// The options' check items; their marks are set from the options' state each
// time the menu opens (a failing log turns itself off meanwhile).
struct optionitem {
    optionkind kind;
    const char* label;
    GtkWidget* item;
};
optionitem optionitems[] = {
    {optionkind::log, "接收记录到文件(_L)", nullptr},
    {optionkind::timestamps, "时间戳(_T)", nullptr},
    {optionkind::hex, "十六进制显示(_H)", nullptr},
    {optionkind::hexsend, "十六进制发送(_X)", nullptr},
    {optionkind::raw, "显示控制字符(_C)", nullptr},
};
bool markingoptions = false;   // the marks are being set, not toggled by the user

void onoptiontoggled(GtkCheckMenuItem* item, gpointer data) {
    if (markingoptions) return;
    const optionitem* o = static_cast<const optionitem*>(data);
    show.app->options.set(o->kind, gtk_check_menu_item_get_active(item));
    // The log may have failed to open: the mark shows what is.
    markingoptions = true;
    gtk_check_menu_item_set_active(item, show.app->options.on(o->kind));
    markingoptions = false;
}

// The control lines' check items: the mark is the line's level as the
// port reads it back, set each time the menu opens and after each click.
struct lineitem {
    controlline line;
    const char* label;
    GtkWidget* item;
};
lineitem lineitems[] = {
    {controlline::dtr, "DTR(_D)", nullptr},
    {controlline::rts, "RTS(_R)", nullptr},
};

void marklines() {
    markingoptions = true;
    for (lineitem& l : lineitems)
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(l.item), show.app->commands.level(l.line));
    markingoptions = false;
}

void onlinetoggled(GtkCheckMenuItem*, gpointer data) {
    if (markingoptions) return;
    show.app->commands.toggle(static_cast<const lineitem*>(data)->line);
    marklines();
}

void onchooseport(GtkMenuItem*, gpointer) { show.app->commands.chooseport(); }
void onreset(GtkMenuItem*, gpointer) { show.app->commands.reset(); }
void onbreak(GtkMenuItem*, gpointer) { show.app->commands.sendbreak(); }

// The text size's submenu: larger, smaller and 100 % (the keys' commands,
// their keys shown beside them), then every step with a mark at the size in
// use.
struct zoomitem {
    int32_t zoom;        // a size; 0 for the commands below
    int step;            // 1 larger, -1 smaller, 0 back to 100 %
    GtkWidget* item;
};
zoomitem zoomitems[sizeof zoomsteps / sizeof zoomsteps[0]];

void onzoomcommand(GtkMenuItem*, gpointer data) {
    int step = GPOINTER_TO_INT(data);
    int32_t zoom = show.win->surface.scale.zoom;
    show.app->layout.setzoom(step == 0 ? 100 : zoomstep(zoom, step > 0));
}

void onzoomitem(GtkCheckMenuItem* item, gpointer data) {
    if (markingoptions || !gtk_check_menu_item_get_active(item)) return;
    show.app->layout.setzoom(static_cast<const zoomitem*>(data)->zoom);
}

void onmenushow(GtkWidget*, gpointer) {
    markingoptions = true;
    for (optionitem& o : optionitems)
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(o.item), show.app->options.on(o.kind));
    for (zoomitem& z : zoomitems)
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(z.item), z.zoom == show.win->surface.scale.zoom);
    markingoptions = false;
    marklines();
}

GtkWidget* menuitem(GtkWidget* menu, const char* label, GCallback activate) {
    GtkWidget* item = gtk_menu_item_new_with_mnemonic(label);
    g_signal_connect(item, "activate", activate, nullptr);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    return item;
}

GtkWidget* zoommenu() {
    GtkWidget* menu = gtk_menu_new();
    struct command {
        const char* label;
        int step;
        guint key;
    };
    for (const command& c : {command{"放大(_L)", 1, GDK_KEY_equal}, command{"缩小(_S)", -1, GDK_KEY_minus},
                             command{"原大 100%(_R)", 0, GDK_KEY_0}}) {
        GtkWidget* item = gtk_menu_item_new_with_mnemonic(c.label);
        // The key is shown, not bound: the drawing window takes it as any key.
        GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
        if (GTK_IS_ACCEL_LABEL(label)) gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), c.key, GDK_CONTROL_MASK);
        g_signal_connect(item, "activate", G_CALLBACK(onzoomcommand), GINT_TO_POINTER(c.step));
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
    GSList* group = nullptr;
    for (size_t i = 0; i < sizeof zoomsteps / sizeof zoomsteps[0]; i++) {
        char label[16];
        std::snprintf(label, sizeof label, "%d%%", int(zoomsteps[i]));
        GtkWidget* item = gtk_radio_menu_item_new_with_label(group, label);
        group = gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(item));
        zoomitems[i] = zoomitem{zoomsteps[i], 0, item};
        g_signal_connect(item, "toggled", G_CALLBACK(onzoomitem), &zoomitems[i]);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    GtkWidget* top = gtk_menu_item_new_with_mnemonic("文字大小(_Z)");
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
    return top;
}

// XMODEM and YMODEM: the four transfers.
struct modemitem {
    modemcommand command;
    const char* label;
};
const modemitem modemitems[] = {
    {modemcommand::xsend, "XMODEM发送文件…"},
    {modemcommand::ysend, "YMODEM发送文件…"},
    {modemcommand::xreceive, "XMODEM接收文件…"},
    {modemcommand::yreceive, "YMODEM接收文件"},
};

void onmodem(GtkMenuItem*, gpointer data) {
    // A question of ours is already open: it is answered first.
    if (desktopbusy()) return;
    show.app->modem.command(static_cast<const modemitem*>(data)->command);
}

GtkWidget* buildheader() {
    GtkWidget* bar = gtk_header_bar_new();
    // The window takes its title from the bar's (the name the desktop and
    // the taskbar show); the custom title, set first, keeps the bar from
    // drawing it with a label.
    gtk_header_bar_set_custom_title(GTK_HEADER_BAR(bar), titlewidget("lumi串口工具"));
    gtk_header_bar_set_title(GTK_HEADER_BAR(bar), "lumi串口工具");
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(bar), TRUE);
    // The dialog has a close box only: no minimise or maximise.
    gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(bar), "menu:close");

    GtkWidget* menu = gtk_menu_new();
    for (optionitem& o : optionitems) {
        o.item = gtk_check_menu_item_new_with_mnemonic(o.label);
        g_signal_connect(o.item, "toggled", G_CALLBACK(onoptiontoggled), &o);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), o.item);
    }
    g_signal_connect(menu, "show", G_CALLBACK(onmenushow), nullptr);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), zoommenu());
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
    menuitem(menu, "选择串口(_P)…", G_CALLBACK(onchooseport));
    for (lineitem& l : lineitems) {
        l.item = gtk_check_menu_item_new_with_mnemonic(l.label);
        g_signal_connect(l.item, "toggled", G_CALLBACK(onlinetoggled), &l);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), l.item);
    }
    menuitem(menu, "复位目标板(_E)", G_CALLBACK(onreset));
    menuitem(menu, "发送BREAK(_B)", G_CALLBACK(onbreak));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
    for (const modemitem& m : modemitems) {
        GtkWidget* item = gtk_menu_item_new_with_label(m.label);
        g_signal_connect(item, "activate", G_CALLBACK(onmodem), const_cast<modemitem*>(&m));
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
    GtkWidget* about = gtk_menu_item_new_with_mnemonic("关于 lumi(_A)...");
    g_signal_connect(about, "activate", G_CALLBACK(onabout), nullptr);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), about);
    gtk_widget_show_all(menu);

    GtkWidget* button = menubutton = gtk_menu_button_new();
    gtk_widget_set_name(button, "lumi-menu");
    gtk_widget_set_can_focus(button, FALSE);
    gtk_menu_button_set_popup(GTK_MENU_BUTTON(button), menu);
    gtk_button_set_image(GTK_BUTTON(button),
                         gtk_image_new_from_icon_name("open-menu-symbolic", GTK_ICON_SIZE_BUTTON));
    gtk_widget_set_tooltip_text(button, "菜单");
    gtk_header_bar_pack_start(GTK_HEADER_BAR(bar), button);
    return bar;
}

struct gtkplatform : desktopplatform {
    void present() override {
        show.present(paintnow, [] {
            g_idle_add(pacedwake, nullptr);
            return true;
        });
    }
    bool leftshiftdown() override { return keys.leftshift(); }
    bool shiftdown() override { return keys.shift(); }
};
} // namespace

bool gtkoptions(int* argc, char*** argv) {
    // The window shows a cairo image surface and never draws with OpenGL,
    // yet GDK on X11 loads the GL driver at start to choose visuals (with a
    // software driver that brings a compiler library of some 45 MB into
    // memory and adds its loading to every start). Unless the user asked
    // for something else, GDK is told to leave GL alone. GDK reads this
    // when it first looks at its options, here and not in gtk_init.
    g_setenv("GDK_GL", "disable", FALSE);
    return gtk_parse_args(argc, argv);
}

void gtkstart(int* argc, char*** argv) {
    gtk_init(argc, argv);
}

void gtkrun(context& ctx, const char* version, const std::function<void()>& started) {
    // Lives as long as the process: this function never returns.
    static gtkplatform desktop;
    show.start(ctx, &desktop, pressedholdms);
    programversion = version;
    GList* icons = nullptr;
    for (int size : {16, 32, 48, 128}) icons = g_list_append(icons, makeicon(size));
    gtk_window_set_default_icon_list(icons);
    g_list_free_full(icons, g_object_unref);

    toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(toplevel), "lumi串口工具");
    gtk_window_set_titlebar(GTK_WINDOW(toplevel), buildheader());
    gtk_window_set_resizable(GTK_WINDOW(toplevel), TRUE);
    setdesktopwindow(GTK_WINDOW(toplevel));

    area = gtk_drawing_area_new();
    gtk_widget_set_can_focus(area, TRUE);
    gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_POINTER_MOTION_MASK |
                                    GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK |
                                    GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK |
                                    GDK_FOCUS_CHANGE_MASK);
    gtk_container_add(GTK_CONTAINER(toplevel), area);
    // The scale factor is the window's once it exists on its screen; its
    // first size is the design's, grown with the desktop's text scale.
    gtk_widget_realize(toplevel);
    devicescale = std::max(1, gtk_widget_get_scale_factor(toplevel));
    ctx.layout.rescale(screenscale());
    int width = initialwidth, height = initialheight;
    {
        scale text = ctx.win.surface.scale;
        text.dpi = text.dpi / devicescale;
        text.zoom = 100;
        width = text.px(initialwidth);
        height = text.px(initialheight);
    }
    gtk_window_set_default_size(GTK_WINDOW(toplevel), width, height);

    g_signal_connect(area, "draw", G_CALLBACK(ondraw), nullptr);
    g_signal_connect(area, "button-press-event", G_CALLBACK(onbutton), nullptr);
    g_signal_connect(area, "motion-notify-event", G_CALLBACK(onmotion), nullptr);
    g_signal_connect(area, "scroll-event", G_CALLBACK(onscroll), nullptr);
    g_signal_connect(area, "size-allocate", G_CALLBACK(onallocate), nullptr);
    g_signal_connect(area, "notify::scale-factor", G_CALLBACK(onscalefactor), nullptr);
    g_signal_connect(gdk_screen_get_default(), "notify::resolution", G_CALLBACK(onscalefactor), nullptr);
    // Keys are taken at the window, before GTK's own key handling: Tab,
    // Enter, Esc and the arrows are ordinary keys here, not dialog keys.
    g_signal_connect(toplevel, "key-press-event", G_CALLBACK(onkeypress), nullptr);
    g_signal_connect(toplevel, "key-release-event", G_CALLBACK(onkeyrelease), nullptr);
    g_signal_connect(toplevel, "focus-out-event", G_CALLBACK(onfocusout), nullptr);
    g_signal_connect(toplevel, "delete-event", G_CALLBACK(onclose), nullptr);

    // The views are laid out on the initial client area before the window
    // shows, so its first paint already shows them. No input-method context
    // is ever attached: lumi brings its own input method.
    ctx.layout.build(width * devicescale, height * devicescale);
    keepminimum();
    gtk_widget_show_all(toplevel);
    gtk_widget_grab_focus(area);
    g_timeout_add(repaintms, repaint, nullptr);
    if (started) started();
    gtk_main();
    std::fflush(nullptr);
    _exit(0);
}
