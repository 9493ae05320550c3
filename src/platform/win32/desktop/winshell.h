// The Windows side of lumi: the main window that presents the surface and
// feeds input to the drawing window, and the desktop services of `platform`.
// This header itself does not include the system's headers.
#pragma once
#include <functional>
#include <string>
#include <vector>

struct context;

// The command line as UTF-8 words, program name first: what argv gives on
// Linux (the C runtime's argv would be in the ANSI code page, which loses
// Chinese file names on a system with another one).
std::vector<std::string> commandwords();

// lumi.exe is a GUI program: started from a console (cmd.exe, PowerShell)
// it gets none of its own, and what --help, --version, --list and a wrong
// command line print would go nowhere. Attaches to the console of the
// program that started it, where there is one, and points the standard
// streams not already redirected (lumi.exe --list > ports.txt) at it, with
// the console's output code page at UTF-8, the encoding the texts are
// printed in, until the process ends. Nothing without such a console.
void parentconsole();

// Builds the main window around the context: installs the desktop in it,
// creates the window, lays the views out on the initial client area (the
// layout's build),
// starts the 100 ms repaint, runs started (when given) once the window
// shows, and runs the message loop. Never returns: closing the window ends
// the process.
[[noreturn]] void winrun(context& ctx, const char* version, const std::function<void()>& started = nullptr);
