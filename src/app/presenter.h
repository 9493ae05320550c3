// What every desktop shell does around putting the surface on screen, kept
// once: the views' waiting draws run before a paint looks at the surface,
// other threads' changes are paced (base/framepace.h), and a paint or a size
// change under way swallows the presentations asked for inside it. The
// shells keep only their system calls: how they compare the surface with the
// screen, copy it, wake their thread and set a timer.
#pragma once
#include "base/framepace.h"
#include <cstdint>
#include <thread>

class window;
class mainlayout;

struct context;
struct platform;

struct presenter {
    context* app = nullptr;  // what the window shows and feeds
    window* win = nullptr;   // app's drawing window
    framepace pace;
    bool painting = false;   // inside a paint: presents add nothing
    bool laying = false;     // inside a size change: presents only queue
    bool waiting = false;    // a paced paint waits on the shell's timer
    std::thread::id windowthread;

    // Draws the views' waiting draws and resets the pace, just before the
    // changes are taken. True when the surface can be shown now (it is not
    // being reallocated and has pixels). Window thread, ui lock held.
    bool takeready();
    // The shell starts on its window thread: it shows ctx's window, installs
    // its desktop in ctx and keeps a pressed look up for holdms.
    void start(context& ctx, platform* desktop, int32_t holdms);
    bool onwindowthread() const;
    // A new client size: lays out again unless the layout is not built yet
    // or nothing changed (false then). Presentations asked for meanwhile
    // only queue; the shell shows the whole area afterwards.
    bool resize(int32_t w, int32_t h);
    // A presentation asked for: on the window thread paintnow runs at once,
    // under the ui lock; another thread never touches the window, and only
    // the first change since the last showing wakes the window thread
    // (wake: false when the wake-up could not be sent, so that the next
    // change tries again); later ones only move the pace.
    void present(void (*paintnow)(), bool (*wake)());
    // Window thread: what to do about other threads' changes now: a wait in
    // ms for the shell's timer (> 0), 0 to paint now, framepace::none when
    // nothing waits.
    int64_t due() const;
};
