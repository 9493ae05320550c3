#include "platform/gtk/gtktitle.h"
#include "base/textconv.h"
#include "draw/region.h"
#include "draw/surface.h"
#include <algorithm>
#include <cmath>
#include <string>

namespace {
// 20-pixel cells: smaller ones leave the stroke font's hanzi hard to read.
// The strokes are drawn twice, a pixel apart, as a title is set bold.
constexpr int32_t cell = 20;
constexpr int32_t margin = 2;   // for the second stroke and points on the cell's edge

// A title and its strokes drawn for the window's scale factor: the mask is
// made in device pixels and drawn with that device scale, so a 2x screen
// gets strokes twice as long and wide, not an enlarged picture.
struct title {
    std::string gbk;
    int32_t units = 0;                 // half cells: 1 a byte below 0x80, 2 a pair
    int32_t size = cell;               // the cell in GTK's units (the text scale)
    cairo_surface_t* mask = nullptr;
    int factor = 0;                    // the device scale the mask was made for
};

// The text's strokes as an 8-bit mask: 0xFF where the pen went.
cairo_surface_t* rendertitle(const title& t, int factor) {
    int32_t c = t.size * factor, m = margin * factor;
    int32_t w = t.units * c / 2 + 2 * m, h = c + 2 * m;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) return mask;
    surface s;
    s.resize(w, h);
    s.color = 0xFF000000;
    region v{m, m, w - 1 - m, h - 1 - m, &s};
    // The second stroke a pixel of the design to the right; the pen is as
    // wide as that pixel (region.h's strokewidth).
    v.drawstring(0, 0, t.gbk.c_str(), c, c);
    v.drawstring(factor, 0, t.gbk.c_str(), c, c);
    cairo_surface_flush(mask);
    unsigned char* p = cairo_image_surface_get_data(mask);
    int stride = cairo_image_surface_get_stride(mask);
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++)
            p[y * stride + x] = (s.rows[y][x] & 0xFFFFFF) != 0xFFFFFF ? 0xFF : 0;
    cairo_surface_mark_dirty(mask);
    cairo_surface_set_device_scale(mask, factor, factor);
    return mask;
}

gboolean ondraw(GtkWidget* w, cairo_t* cr, gpointer data) {
    title* t = static_cast<title*>(data);
    int factor = std::max(1, gtk_widget_get_scale_factor(w));
    if (!t->mask || t->factor != factor) {
        if (t->mask) cairo_surface_destroy(t->mask);
        t->mask = rendertitle(*t, factor);
        t->factor = factor;
    }
    GtkStyleContext* style = gtk_widget_get_style_context(w);
    GdkRGBA c;
    gtk_style_context_get_color(style, gtk_style_context_get_state(style), &c);
    int mw = cairo_image_surface_get_width(t->mask) / factor, mh = cairo_image_surface_get_height(t->mask) / factor;
    int x = (gtk_widget_get_allocated_width(w) - mw) / 2;
    int y = (gtk_widget_get_allocated_height(w) - mh) / 2;
    gdk_cairo_set_source_rgba(cr, &c);
    cairo_mask_surface(cr, t->mask, x, y);
    return TRUE;
}

void ondestroy(GtkWidget*, gpointer data) {
    title* t = static_cast<title*>(data);
    if (t->mask) cairo_surface_destroy(t->mask);
    delete t;
}
} // namespace

GtkWidget* titlewidget(const char* utf8) {
    title* t = new title;
    t->gbk = utf8togbk(utf8);
    for (size_t k = 0; k < t->gbk.size(); k += uint8_t(t->gbk[k]) >= 0x80 ? 2 : 1)
        t->units += uint8_t(t->gbk[k]) >= 0x80 ? 2 : 1;
    // The desktop's text scale (Xft.dpi, GDK_DPI_SCALE) enlarges the title
    // as it does every other text of the desktop.
    double resolution = gdk_screen_get_resolution(gdk_screen_get_default());
    if (resolution > 0) t->size = std::max<int32_t>(cell, int32_t(std::lround(cell * resolution / 96)));
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_set_size_request(area, t->units * t->size / 2 + 2 * margin, t->size + 2 * margin);
    g_signal_connect(area, "draw", G_CALLBACK(ondraw), t);
    g_signal_connect(area, "destroy", G_CALLBACK(ondestroy), t);
    return area;
}
