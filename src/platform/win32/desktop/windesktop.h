// The desktop services the platform-free code asks for, on Windows: the
// common file dialogs, yes/no questions, the clipboard, and the About box.
// Window thread only.
#pragma once
#include "base/platform.h"
#include <windows.h>

// True while a modal dialog of ours runs its own message loop: input reaching
// the main window meanwhile is dropped, so no event is handled in the middle
// of another.
bool desktopbusy();

// The window that owns the dialogs and the clipboard.
void setdesktopwindow(HWND w);

struct desktopplatform : platform {
    // Paths come back as UTF-8, ready to open (the Win32 file functions take
    // them back to UTF-16).
    bool openfiledialog(const char* filter, const char* defext, std::string& path) override;
    bool savefiledialog(const char* filter, const char* defext, std::string& path) override;
    bool askyesno(const char* question) override;
    answer askyesnocancel(const char* question) override;
    bool putclipboard(const char* text, int n) override;
    bool getclipboard(std::string& text) override;
};

// The modal About box: name, version, and where the built-in data comes from.
void showabout(HWND parent, const char* version);
