// The status bar as the code below the application sees it: a left pane for
// the editor and the user's actions, a right pane for the serial link. The
// application puts its panes in place here when it builds the window; until
// then messages go nowhere. Texts are GBK. Every member may be called from
// any thread, with or without the ui lock.
#pragma once

struct statushooks {
    // Shows text in the left pane (left != 0) or the right one, now, and
    // keeps it in the message log.
    void (*show)(const char* text, int left);
    // The same for a report that comes with every write or cursor move:
    // shown, but kept out of the message log.
    void (*report)(const char* text, int left);
    // Shown at the next presentation instead of now; a later message for the
    // same pane replaces it. For reports at a high rate.
    void (*later)(const char* text, int left);
};
extern statushooks statusio;
