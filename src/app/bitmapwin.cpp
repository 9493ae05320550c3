/*
 * Turns platform input into events for the registered views and puts off view draws until a
 * presentation. Mouse moves, wheel turns and key presses go through dispatch; clicks and
 * characters go to inputview instead when there is one. Threads that change views queue them with
 * requestdraw, and flushpending later draws them in that order. The input handlers hold the ui
 * lock while dispatch takes it again, so the lock must allow nesting on one thread.
 */
#include "app/bitmapwin.h"
#include "views/events.h"
#include "app/commands.h"
#include "app/liveoptions.h"
#include "app/statusbar.h"
#include "base/uilock.h"
#include "base/platform.h"
#include <cstdio>
#include <ctime>

amybitmapwin* mainwin = nullptr;

void mybitmapwin::refresh() {
    if (busy) return;
    if (theplatform) theplatform->present();
}

void mybitmapwin::setsize(int32_t w, int32_t h) {
    uiguard guard(uilock());
    busy = true;
    surface.resize(w, h);
    // The size is read back from the surface, so width and height match what resize made.
    width = surface.width;
    height = surface.height;
    busy = false;
}

void mybitmapwin::holdframe() {
    if (holdms <= 0) return;
    // The ui lock is released for the sleep, so state may have changed when this returns.
    uiunlocked unlocked;
    // 1500 ms becomes 1 s and 500000000 ns.
    timespec t = {holdms / 1000, long(holdms % 1000) * 1000000L};
    // A signal can end nanosleep early; it then leaves the remaining time in t, and the loop
    // sleeps just that.
    while (nanosleep(&t, &t) != 0) {
    }
}

void amybitmapwin::registerview(amyview* v) {
    if (!v || viewcount >= maxviews) return;
    // The position in viewlist is the order in which dispatch offers events.
    viewlist[viewcount++] = v;
}

bool amybitmapwin::dispatch(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    uiguard guard(uilock());
    if (type == eventlbuttondown) {
        char text[80];
        std::snprintf(text, sizeof text, "左键单击，x=%d,y=%d", a, b);
        showstatus(text, 1);
    } else if (type == eventmousemove || type == eventmousewheel || type == eventkeydown || type == eventchar) {
        // nothing of the router's own
    } else if (type >= eventbutton) {
        // Running a command does not consume the event; the views below are still offered it.
        switch (type) {
        case buttonconnect:
            connectoptions();
            rs232open();
            break;
        case buttondisconnect: disconnectbutton(); break;
        case buttonsendfile: sendfilebutton(); break;
        case buttonstopsend: stopsendbutton(); break;
        default: break;
        }
    } else {
        // An unknown type below eventbutton stops here and reaches no view.
        return false;
    }
    for (int32_t i = 0; i < viewcount; i++)
        if (viewlist[i]->event(type, a, b, c, d, e)) return true;
    return false;
}

void amybitmapwin::onlbuttondown(int32_t x, int32_t y, int32_t flags) {
    uiguard guard(uilock());
    if (inputview) inputview->event(eventlbuttondown, x, y, flags, 0, 0);
    else dispatch(eventlbuttondown, x, y, flags, 0, 0);
}

void amybitmapwin::onmousemove(int32_t x, int32_t y, int32_t flags) {
    uiguard guard(uilock());
    dispatch(eventmousemove, x, y, flags, 0, 0);
}

void amybitmapwin::onmousewheel(int32_t sx, int32_t sy, int32_t flags, int32_t delta) {
    uiguard guard(uilock());
    dispatch(eventmousewheel, sx, sy, flags, delta, 0);
}

void amybitmapwin::onkeydown(int32_t vk, int32_t repeat, int32_t keyflags, int32_t ctrlstate) {
    uiguard guard(uilock());
    // A right Shift press is held back: onkeyup delivers it if no other key went down in between,
    // so Shift used for a capital does not count.
    if (vk == vkshift && keyflags == rightshiftflags) {
        rshiftdown = 1;
        return;
    }
    rshiftdown = 0;
    // Events carry the key flags before the repeat count, the reverse of the parameters here.
    dispatch(eventkeydown, vk, keyflags, repeat, ctrlstate, 0);
}

void amybitmapwin::onchar(int32_t code, int32_t repeat, int32_t keyflags) {
    uiguard guard(uilock());
    if (inputview) inputview->event(eventchar, code, keyflags, repeat, 0, 0);
    else dispatch(eventchar, code, keyflags, repeat, 0, 0);
}

void amybitmapwin::onkeyup(int32_t vk, int32_t repeat, int32_t, int32_t ctrlstate) {
    uiguard guard(uilock());
    if (rshiftdown && vk == vkshift) {
        if (inputview) inputview->event(eventkeydown, vkshift, rightshiftflags, repeat, ctrlstate, 0);
        rshiftdown = 0;
    }
}

void amybitmapwin::requestdraw(amyview* v) {
    uiguard guard(uilock());
    for (int32_t i = 0; i < pendingcount; i++)
        if (pendingdraws[i] == v) {
            // Drawn once when shown; the presentation still hears of the
            // change, since a flood is shown when it pauses.
            refresh();
            return;
        }
    // A left-pane message waiting from before this change came first; the
    // view's own message (the editor's position line) must land after it.
    flushstatuspane(1);
    if (pendingcount == int32_t(sizeof pendingdraws / sizeof pendingdraws[0])) {
        // Full: nothing is lost by drawing now.
        v->draw();
        return;
    }
    pendingdraws[pendingcount++] = v;
    refresh();
}

void amybitmapwin::flushpending() {
    uiguard guard(uilock());
    // Views draw first: their own messages (the editor's position line) come
    // before anything queued for the panes after them.
    while (pendingcount > 0) {
        amyview* v = pendingdraws[0];
        for (int32_t i = 1; i < pendingcount; i++) pendingdraws[i - 1] = pendingdraws[i];
        // The entry leaves the queue before draw runs, so a request made during the draw is queued
        // anew and not dropped as a duplicate.
        pendingcount--;
        v->draw();
    }
    flushstatus();
}
