#include "app/window.h"
#include "app/context.h"
#include "base/platform.h"
#include "base/uilock.h"
#include "editor/editor.h"
#include "transfer/buttons.h"
#include "views/events.h"
#include <cstdio>
#include <ctime>

void window::refresh() {
    if (busy) return;
    if (platform* d = desktop()) d->present();
}

platform* window::desktop() { return owner ? owner->desktop : nullptr; }

statussink& window::status() { return owner ? static_cast<statussink&>(owner->status) : nostatus(); }

void window::setsize(int32_t w, int32_t h) {
    uiguard guard(uilock());
    busy = true;
    surface.resize(w, h);
    width = surface.width;
    height = surface.height;
    busy = false;
}

void window::holdframe() {
    if (holdms <= 0) return;
    uiunlocked unlocked;
    timespec t = {holdms / 1000, long(holdms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0) {
    }
}

void window::registerview(view* v) {
    if (!v || viewcount >= maxviews) return;
    viewlist[viewcount++] = v;
}

bool window::dispatch(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    uiguard guard(uilock());
    if (type == eventlbuttondown) {
        char text[80];
        std::snprintf(text, sizeof text, "左键单击，x=%d,y=%d", a, b);
        status().show(text, 1);
    } else if (type == eventmousemove || type == eventmousewheel || type == eventkeydown || type == eventchar) {
        // nothing of the router's own
    } else if (type >= eventbutton) {
        // The commands the router runs itself; the views see the button too.
        if (owner) switch (type) {
        case buttonconnect:
            owner->options.connectoptions();
            // Before the port opens: a board may pour text in at once.
            if (edit) edit->reserve();
            owner->line.connect();
            break;
        case buttondisconnect: owner->line.disconnect(); break;
        case buttonsendfile:
            // Frames in the middle of an XMODEM or YMODEM stream would break it.
            if (owner->modem.running()) owner->status.show("正在传输文件，请等待", 1);
            // XON/XOFF flow control takes 0x11 and 0x13 off the line, and
            // lumi's frames carry any byte: a file would arrive broken.
            else if (owner->line.active.load() && owner->line.settings.flow == flowkind::xonxoff)
                status().show("XON/XOFF流控时不能发送文件（文件帧中的0x11、0x13会被流控吞掉）", 1);
            else
                sendfilebutton(owner->transfer, owner->desktop);
            break;
        case buttonstopsend:
            stopsendbutton(owner->transfer);
            owner->modem.stop();
            break;
        default: break;
        }
    } else {
        return false;
    }
    for (int32_t i = 0; i < viewcount; i++)
        if (viewlist[i]->event(type, a, b, c, d, e)) return true;
    return false;
}

void window::onlbuttondown(int32_t x, int32_t y, int32_t flags) {
    uiguard guard(uilock());
    if (inputview) inputview->event(eventlbuttondown, x, y, flags, 0, 0);
    else dispatch(eventlbuttondown, x, y, flags, 0, 0);
}

void window::onmousemove(int32_t x, int32_t y, int32_t flags) {
    uiguard guard(uilock());
    dispatch(eventmousemove, x, y, flags, 0, 0);
}

void window::onmousewheel(int32_t sx, int32_t sy, int32_t flags, int32_t delta) {
    uiguard guard(uilock());
    dispatch(eventmousewheel, sx, sy, flags, delta, 0);
}

// The text-size keys, with Ctrl: = (or +) larger, - smaller, 0 back to 100 %,
// on the main keys or the keypad. 1, -1 and 0 for them; none otherwise.
static bool zoomkey(int32_t vk, int32_t* step) {
    switch (vk) {
    case vkplus: case vkadd: *step = 1; return true;
    case vkminus: case vksubtract: *step = -1; return true;
    case '0': case vknumpad0: *step = 0; return true;
    default: return false;
    }
}

void window::onkeydown(int32_t vk, int32_t repeat, int32_t keyflags, int32_t ctrlstate) {
    uiguard guard(uilock());
    if (vk == vkshift && keyflags == rightshiftflags) {
        rshiftdown = 1;
        return;
    }
    rshiftdown = 0;
    int32_t step;
    if (ctrlstate < 0 && owner && zoomkey(vk, &step)) {
        int32_t zoom = surface.scale.zoom;
        owner->layout.setzoom(step == 0 ? 100 : zoomstep(zoom, step > 0));
        return;
    }
    dispatch(eventkeydown, vk, keyflags, repeat, ctrlstate, 0);
}

void window::onchar(int32_t code, int32_t repeat, int32_t keyflags) {
    uiguard guard(uilock());
    if (inputview) inputview->event(eventchar, code, keyflags, repeat, 0, 0);
    else dispatch(eventchar, code, keyflags, repeat, 0, 0);
}

void window::onkeyup(int32_t vk, int32_t repeat, int32_t, int32_t ctrlstate) {
    uiguard guard(uilock());
    if (rshiftdown && vk == vkshift) {
        if (inputview) inputview->event(eventkeydown, vkshift, rightshiftflags, repeat, ctrlstate, 0);
        rshiftdown = 0;
    }
}

bool window::requestdraw(view* v) {
    uiguard guard(uilock());
    for (int32_t i = 0; i < pendingcount; i++)
        if (pendingdraws[i] == v) {
            // Drawn once when shown; the presentation still hears of the
            // change, since a flood is shown when it pauses.
            refresh();
            return true;
        }
    // A left-pane message waiting from before this change came first; the
    // view's own message (the editor's position line) must land after it.
    if (owner) owner->status.flushpane(1);
    if (pendingcount == int32_t(sizeof pendingdraws / sizeof pendingdraws[0])) {
        // Full: nothing is lost by drawing now.
        v->drawchanged();
        return true;
    }
    pendingdraws[pendingcount++] = v;
    refresh();
    return true;
}

void window::flushpending() {
    uiguard guard(uilock());
    // Views draw first: their own messages (the editor's position line) come
    // before anything queued for the panes after them.
    while (pendingcount > 0) {
        view* v = pendingdraws[0];
        for (int32_t i = 1; i < pendingcount; i++) pendingdraws[i - 1] = pendingdraws[i];
        pendingcount--;
        v->drawchanged();
    }
    if (owner) owner->status.flush();
}
