// The desktop services the platform-free code asks for, on Windows: the
// common file dialogs, yes/no questions, the clipboard, and the About box.
// Window thread only.
#pragma once
#include "platform/desktop.h"
#include <windows.h>

// The window that owns the dialogs and the clipboard.
void setdesktopwindow(HWND w);
HWND dialogowner();

// The modal About box: name, version, and where the built-in data comes from.
void showabout(HWND parent, const char* version);
