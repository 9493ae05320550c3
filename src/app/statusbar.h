// The status strip across the top: a left pane (two thirds) for the editor and
// the user's actions, a right pane for the serial link.
#pragma once
#include "draw/myview.h"
#include <string>

extern myview* statusbar;   // the strip; its right edge follows the window
extern myview* leftpane;    // null until the first message
extern myview* rightpane;

// Shows a GBK text in the left pane (left != 0) or the right pane, replacing
// what was there, and presents the window; the message goes to the message
// log as well (app/statuslog.h). Any thread (takes the ui lock).
void showstatus(const char* text, int left);
inline void showstatus(const std::string& text, bool left) { showstatus(text.c_str(), left ? 1 : 0); }
// The same for a report that comes with every write or cursor move: shown,
// but kept out of the message log.
void showreport(const char* text, int left);

// The same message, drawn at the next presentation instead of now; a later
// message for the same pane replaces it. For reports at a high rate, which
// the message log leaves out.
void showstatuslater(const char* text, int left);
// Draws the messages that showstatuslater left waiting (ui lock held).
void flushstatus();
// Draws only the waiting message of one pane, if any.
void flushstatuspane(int left);
