// The status bar as the code below the application sees it: a left pane for
// the editor and the user's actions, a right pane for the serial link. The
// application's status bar implements it; lumi-peer and tests bring their
// own, and `nostatus` takes every message and shows it nowhere. Texts are
// GBK. Every member may be called from any thread, with or without the ui
// lock.
#pragma once

struct statussink {
    virtual ~statussink() = default;
    // Shows text in the left pane (left != 0) or the right one, now, and
    // keeps it in the message log.
    virtual void show(const char* text, int left) = 0;
    // The same for a report that comes with every write or cursor move:
    // shown, but kept out of the message log.
    virtual void report(const char* text, int left) = 0;
    // Shown at the next presentation instead of now; a later message for the
    // same pane replaces it. For reports at a high rate.
    virtual void later(const char* text, int left) = 0;
};

// Shows nothing. Stateless, so one instance serves every caller that has no
// status bar (a view not yet placed in a window, a test).
statussink& nostatus();
