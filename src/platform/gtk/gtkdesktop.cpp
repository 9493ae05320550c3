#include "platform/gtk/gtkdesktop.h"
#include "app/textconv.h"
#include "app/uilock.h"
#include <cctype>

namespace {
GtkWindow* owner = nullptr;
int modaldepth = 0;

// Marks a nested main loop of ours and lets the other threads draw and edit
// while it waits for the user (see uiunlocked).
class modal {
public:
    modal() { modaldepth++; }
    ~modal() { modaldepth--; }
    modal(const modal&) = delete;
    modal& operator=(const modal&) = delete;

private:
    uiunlocked unlocked;
};

// "*.txt" matches "A.TXT" too, as file names match on the desktop this
// filter language comes from; "*.*" means every file, with or without a dot.
std::string globpattern(const std::string& p) {
    if (p == "*.*") return "*";
    std::string out;
    for (char c : p) {
        unsigned char u = static_cast<unsigned char>(c);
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
        gtk_file_chooser_add_filter(fc, g);
    }
}

bool exists(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_EXISTS); }

bool askutf8(const std::string& question) {
    GtkWidget* d = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                          GTK_BUTTONS_YES_NO, "%s", question.c_str());
    gtk_window_set_title(GTK_WINDOW(d), question.c_str());
    gint r = gtk_dialog_run(GTK_DIALOG(d));
    gtk_widget_destroy(d);
    return r == GTK_RESPONSE_YES;
}

bool choosefile(bool save, const char* filter, const char* defext, std::string& path) {
    modal m;
    GtkFileChooserNative* fc = gtk_file_chooser_native_new(
        save ? "另存为" : "打开", owner,
        save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
        save ? "保存(_S)" : "打开(_O)", "取消(_C)");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(fc);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(fc), TRUE);
    addfilters(chooser, filter);
    if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    bool ok = false;
    for (;;) {
        if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(fc)) != GTK_RESPONSE_ACCEPT) break;
        gchar* name = gtk_file_chooser_get_filename(chooser);
        if (!name) break;
        std::string chosen = name;
        g_free(name);
        std::string full = withdefaultext(chosen, defext);
        if (!save) {
            // A name typed without its extension finds the file that has it.
            path = !exists(chosen) && exists(full) ? full : chosen;
            ok = true;
            break;
        }
        // The chooser confirmed overwriting the name as typed; the extension
        // added afterwards may name another file that exists.
        if (full != chosen && exists(full)) {
            gchar* shown = g_filename_display_name(full.c_str());
            std::string q = std::string(shown) + " 已存在。\n要替换它吗？";
            g_free(shown);
            if (!askutf8(q)) {
                gchar* base = g_path_get_basename(chosen.c_str());
                gtk_file_chooser_set_current_name(chooser, base);
                g_free(base);
                continue;
            }
        }
        path = full;
        ok = true;
        break;
    }
    g_object_unref(fc);
    return ok;
}
} // namespace

bool desktopbusy() { return modaldepth > 0; }

void setdesktopwindow(GtkWindow* w) { owner = w; }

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
    if (!utf8) return false;
    text = utf8togbk(utf8);
    g_free(utf8);
    return true;
}

void showabout(GtkWindow* parent, const char* version) {
    modal m;
    GtkWidget* d = gtk_about_dialog_new();
    GtkAboutDialog* a = GTK_ABOUT_DIALOG(d);
    gtk_window_set_transient_for(GTK_WINDOW(d), parent);
    gtk_window_set_modal(GTK_WINDOW(d), TRUE);
    gtk_window_set_title(GTK_WINDOW(d), "关于 lumi");
    gtk_about_dialog_set_program_name(a, "lumi");
    gtk_about_dialog_set_version(a, version);
    gtk_about_dialog_set_logo_icon_name(a, "lumi");
    gtk_about_dialog_set_comments(a, "串口工具：收发文本、传送文件，自带中文输入法。");
    static const char* font[] = {
        "汉字笔画：Make Me a Hanzi / hanzi-writer-data（Arphic Public License）",
        "ASCII 字形：Hershey 矢量字体",
        "补缺字形：文泉驿（WenQuanYi）",
        nullptr};
    static const char* ime[] = {
        "拼音：rime-data-pinyin-simp（Apache-2.0）、rime-data-luna-pinyin（LGPL-3）",
        "五笔：rime-data-wubi（LGPL-3.0）",
        nullptr};
    gtk_about_dialog_add_credit_section(a, "内置字体", font);
    gtk_about_dialog_add_credit_section(a, "输入法词库", ime);
    gtk_dialog_run(GTK_DIALOG(d));
    gtk_widget_destroy(d);
}
