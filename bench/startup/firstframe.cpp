// Start-up and idle memory of a window program, seen from outside.
//
//   firstframe IDLEMS PROGRAM [ARGS...]
//     starts the program and reports the time from the start to its first
//     frame: the first grab of its top-level window that is not all one
//     colour (mapped and painted). Then waits IDLEMS, reads the program's
//     resident memory (VmRSS) and ends it. Prints one line:
//       first frame S s, idle rss K kB
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace {
double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

long rsskb(int pid) {
    char path[64], line[256];
    std::snprintf(path, sizeof path, "/proc/%d/status", pid);
    FILE* f = std::fopen(path, "r");
    if (!f) return -1;
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld", &kb) == 1) break;
    std::fclose(f);
    return kb;
}

// A painted window: its picture holds more than one colour.
bool painted(Display* d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.width < 2 || a.height < 2) return false;
    XImage* img = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!img) return false;
    unsigned long first = XGetPixel(img, 0, 0);
    bool more = false;
    for (int y = 0; y < a.height && !more; y += 3)
        for (int x = 0; x < a.width && !more; x += 3) more = XGetPixel(img, x, y) != first;
    XDestroyImage(img);
    return more;
}

int ignore(Display*, XErrorEvent*) { return 0; }
} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: firstframe IDLEMS PROGRAM [ARGS...]\n");
        return 2;
    }
    int idlems = std::atoi(argv[1]);
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    XSetErrorHandler(ignore);
    Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);
    double t0 = now();
    pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    Window win = 0;
    double first = -1;
    while (now() - t0 < 30) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify && !e.xmap.override_redirect && !win) win = e.xmap.window;
        }
        if (win && painted(d, win)) {
            first = now() - t0;
            break;
        }
        usleep(1000);
    }
    usleep(useconds_t(idlems) * 1000);
    long kb = rsskb(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(d);
    if (first < 0) {
        std::printf("no frame within 30 s\n");
        return 1;
    }
    std::printf("first frame %.3f s, idle rss %ld kB\n", first, kb);
    return 0;
}
