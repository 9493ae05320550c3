// The GTK side of lumi: the main window that presents the surface and feeds
// input to the drawing window, and the desktop services of `platform`
// (file choosers, questions, the clipboard). The only code that knows GTK;
// this header itself does not include it.
#pragma once
#include <functional>

struct context;

// Takes GTK's own options (--display, --class, ...) out of the command line
// without opening a display, and tells GDK to leave OpenGL alone. Called
// before gtkstart. False when one of the options is malformed.
bool gtkoptions(int* argc, char*** argv);

// Initialises GTK from the command line (GTK's own options only) and opens
// the display; ends the process when there is none.
void gtkstart(int* argc, char*** argv);

// Builds the main window around the context: installs the desktop in it,
// creates the window and its drawing area, lays the views out on the
// initial client area (the layout's build), starts the 100 ms repaint, runs
// started (when given) once the window shows, and runs the event loop.
// Never returns: closing the window ends the process.
[[noreturn]] void gtkrun(context& ctx, const char* version, const std::function<void()>& started = nullptr);
