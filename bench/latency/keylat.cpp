// Keystroke latency measured from outside the program: an XTest key press,
// then MIT-SHM grabs of the window's area until a pixel changes.
//
//   keylat WINDOW KEYS [KEYSYM [X,Y,W,H]]
//     WINDOW  the top-level window (decimal id); it is focused first
//     KEYS    how many presses to measure
//     KEYSYM  the key to press (default "a")
//     X,Y,W,H the part of the screen to watch (default: all of the window
//             on the screen), cut to the window
//
// A grab copies its whole area in the display server, which serves nothing
// else meanwhile: a large window's grabs (8 MB for lumi's on a 2x screen)
// set the meter's resolution and hold up the very paint being waited for.
// A rectangle the key always changes (lumi's position line) is watched
// instead; a key's whole picture is painted at once, so its change there is
// the time its first changed pixel reached the screen.
//
// Before each press the meter waits a random 20 to 60 ms and until the area
// has stood still for 30 ms, so that the presses do not fall into step with
// any timer of the program, and nothing still changing from the last key is
// taken for the answer to this one. The key is released once the change was
// seen. Prints one line: presses, median, 90th and 99th percentile and the
// slowest answer in milliseconds, and the presses that saw no change within
// a second (left out of the figures); gives up after five such presses
// when none was answered. With KEYLAT_TIMES naming a file, every answer is
// added to it, one per line, so that several rounds can be taken together.
//
// The meter polls without pause while it waits for the change; on a machine
// of two cores it and the display server serving its grabs compete with the
// window being measured. KEYLAT_PRIORITY=idle runs the meter at idle
// priority, so that it only takes what the measured program leaves.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <sched.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <vector>

namespace {
double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = size_t(p * double(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: keylat WINDOW KEYS [KEYSYM [X,Y,W,H]]\n");
        return 2;
    }
    const char* priority = std::getenv("KEYLAT_PRIORITY");
    if (priority && std::strcmp(priority, "idle") == 0) {
        sched_param idle{};
        if (sched_setscheduler(0, SCHED_IDLE, &idle) != 0) std::perror("keylat: idle priority");
    }
    Window win = Window(std::strtoul(argv[1], nullptr, 10));
    int keys = std::atoi(argv[2]);
    const char* keyname = argc > 3 ? argv[3] : "a";
    Display* d = XOpenDisplay(nullptr);
    int ev, er, maj, min;
    if (!d || !XShmQueryExtension(d) || !XTestQueryExtension(d, &ev, &er, &maj, &min)) {
        std::fprintf(stderr, "no X display with MIT-SHM and XTEST\n");
        return 1;
    }
    int scr = DefaultScreen(d);
    Window root = RootWindow(d, scr);
    XWindowAttributes wa;
    if (!XGetWindowAttributes(d, win, &wa)) {
        std::fprintf(stderr, "no window %lu\n", win);
        return 1;
    }
    int x, y;
    Window child;
    XTranslateCoordinates(d, win, root, 0, 0, &x, &y, &child);
    // The part of the window on the screen.
    int w = std::min(wa.width, DisplayWidth(d, scr) - x), h = std::min(wa.height, DisplayHeight(d, scr) - y);
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (argc > 4) {
        int ax, ay, aw, ah;
        if (std::sscanf(argv[4], "%d,%d,%d,%d", &ax, &ay, &aw, &ah) != 4 || aw <= 0 || ah <= 0) {
            std::fprintf(stderr, "no rectangle X,Y,W,H: %s\n", argv[4]);
            return 2;
        }
        int x1 = std::min(x + w, ax + aw), y1 = std::min(y + h, ay + ah);
        x = std::max(x, ax);
        y = std::max(y, ay);
        w = x1 - x;
        h = y1 - y;
    }
    KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keyname));
    if (w <= 0 || h <= 0 || code == 0) {
        std::fprintf(stderr, "nothing to watch or no key %s\n", keyname);
        return 1;
    }
    XSetInputFocus(d, win, RevertToParent, CurrentTime);
    XSync(d, False);

    XShmSegmentInfo shm{};
    XImage* img = XShmCreateImage(d, DefaultVisual(d, scr), unsigned(DefaultDepth(d, scr)), ZPixmap, nullptr, &shm,
                                  unsigned(w), unsigned(h));
    size_t bytes = size_t(img->bytes_per_line) * size_t(img->height);
    shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    shm.shmaddr = img->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    shm.readOnly = False;
    XShmAttach(d, &shm);
    shmctl(shm.shmid, IPC_RMID, nullptr);
    // A grab is compared with the picture before the key, byte for byte: a
    // hash of each grab cost about 2 ms for a window of lumi's size, which
    // set the meter's resolution (the compare takes a tenth of that).
    auto grab = [&] { XShmGetImage(d, root, img, x, y, AllPlanes); };
    std::vector<char> base(bytes);
    auto keep = [&] { std::memcpy(base.data(), img->data, bytes); };
    auto differs = [&] { return std::memcmp(base.data(), img->data, bytes) != 0; };

    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> pause(20000, 60000);
    std::vector<double> answers;
    int missed = 0;
    for (int k = 0; k < keys; k++) {
        usleep(useconds_t(pause(rng)));
        grab();
        keep();
        for (double still = now(); now() - still < 0.030;) {
            usleep(2000);
            grab();
            if (differs()) {
                keep();
                still = now();
            }
        }
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XFlush(d);
        double t0 = now(), t = t0;
        bool seen = false;
        while (t - t0 < 1.0) {
            grab();
            if (differs()) {
                seen = true;
                t = now();
                break;
            }
            usleep(100);
            t = now();
        }
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XFlush(d);
        if (seen) answers.push_back((t - t0) * 1000);
        else missed++;
        // A window that never answers is not waited for 200 times over.
        if (answers.empty() && missed >= 5) break;
    }
    if (const char* path = std::getenv("KEYLAT_TIMES")) {
        if (FILE* f = std::fopen(path, "a")) {
            for (double a : answers) std::fprintf(f, "%.3f\n", a);
            std::fclose(f);
        }
    }
    std::printf("%dx%d watched, %d presses: median %.1f ms, p90 %.1f ms, p99 %.1f ms, slowest %.1f ms, %d unanswered\n",
                w, h, int(answers.size()), percentile(answers, 0.5), percentile(answers, 0.9), percentile(answers, 0.99),
                answers.empty() ? 0.0 : *std::max_element(answers.begin(), answers.end()), missed);
    XShmDetach(d, &shm);
    shmdt(shm.shmaddr);
    XCloseDisplay(d);
    return answers.empty() ? 1 : 0;
}
