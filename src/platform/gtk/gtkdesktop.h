// The desktop services the platform-free code asks for, on GTK: modal file
// choosers, yes/no questions, the clipboard, and the About box. Window thread
// only.
#pragma once
#include "platform/desktop.h"
#include <gtk/gtk.h>
#include <string>

// The window that owns the dialogs.
void setdesktopwindow(GtkWindow* w);
GtkWindow* dialogowner();

// The modal About box: name, version, and where the built-in data comes from.
void showabout(GtkWindow* parent, const char* version);

// lumi's icon drawn at the given size (the same picture as the installed
// one), so the window and the About box have it even when lumi runs from
// its build directory. The caller owns the result.
GdkPixbuf* makeicon(int size);
