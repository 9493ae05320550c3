// The meter's check: a window that answers every key press by changing its
// colour after a known delay.
//
//   slowwin DELAYMS
//     prints its window id, then runs until killed.
#include <X11/Xlib.h>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv) {
    int delayms = argc > 1 ? std::atoi(argv[1]) : 0;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    int scr = DefaultScreen(d);
    // lumi's window size, so that each of the meter's grabs costs what it
    // costs on lumi.
    Window w = XCreateSimpleWindow(d, RootWindow(d, scr), 0, 0, 850, 578, 0, 0, 0xFFFFFF);
    XSelectInput(d, w, KeyPressMask | ExposureMask);
    XStoreName(d, w, "slowwin");
    XMapWindow(d, w);
    GC gc = XCreateGC(d, w, 0, nullptr);
    unsigned long colours[2] = {0x3060C0, 0xC06030};
    int shown = 0;
    bool announced = false;
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == Expose && !announced) {
            std::printf("%lu\n", w);
            std::fflush(stdout);
            announced = true;
        }
        if (e.type == KeyPress) {
            usleep(useconds_t(delayms) * 1000);
            shown ^= 1;
        }
        XSetForeground(d, gc, colours[shown]);
        XFillRectangle(d, w, gc, 0, 0, 400, 300);
        XFlush(d);
    }
}
