// The header bar's title, drawn with lumi's own stroke font as the rest of
// the window is. GTK's title label would draw it with a system font instead,
// and loading a CJK outline font for seven characters costs more memory than
// everything lumi draws itself (some 2.5 MB resident).
#pragma once
#include <gtk/gtk.h>

// A widget for gtk_header_bar_set_custom_title showing utf8 in the header
// bar's text colour, centred. Called on the window thread before any other
// thread draws (it borrows the drawing target for a moment under the ui lock).
GtkWidget* titlewidget(const char* utf8);
