// The peer of a throughput run: a pseudo-terminal whose slave lumi opens, fed
// as fast as lumi reads, and a watch on the screen that tells when the last
// line is on it.
//
//   feed ascii|mixed|colour BYTES
//     creates the pty, writes lumi.txt naming its slave in the working
//     directory (FEED_PORT: that name instead, with FEED_LINK a symbolic
//     link made to point at the slave, as COM7 of a Wine prefix), prints
//     the slave path, then reads one line from stdin:
//   go PID X Y W H [XPID [WINDOW]]
//     lumi's process id and the screen rectangle to watch (the lower part of
//     lumi's editor), optionally the X server's process id and lumi's
//     top-level window. With the window, the feeder also pings it
//     (_NET_WM_PING, which GTK answers from the window thread's main loop)
//     every 20 ms while the text streams in, and reports the slowest answer:
//     how long the window could have kept a user waiting. Waits until lumi holds the slave open (after its
//     "连接"), writes the text as fast as the line takes it, and watches the
//     rectangle (MIT-SHM screen grabs every few milliseconds) until it has
//     stayed unchanged for a while after the last byte went out. The moment
//     the final picture first appeared is when the last line was displayed:
//     each line carries its own number, so that picture cannot come earlier.
//     Prints one line: bytes, seconds, MB/s, lumi's CPU seconds (user+system,
//     from /proc) over the same span, the number of grabs, and the page
//     faults lumi took over the same span.
//
// With FEED_TMUX=NAME the watched picture is instead the text of the pane of
// tmux session NAME on the server socket NAME (capture-pane), for a terminal
// program running in tmux; PID is then that program, XPID the tmux server.
// No X display is needed then.
#include "lines.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The fields of /proc/PID/stat (or of one of its threads) after the
// process's name, from the state on; empty when it cannot be read.
std::string statfields(int pid, int tid = 0) {
    char path[64], buf[2048];
    if (tid) std::snprintf(path, sizeof path, "/proc/%d/task/%d/stat", pid, tid);
    else std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    FILE* f = std::fopen(path, "r");
    if (!f) return "";
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    const char* p = std::strrchr(buf, ')');
    return p && p[1] ? std::string(p + 2) : "";
}

// utime + stime of a process, or of one of its threads, in seconds.
double cpuof(int pid, int tid = 0) {
    unsigned long ut = 0, st = 0;
    // Fields after the name: state(3) ... utime(14) stime(15).
    if (std::sscanf(statfields(pid, tid).c_str(), "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &ut, &st) != 2)
        return -1;
    return double(ut + st) / double(sysconf(_SC_CLK_TCK));
}

// Page faults of a process so far (minor and major): a page of memory
// touched for the first time costs one, and on a virtual machine tens of
// microseconds.
long faultsof(int pid) {
    unsigned long minflt = 0, majflt = 0;
    // Fields after the name: state(3) ... minflt(10) cminflt(11) majflt(12).
    if (std::sscanf(statfields(pid).c_str(), "%*c %*d %*d %*d %*d %*d %*u %lu %*u %lu", &minflt, &majflt) != 2)
        return -1;
    return long(minflt + majflt);
}

bool holds(int pid, const std::string& path) {
    char dir[64];
    std::snprintf(dir, sizeof dir, "/proc/%d/fd", pid);
    for (int fd = 0; fd < 1024; fd++) {
        char link[96], target[256];
        std::snprintf(link, sizeof link, "%s/%d", dir, fd);
        ssize_t n = readlink(link, target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = 0;
        if (path == target) return true;
    }
    return false;
}

// Whether the picture differs from the last one kept in seen; keeps it when
// it does. A comparison with the last picture, not a hash of each: at one
// grab every few milliseconds a byte-wise hash of 600 KB took a tenth of a
// core from the machine the measured program runs on.
bool changed(std::vector<char>& seen, const char* p, size_t n) {
    if (seen.size() == n && std::memcmp(seen.data(), p, n) == 0) return false;
    seen.assign(p, p + n);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: feed ascii|mixed|colour BYTES\n");
        return 2;
    }
    bool mixed = std::strcmp(argv[1], "mixed") == 0;
    bool colour = std::strcmp(argv[1], "colour") == 0;
    const std::string data = colour ? throughputcolourtext(size_t(std::atoll(argv[2])))
                                    : throughputtext(mixed, size_t(std::atoll(argv[2])));

    int master, slave;
    char name[128];
    if (openpty(&master, &slave, name, nullptr, nullptr) < 0) {
        std::perror("openpty");
        return 1;
    }
    close(slave);
    // FEED_LINK: a symbolic link made to point at the slave (COM7 of a Wine
    // prefix), and FEED_PORT the name lumi.txt gives instead of the slave's.
    if (const char* link = std::getenv("FEED_LINK")) {
        unlink(link);
        if (symlink(name, link) != 0) {
            std::perror("symlink");
            return 1;
        }
    }
    const char* port = std::getenv("FEED_PORT");
    FILE* cfg = std::fopen("lumi.txt", "wb");
    // LUMI_TXT_WORDS: option words after the rate (log=…, timestamps, hex).
    const char* words = std::getenv("LUMI_TXT_WORDS");
    std::fprintf(cfg, "%s 115200%s%s\n", port ? port : name, words ? " " : "", words ? words : "");
    std::fclose(cfg);
    std::printf("%s\n", name);
    std::fflush(stdout);

    // One line; the optional fields may be missing.
    char go[256];
    if (!std::fgets(go, sizeof go, stdin)) return 2;
    int pid, x, y, w, h, xpid = 0;
    unsigned long wid = 0;
    if (std::sscanf(go, "go %d %d %d %d %d %d %lu", &pid, &x, &y, &w, &h, &xpid, &wid) < 5) return 2;
    const char* gm = std::getenv("FEED_GRABMS");
    int grabus = (gm ? std::atoi(gm) : 4) * 1000;

    const char* tmux = std::getenv("FEED_TMUX");
    std::string capture = tmux ? std::string("tmux -L ") + tmux + " capture-pane -p -t " + tmux : "";
    std::string pane;
    Display* d = tmux ? nullptr : XOpenDisplay(nullptr);
    XShmSegmentInfo shm{};
    XImage* img = nullptr;
    size_t imgbytes = 0;
    Window root = 0;
    if (!tmux && (!d || !XShmQueryExtension(d))) {
        std::fprintf(stderr, "no X display with MIT-SHM\n");
        return 1;
    }
    if (d) {
        int scr = DefaultScreen(d);
        img = XShmCreateImage(d, DefaultVisual(d, scr), unsigned(DefaultDepth(d, scr)), ZPixmap, nullptr, &shm,
                              unsigned(w), unsigned(h));
        shm.shmid = shmget(IPC_PRIVATE, size_t(img->bytes_per_line) * size_t(img->height), IPC_CREAT | 0600);
        shm.shmaddr = img->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
        shm.readOnly = False;
        XShmAttach(d, &shm);
        shmctl(shm.shmid, IPC_RMID, nullptr);
        root = RootWindow(d, scr);
        imgbytes = size_t(img->bytes_per_line) * size_t(img->height);
    }

    for (int i = 0; i < 2000 && !holds(pid, name); i++) usleep(5000);
    if (!holds(pid, name)) {
        std::fprintf(stderr, "lumi never opened %s\n", name);
        return 1;
    }

    // Optionally let lumi settle after its connect before the first byte.
    if (const char* dm = std::getenv("FEED_DELAYMS")) usleep(useconds_t(std::atoi(dm)) * 1000);
    // The main thread is lumi's window thread: its share shows what the
    // frames cost beside the reading.
    double cpu0 = cpuof(pid), wcpu0 = cpuof(pid, pid), xcpu0 = xpid ? cpuof(xpid) : 0;
    long faults0 = faultsof(pid);
    double t0 = now();
    std::atomic<bool> written{false};
    std::atomic<double> twritten{0};
    std::thread writer([&] {
        size_t off = 0;
        while (off < data.size()) {
            ssize_t n = write(master, data.data() + off, data.size() - off);
            if (n > 0) off += size_t(n);
            else if (n < 0 && errno != EINTR) break;
        }
        twritten = now();
        written = true;
    });

    // The pinger: its own connection, listening on the root window where the
    // answers go.
    std::atomic<bool> stopping{false};
    std::atomic<double> worstping{0};
    std::atomic<long> pings{0}, unanswered{0};
    std::thread pinger;
    if (wid && !tmux) {
        pinger = std::thread([&] {
            Display* pd = XOpenDisplay(nullptr);
            if (!pd) return;
            Window proot = DefaultRootWindow(pd);
            XSelectInput(pd, proot, SubstructureNotifyMask);
            Atom protocols = XInternAtom(pd, "WM_PROTOCOLS", False);
            Atom ping = XInternAtom(pd, "_NET_WM_PING", False);
            long stamp = 1;
            while (!stopping) {
                XEvent e{};
                e.xclient.type = ClientMessage;
                e.xclient.window = Window(wid);
                e.xclient.message_type = protocols;
                e.xclient.format = 32;
                e.xclient.data.l[0] = long(ping);
                e.xclient.data.l[1] = stamp;
                e.xclient.data.l[2] = long(wid);
                XSendEvent(pd, Window(wid), False, NoEventMask, &e);
                XFlush(pd);
                double sent = now();
                bool answered = false;
                while (!answered && now() - sent < 5.0) {
                    while (XPending(pd)) {
                        XEvent r;
                        XNextEvent(pd, &r);
                        if (r.type == ClientMessage && r.xclient.message_type == protocols &&
                            Atom(r.xclient.data.l[0]) == ping && r.xclient.data.l[1] == stamp)
                            answered = true;
                    }
                    if (!answered) usleep(200);
                }
                double lat = now() - sent;
                if (!answered) unanswered++;
                if (lat > worstping) worstping = lat;
                pings++;
                stamp++;
                usleep(20000);
            }
            XCloseDisplay(pd);
        });
    }

    // Grabs until the picture has stood still for quiet seconds after the
    // last byte was written. firstfinal: when the picture now standing first
    // appeared.
    const double quiet = 1.5;
    std::vector<char> seen;
    double since = t0, laststart = t0;
    long grabs = 0;
    for (;;) {
        bool differs;
        if (d) {
            XShmGetImage(d, root, img, x, y, AllPlanes);
            differs = changed(seen, img->data, imgbytes);
        } else {
            pane.clear();
            if (FILE* f = popen(capture.c_str(), "r")) {
                char b[4096];
                size_t n;
                while ((n = std::fread(b, 1, sizeof b, f)) > 0) pane.append(b, n);
                pclose(f);
            }
            differs = changed(seen, pane.data(), pane.size());
        }
        double t = now();
        grabs++;
        if (differs) {
            laststart = t;
            since = t;
        }
        if (written && t - since > quiet && t - twritten.load() > quiet) break;
        usleep(useconds_t(grabus));
    }
    writer.join();
    stopping = true;
    if (pinger.joinable()) pinger.join();
    double cpu = cpuof(pid) - cpu0;
    double wcpu = cpuof(pid, pid) - wcpu0;
    double xcpu = xpid ? cpuof(xpid) - xcpu0 : 0;
    long faults = faultsof(pid) - faults0;
    double secs = laststart - t0;
    std::printf("%s %zu bytes: %.3f s to the last line on screen, %.1f MB/s, program cpu %.2f s (%.3f s/MB), "
                "main thread %.2f s, server cpu %.2f s, written after %.3f s, %ld grabs, slowest of %ld pings %.0f ms (%ld unanswered), %ld page faults\n",
                colour ? "colour" : mixed ? "mixed" : "ascii", data.size(), secs, double(data.size()) / secs / 1e6, cpu,
                cpu / (double(data.size()) / 1e6), wcpu, xcpu, twritten.load() - t0, grabs, pings.load(),
                worstping.load() * 1000, unanswered.load(), faults);
    if (d) {
        XShmDetach(d, &shm);
        shmdt(shm.shmaddr);
        XCloseDisplay(d);
    }
    close(master);
    return 0;
}
