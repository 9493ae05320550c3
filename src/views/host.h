// The window as the views see it: what a view asks of the window it is drawn
// in. A view reaches it through its `host`, which the window's layout sets;
// a view that is in no window has `nohost`, where nothing is presented and
// no event goes anywhere. Window thread, or any thread holding the ui lock.
#pragma once
#include <cstdint>

struct view;
struct platform;
struct statussink;

struct viewhost {
    virtual ~viewhost() = default;
    // Puts the surface on screen (now on the window thread, soon elsewhere).
    virtual void refresh() = 0;
    // Keeps the frame just presented up for a moment (a pressed button).
    virtual void holdframe() = 0;
    // Routes an event as if it came from the platform; true when consumed.
    virtual bool dispatch(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) = 0;
    // Asks for v's draw just before the next presentation; false when there
    // is no window (the view then draws itself at once).
    virtual bool requestdraw(view* v) = 0;
    // Runs the draws asked for so far, now.
    virtual void flushpending() = 0;
    // The window's width in pixels.
    virtual int32_t surfacewidth() = 0;
    // The desktop's dialogs and clipboard; null when there is none.
    virtual platform* desktop() = 0;
    // The status bar.
    virtual statussink& status() = 0;
};

// No window: presents nothing, routes nothing, 30 pixels wide. Stateless, so
// one instance serves every view that is in no window.
viewhost& nohost();
