// The desktop services the platform-free code asks for, on GTK: modal file
// choosers, yes/no questions, the clipboard, and the About box. Window thread
// only.
#pragma once
#include "base/platform.h"
#include <gtk/gtk.h>
#include <string>

// True while a modal dialog or a clipboard wait of ours runs its nested main
// loop: input reaching the main window meanwhile is dropped, so no event is
// handled in the middle of another.
bool desktopbusy();

// The window that owns the dialogs.
void setdesktopwindow(GtkWindow* w);

struct desktopplatform : platform {
    // Paths come back as the file system's bytes, ready to open.
    bool openfiledialog(const char* filter, const char* defext, std::string& path) override;
    bool savefiledialog(const char* filter, const char* defext, std::string& path) override;
    bool askyesno(const char* question) override;
    answer askyesnocancel(const char* question) override;
    bool putclipboard(const char* text, int n) override;
    bool getclipboard(std::string& text) override;
};

// The modal About box: name, version, and where the built-in data comes from.
void showabout(GtkWindow* parent, const char* version);

// lumi's icon drawn at the given size (the same picture as the installed
// one), so the window and the About box have it even when lumi runs from
// its build directory. The caller owns the result.
GdkPixbuf* makeicon(int size);
