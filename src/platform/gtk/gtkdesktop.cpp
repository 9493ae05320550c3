/*
 * Shows the modal choosers, questions and about box on GTK, moves text to and from the clipboard
 * and draws the program icon. Text from the core arrives as GBK and is turned into UTF-8 before
 * GTK sees it; clipboard text goes the other way. Each wait for the user or another program runs a
 * nested main loop, so a modal object must be alive around it. The dialogs take one shared owner
 * window as parent, except the about box, which is given its own. Opening and saving share one
 * chooser routine that settles extensions and overwriting.
 */
#include "platform/gtk/gtkdesktop.h"
#include "app/showable.h"
#include "base/textconv.h"
#include "base/uilock.h"
#include <cctype>

namespace {
// Null until setdesktopwindow is called; GTK then shows the dialogs without a parent. No reference
// is held, so the window must outlive its use here or be replaced.
GtkWindow* owner = nullptr;

// "*.txt" matches "A.TXT" too, as file names match on the desktop this
// filter language comes from; "*.*" means every file, with or without a dot.
std::string globpattern(const std::string& p) {
    if (p == "*.*") return "*";
    std::string out;
    for (char c : p) {
        unsigned char u = static_cast<unsigned char>(c);
        // Only ASCII letters become a two-case set, so "*.txt" turns into "*.[tT][xX][tT]". Bytes
        // from 0x80 up belong to multi-byte UTF-8 characters and must pass through whole. The
        // unsigned copy matters too: isalpha is undefined for negative values.
        if (u < 0x80 && std::isalpha(u)) {
            out += '[';
            out += char(std::tolower(u));
            out += char(std::toupper(u));
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

void addfilters(GtkFileChooser* fc, const char* filter) {
    for (const filefilter& f : parsefilter(filter)) {
        GtkFileFilter* g = gtk_file_filter_new();
        gtk_file_filter_set_name(g, gbktoutf8(f.name).c_str());
        for (const std::string& p : f.patterns) gtk_file_filter_add_pattern(g, globpattern(p).c_str());
        // The chooser takes over the new filter's floating reference, so there is nothing to unref
        // here.
        gtk_file_chooser_add_filter(fc, g);
    }
}

// True for folders as well as files.
bool exists(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_EXISTS); }

// Expects UTF-8 and a modal already held by the caller. Closing the dialog or pressing Escape
// gives a response other than YES and so counts as no.
bool askutf8(const std::string& question) {
    // The question goes through "%s" because it may hold a file name, and a '%' in it must not be
    // read as a format.
    GtkWidget* d = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                          GTK_BUTTONS_YES_NO, "%s", question.c_str());
    gtk_window_set_title(GTK_WINDOW(d), question.c_str());
    gint r = gtk_dialog_run(GTK_DIALOG(d));
    gtk_widget_destroy(d);
    return r == GTK_RESPONSE_YES;
}

// Runs one chooser; true and the chosen name when the user confirmed.
// again: a name to offer in the save chooser (empty for none).
bool runchooser(bool save, const char* filter, const std::string& again, std::string& chosen) {
    // A native chooser is not a widget: it is released with g_object_unref at the end, not
    // gtk_widget_destroy.
    GtkFileChooserNative* fc = gtk_file_chooser_native_new(
        save ? "另存为" : "打开", owner,
        save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
        save ? "保存(_S)" : "打开(_O)", "取消(_C)");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(fc);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(fc), TRUE);
    addfilters(chooser, filter);
    if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (save && !again.empty()) {
        // Back from a declined overwrite: the same folder and name again.
        gchar* dir = g_path_get_dirname(again.c_str());
        gchar* base = g_path_get_basename(again.c_str());
        gtk_file_chooser_set_current_folder(chooser, dir);
        // The folder is passed in the file system's encoding, but the name field takes UTF-8, so
        // only the base name is converted for display.
        gchar* shown = g_filename_display_name(base);
        gtk_file_chooser_set_current_name(chooser, shown);
        g_free(shown);
        g_free(base);
        g_free(dir);
    }
    bool ok = false;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(fc)) == GTK_RESPONSE_ACCEPT) {
        // The name is null when the choice has no local path; that ends like a cancel.
        if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
            chosen = name;
            g_free(name);
            ok = true;
        }
    }
    g_object_unref(fc);
    return ok;
}

// Leaves path untouched unless the user confirms. Opening takes one round at most; saving repeats
// until a name is settled or the chooser is cancelled.
bool choosefile(bool save, const char* filter, const char* defext, std::string& path) {
    modal m;
    std::string chosen;
    for (;;) {
        // The same string is both the name to offer and the result. That works because runchooser
        // finishes reading the first before it writes the second. It is empty in the first round,
        // so no name is offered then.
        if (!runchooser(save, filter, chosen, chosen)) return false;
        std::string full = withdefaultext(chosen, defext);
        if (!save) {
            // A name typed without its extension finds the file that has it.
            path = !exists(chosen) && exists(full) ? full : chosen;
            return true;
        }
        // The chooser confirmed overwriting the name as typed; the extension
        // added afterwards may name another file that exists. "No" goes
        // back to the chooser, as declining an overwrite does there.
        if (full != chosen && exists(full)) {
            gchar* shown = g_filename_display_name(full.c_str());
            std::string q = std::string(shown) + " 已存在。\n要替换它吗？";
            g_free(shown);
            // chosen still holds the name as typed, without the added extension, and that is what
            // the next round offers.
            if (!askutf8(q)) continue;
        }
        path = full;
        return true;
    }
}
} // namespace


void setdesktopwindow(GtkWindow* w) { owner = w; }

GtkWindow* dialogowner() { return owner; }

bool desktopplatform::openfiledialog(const char* filter, const char* defext, std::string& path) {
    return choosefile(false, filter, defext, path);
}

bool desktopplatform::savefiledialog(const char* filter, const char* defext, std::string& path) {
    return choosefile(true, filter, defext, path);
}

bool desktopplatform::askyesno(const char* question) {
    modal m;
    return askutf8(gbktoutf8(question));
}

// Closing the dialog or pressing Escape gives neither YES nor NO, so it falls through to cancel.
platform::answer desktopplatform::askyesnocancel(const char* question) {
    modal m;
    std::string q = gbktoutf8(question);
    GtkWidget* d = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", q.c_str());
    gtk_window_set_title(GTK_WINDOW(d), q.c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(d), "是(_Y)", GTK_RESPONSE_YES, "否(_N)", GTK_RESPONSE_NO, "取消",
                           GTK_RESPONSE_CANCEL, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_YES);
    gint r = gtk_dialog_run(GTK_DIALOG(d));
    gtk_widget_destroy(d);
    if (r == GTK_RESPONSE_YES) return answeryes;
    if (r == GTK_RESPONSE_NO) return answerno;
    return answercancel;
}

// Takes n bytes of GBK, which need no NUL at the end. GTK copies the converted text, so the local
// string may go away on return.
bool desktopplatform::putclipboard(const char* text, int n) {
    if (n < 0) return false;
    std::string utf8 = gbktoutf8(std::string_view(text, size_t(n)));
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(cb, utf8.data(), gint(utf8.size()));
    // Let a clipboard manager keep the text after lumi ends.
    gtk_clipboard_set_can_store(cb, nullptr, 0);
    return true;
}

bool desktopplatform::getclipboard(std::string& text) {
    gchar* utf8 = nullptr;
    {
        // Waiting for another program's answer runs a nested main loop.
        modal m;
        utf8 = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    }
    // Null means the clipboard is empty or holds no text; the caller's string is then unchanged.
    if (!utf8) return false;
    // Every character lumi cannot show comes in as '?'.
    text = showabletext(utf8togbk(utf8));
    g_free(utf8);
    return true;
}

// Draws on a 128-unit square scaled to size, so at size 64 the 116-unit window comes out 58 pixels
// wide. size must be above zero, as cairo rejects a zero scale. The caller owns the returned
// reference.
GdkPixbuf* makeicon(int size) {
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(img);
    cairo_scale(cr, size / 128.0, size / 128.0);
    // Four quarter arcs, clockwise from the top right; cairo joins them with the straight sides.
    // The new sub-path keeps a line from being drawn from the previous point.
    auto rounded = [cr](double x, double y, double w, double h, double r) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, x + w - r, y + r, r, -G_PI / 2, 0);
        cairo_arc(cr, x + w - r, y + h - r, r, 0, G_PI / 2);
        cairo_arc(cr, x + r, y + h - r, r, G_PI / 2, G_PI);
        cairo_arc(cr, x + r, y + r, r, G_PI, 3 * G_PI / 2);
        cairo_close_path(cr);
    };
    // The fill keeps the path so that the stroke can use it; the stroke then clears it for the
    // next shape. Half the line width falls outside the path: the outer window starts at 6 with
    // width 4, so its edge reaches 4.
    auto fillstroke = [cr](double r, double g, double b, double sr, double sg, double sb, double w) {
        cairo_set_source_rgb(cr, r, g, b);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, sr, sg, sb);
        cairo_set_line_width(cr, w);
        cairo_stroke(cr);
    };
    const double ink = 0x20 / 255.0;
    // The yellow window with its green button bar...
    rounded(6, 6, 116, 116, 18);
    fillstroke(1, 1, 0, ink, ink, ink, 4);
    rounded(16, 16, 96, 20, 3);
    fillstroke(1, 1, 1, 0, 0.75, 0, 3);
    cairo_set_source_rgb(cr, ink, ink, ink);
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    static const double dashes[][2] = {{24, 52}, {60, 70}, {78, 104}};
    for (const auto& d : dashes) {
        cairo_move_to(cr, d[0], 27);
        cairo_line_to(cr, d[1], 27);
    }
    cairo_stroke(cr);
    // ...and a nine-pin serial connector, one pin lit.
    cairo_move_to(cr, 18, 54);
    cairo_line_to(cr, 110, 54);
    cairo_line_to(cr, 100, 104);
    cairo_line_to(cr, 28, 104);
    cairo_close_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    fillstroke(1, 1, 1, ink, ink, ink, 5);
    static const double pins[][2] = {{36, 68}, {50, 68}, {64, 68}, {78, 68}, {92, 68},
                                     {43, 88}, {57, 88}, {71, 88}, {85, 88}};
    for (const auto& p : pins) {
        // The loop variable is a reference, so its address identifies the array element. The last
        // pin, at (85, 88), is the red one.
        bool lit = &p == &pins[8];
        cairo_set_source_rgb(cr, lit ? 1 : ink, lit ? 0 : ink, lit ? 0 : ink);
        cairo_arc(cr, p[0], p[1], 5.5, 0, 2 * G_PI);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    // The pixbuf gets its own copy of the pixels, so the surface can be freed right after.
    GdkPixbuf* pb = gdk_pixbuf_get_from_surface(img, 0, 0, size, size);
    cairo_surface_destroy(img);
    return pb;
}

void showabout(GtkWindow* parent, const char* version) {
    modal m;
    GtkWidget* d = gtk_about_dialog_new();
    GtkAboutDialog* a = GTK_ABOUT_DIALOG(d);
    gtk_window_set_transient_for(GTK_WINDOW(d), parent);
    gtk_window_set_modal(GTK_WINDOW(d), TRUE);
    gtk_about_dialog_set_program_name(a, "lumi");
    gtk_about_dialog_set_version(a, version);
    // After name and version: setting either sets a title of GTK's own.
    gtk_window_set_title(GTK_WINDOW(d), "关于 lumi");
    GdkPixbuf* logo = makeicon(128);
    gtk_about_dialog_set_logo(a, logo);
    // The dialog keeps its own reference to the logo; this drops the one makeicon returned.
    g_object_unref(logo);
    gtk_about_dialog_set_comments(a, "串口工具：收发文本、传送文件，自带中文输入法。");
    // Short lines: credit entries do not wrap. The licence text has the rest.
    static const char* font[] = {
        "汉字：Make Me a Hanzi（hanzi-writer-data）",
        "符号、假名、注音：AR PL UMing",
        "以上源自文鼎科技字体，Arphic Public License",
        "字母与数字：Hershey 字体（A. V. Hershey）",
        nullptr};
    static const char* ime[] = {
        "拼音：Rime pinyin-simp、luna-pinyin",
        "五笔：Rime wubi86",
        nullptr};
    // GTK reads each credit list up to its closing nullptr, so new entries must go before it.
    gtk_about_dialog_add_credit_section(a, "内置字体", font);
    gtk_about_dialog_add_credit_section(a, "输入法词库", ime);
    gtk_about_dialog_set_license(
        a,
        "内置字体中的汉字、符号、假名与注音依 Arphic Public License 发布：\n"
        "Copyright (C) 1999 Arphic Technology Co., Ltd.\n"
        "11Fl. No.168, Yung Chi Rd., Taipei, 110 Taiwan\n"
        "All rights reserved except as specified below.\n"
        "（许可证全文随程序安装于 share/doc/lumi/ARPHICPL.TXT）\n\n"
        "The Hershey Fonts were originally created by Dr. A. V. Hershey while working at the "
        "U. S. National Bureau of Standards.\n"
        "The format of the Font data in this distribution was originally created by James Hurt, "
        "Cognition, Inc., 900 Technology Park Drive, Billerica, MA 01821 "
        "(mit-eddie!ci-dandelion!hurt)\n\n"
        "输入法词库取自 Rime 的 pinyin-simp（Apache-2.0）、luna-pinyin 与 wubi86（LGPL-3），"
        "详见 share/doc/lumi。");
    gtk_about_dialog_set_wrap_license(a, TRUE);
    gtk_dialog_run(GTK_DIALOG(d));
    gtk_widget_destroy(d);
}
