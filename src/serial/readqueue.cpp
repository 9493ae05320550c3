/*
 * A byte ring and a ring of piece lengths move together under one mutex: put appends to both, and
 * take copies from the oldest piece. The writer asks room first, because put drops a piece that
 * does not fit without reporting it.
 */
#include "serial/readqueue.h"
#include <cstring>

readqueue::readqueue() : bytes(new char[queuebytes]) {}

readqueue::~readqueue() { delete[] bytes; }

int32_t readqueue::room(int waitms) {
    std::unique_lock<std::mutex> lk(m);
    // With every length slot taken the room is 0 even if bytes are free, so many tiny reads also
    // hold the writer back.
    auto free = [this] { return pieces < queuepieces ? queuebytes - used : 0; };
    if (free() == 0 && waitms > 0)
        changed.wait_for(lk, std::chrono::milliseconds(waitms), [&] { return free() > 0; });
    return free();
}

void readqueue::put(const char* p, int32_t n) {
    {
        std::lock_guard<std::mutex> lk(m);
        if (failed || n <= 0 || n > queuebytes - used || pieces == queuepieces) return;
        int32_t at = (head + used) % queuebytes;
        // With at 65000 and n 1000, 536 bytes fill the end and 464 go to the front; without a wrap
        // the second copy has length 0.
        int32_t part = n < queuebytes - at ? n : queuebytes - at;
        std::memcpy(bytes + at, p, size_t(part));
        std::memcpy(bytes, p + part, size_t(n - part));
        used += n;
        lengths[(first + pieces) % queuepieces] = n;
        pieces++;
    }
    changed.notify_all();
}

void readqueue::fail() {
    {
        std::lock_guard<std::mutex> lk(m);
        failed = true;
    }
    changed.notify_all();
}

int32_t readqueue::take(uint8_t* p, int32_t cap, int32_t waitms) {
    int32_t n;
    {
        std::unique_lock<std::mutex> lk(m);
        if (pieces == 0 && !failed && waitms > 0)
            changed.wait_for(lk, std::chrono::milliseconds(waitms), [this] { return pieces > 0 || failed; });
        // The failure stays set, so an empty queue answers -1 on each take until reset.
        if (pieces == 0) return failed ? -1 : 0;
        int32_t& length = lengths[first];
        n = length < cap ? length : cap;
        int32_t part = n < queuebytes - head ? n : queuebytes - head;
        std::memcpy(p, bytes + head, size_t(part));
        std::memcpy(p + part, bytes, size_t(n - part));
        head = (head + n) % queuebytes;
        used -= n;
        // A 1000-byte piece taken with cap 128 stays first with 872 left.
        length -= n;
        if (length == 0) {
            first = (first + 1) % queuepieces;
            pieces--;
        }
    }
    changed.notify_all();
    return n;
}

void readqueue::reset() {
    {
        std::lock_guard<std::mutex> lk(m);
        head = used = first = pieces = 0;
        failed = false;
    }
    changed.notify_all();
}
