// The window as the views see it: what a view asks of the window it is drawn
// in. The application puts its drawing window in place here when it builds
// it; until then nothing is presented and no event goes anywhere. Window
// thread, or any thread holding the ui lock.
#pragma once
#include <cstdint>

struct amyview;

struct viewhost {
    // Puts the surface on screen (now on the window thread, soon elsewhere).
    void (*refresh)();
    // Keeps the frame just presented up for a moment (a pressed button).
    void (*holdframe)();
    // Routes an event as if it came from the platform; true when consumed.
    bool (*dispatch)(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
    // Asks for v's draw just before the next presentation; false when there
    // is no window yet (the view then draws itself at once).
    bool (*requestdraw)(amyview* v);
    // Runs the draws asked for so far, now.
    void (*flushpending)();
    // The window's width in pixels.
    int32_t (*width)();
};
extern viewhost windowio;
