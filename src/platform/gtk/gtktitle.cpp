#include "platform/gtk/gtktitle.h"
#include "base/textconv.h"
#include "draw/region.h"
#include "draw/surface.h"
#include <string>

namespace {
// 20-pixel cells: smaller ones leave the stroke font's hanzi hard to read.
// The strokes are drawn twice, a pixel apart, as a title is set bold.
constexpr int32_t cell = 20;
constexpr int32_t margin = 2;   // for the second stroke and points on the cell's edge

gboolean ondraw(GtkWidget* w, cairo_t* cr, gpointer data) {
    cairo_surface_t* mask = static_cast<cairo_surface_t*>(data);
    GtkStyleContext* style = gtk_widget_get_style_context(w);
    GdkRGBA c;
    gtk_style_context_get_color(style, gtk_style_context_get_state(style), &c);
    int x = (gtk_widget_get_allocated_width(w) - cairo_image_surface_get_width(mask)) / 2;
    int y = (gtk_widget_get_allocated_height(w) - cairo_image_surface_get_height(mask)) / 2;
    gdk_cairo_set_source_rgba(cr, &c);
    cairo_mask_surface(cr, mask, x, y);
    return TRUE;
}

// The text's strokes as an 8-bit mask: 0xFF where the pen went.
cairo_surface_t* rendertitle(const std::string& gbk) {
    int32_t units = 0;
    for (size_t k = 0; k < gbk.size(); k += uint8_t(gbk[k]) >= 0x80 ? 2 : 1)
        units += uint8_t(gbk[k]) >= 0x80 ? 2 : 1;
    int32_t w = units * cell / 2 + 2 * margin, h = cell + 2 * margin;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) return mask;
    surface s;
    s.resize(w, h);
    s.color = 0xFF000000;
    region v{margin, margin, w - 1 - margin, h - 1 - margin, &s};
    v.drawstring(0, 0, gbk.c_str(), cell, cell);
    v.drawstring(1, 0, gbk.c_str(), cell, cell);
    cairo_surface_flush(mask);
    unsigned char* m = cairo_image_surface_get_data(mask);
    int stride = cairo_image_surface_get_stride(mask);
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++)
            m[y * stride + x] = (s.rows[y][x] & 0xFFFFFF) != 0xFFFFFF ? 0xFF : 0;
    cairo_surface_mark_dirty(mask);
    return mask;
}
} // namespace

GtkWidget* titlewidget(const char* utf8) {
    cairo_surface_t* mask = rendertitle(utf8togbk(utf8));
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_set_size_request(area, cairo_image_surface_get_width(mask),
                                cairo_image_surface_get_height(mask));
    g_signal_connect(area, "draw", G_CALLBACK(ondraw), mask);
    g_signal_connect_swapped(area, "destroy", G_CALLBACK(cairo_surface_destroy), mask);
    return area;
}
