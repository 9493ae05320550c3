#include "serial/portreader.h"
#include "base/resident.h"
#include "base/serialport.h"
#include <algorithm>
#include <cstring>

namespace {
constexpr int failpausems = 10;   // a failing line is not read in a tight loop
}

portreader::portreader() : ring(new char[ringcapacity]), wake(wakeopen()) {}

portreader::~portreader() {
    {
        std::lock_guard<std::mutex> lk(m);
        quit = true;
        fd = -1;
        generation++;
    }
    wakepost(wake);
    changed.notify_all();
    if (thread.joinable()) thread.join();
    wakeclose(wake);
    delete[] ring;
}

void portreader::start(int newfd) {
    // The ring fills at the line's full speed: its pages are backed before
    // the first read rather than under the first stream (later starts find
    // them there).
    if (!thread.joinable()) makeresident(ring, size_t(ringcapacity));
    {
        std::lock_guard<std::mutex> lk(m);
        fd = newfd;
        generation++;
        head = 0;
        used = 0;
        failed = false;
        if (!thread.joinable()) thread = std::thread(&portreader::run, this);
    }
    changed.notify_all();
}

void portreader::stop() {
    std::unique_lock<std::mutex> lk(m);
    fd = -1;
    generation++;
    wakepost(wake);
    changed.notify_all();
    changed.wait(lk, [this] { return !reading; });
    wakedrain(wake);
    head = 0;
    used = 0;
    failed = false;
}

long portreader::take(char* buf, size_t n, int waitms, int32_t atleast) {
    std::unique_lock<std::mutex> lk(m);
    uint32_t g = generation;
    int32_t need = std::max<int32_t>(1, std::min<int32_t>(atleast, ringcapacity));
    // A stopped reader (or one whose device went away) brings nothing more:
    // there is nothing to wait for.
    auto enough = [&] { return used >= need || (used > 0 && dry) || failed || generation != g || nudged; };
    if (!enough() && waitms > 0 && fd >= 0) {
        waitingfor = need;
        changed.wait_for(lk, std::chrono::milliseconds(waitms), enough);
        waitingfor = 0;
    }
    if (nudged) {
        nudged = false;
        return 0;
    }
    if (used > 0) {
        int32_t k = int32_t(std::min(n, size_t(used)));
        int32_t first = std::min(k, ringcapacity - head);
        std::memcpy(buf, ring + head, size_t(first));
        std::memcpy(buf + first, ring, size_t(k - first));
        bool wasfull = used == ringcapacity;
        head = (head + k) % ringcapacity;
        used -= k;
        if (wasfull) changed.notify_all();   // the reader waits for room
        return k;
    }
    if (failed) {
        failed = false;
        failerr = pendingerr;
        failgone = pendinggone;
        return -1;
    }
    return 0;
}

void portreader::nudge() {
    {
        std::lock_guard<std::mutex> lk(m);
        nudged = true;
    }
    changed.notify_all();
}

void portreader::run() {
    std::unique_lock<std::mutex> lk(m);
    for (;;) {
        changed.wait(lk, [this] { return quit || (fd >= 0 && used < ringcapacity && !failed); });
        if (quit) return;
        int f = fd;
        uint32_t g = generation;
        int32_t tail = (head + used) % ringcapacity;
        int32_t room = std::min(ringcapacity - used, ringcapacity - tail);
        size_t want = size_t(std::min(room, readpiece));
        reading = true;
        lk.unlock();
        // What is waiting is taken at once; only an empty line is waited for
        // (a poll before every read would double the system calls).
        long got = serialread(f, ring + tail, want, 0, -1);
        if (got == 0) {
            // The line has run dry for now: a take waiting for a large batch
            // gets what there is.
            lk.lock();
            dry = true;
            if (waitingfor > 0 && used > 0) changed.notify_all();
            lk.unlock();
            got = serialread(f, ring + tail, want, -1, wake);
        }
        int err = got < 0 ? serialerrno() : 0;
        bool gone = got < 0 && serialgone();
        lk.lock();
        reading = false;
        dry = false;
        if (generation != g) {
            changed.notify_all();   // a stop waits for this read to end
            continue;
        }
        if (got > 0) {
            used += int32_t(got);
            // Only a take whose wait this ends is woken: one per read would
            // cost a wake-up for every 4 KB of a flood.
            if (waitingfor > 0 && used >= waitingfor) changed.notify_all();
        } else if (got < 0) {
            failed = true;
            pendingerr = err;
            pendinggone = gone;
            changed.notify_all();
            if (gone) {
                fd = -1;   // the device will not come back on this descriptor
            } else {
                changed.wait_for(lk, std::chrono::milliseconds(failpausems), [&] { return quit || generation != g; });
            }
        }
    }
}
