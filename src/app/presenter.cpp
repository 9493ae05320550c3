/*
 * Shows the window's surface at a paced rate: a change from another thread wakes the window
 * thread, and takeready starts the next round. Run start first, since present picks its path by
 * the thread id stored there.
 */
#include "app/presenter.h"
#include "app/context.h"
#include "base/clock.h"
#include "base/uilock.h"

void presenter::start(context& ctx, platform* desktop, int32_t holdms) {
    windowthread = std::this_thread::get_id();
    app = &ctx;
    win = &ctx.win;
    ctx.desktop = desktop;
    win->holdms = holdms;
}

bool presenter::onwindowthread() const { return std::this_thread::get_id() == windowthread; }

bool presenter::takeready() {
    // Reset before the flush, so a change another thread reports meanwhile counts as new and wakes
    // the window again.
    pace.taken();
    painting = true;
    win->flushpending();
    painting = false;
    const surface& s = win->surface;
    return !win->busy && s.pixels && s.width > 0 && s.height > 0;
}

bool presenter::resize(int32_t w, int32_t h) {
    if (!app->layout.ready || w <= 0 || h <= 0) return false;
    if (w == win->width && h == win->height) return false;
    laying = true;
    app->layout.onsize(w, h);
    laying = false;
    return true;
}

void presenter::present(void (*paintnow)(), bool (*wake)()) {
    if (onwindowthread()) {
        uiguard guard(uilock());
        paintnow();
        return;
    }
    if (pace.changed(steadyms()) && !wake()) pace.taken();
}

int64_t presenter::due() const { return pace.due(steadyms()); }
