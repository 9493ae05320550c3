// Reads handed from the connection's thread to a transfer that has the line
// for a while (XMODEM, YMODEM): each read stays a piece of its own, since the
// engine must know which bytes came together. The room is fixed and taken
// once; a full queue makes the connection's thread leave the rest in the
// reader's ring, so nothing is dropped.
//
// Threads: put and room on the connection's thread, take on the transfer's,
// fail and reset on either side (or the window thread); one mutex inside.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>

constexpr int32_t queuebytes = 65536;   // bytes waiting
constexpr int32_t queuepieces = 512;    // reads waiting

class readqueue {
public:
    readqueue();
    ~readqueue();
    readqueue(const readqueue&) = delete;
    readqueue& operator=(const readqueue&) = delete;

    // How many bytes the next put may hold, waiting up to waitms while the
    // queue is full. 0: still full.
    int32_t room(int waitms);
    // One read's n bytes (1 to room()), kept as one piece. Dropped after a
    // fail, until reset.
    void put(const char* p, int32_t n);
    // The line under the transfer is gone: once every piece before it is
    // taken, take answers -1.
    void fail();
    // The oldest piece, at most cap bytes of it (the rest stays the oldest),
    // waiting up to waitms for one. The count, 0 when none came, -1 after a
    // fail.
    int32_t take(uint8_t* p, int32_t cap, int32_t waitms);
    // Empty again, the failure forgotten: for the next transfer.
    void reset();

private:
    std::mutex m;
    std::condition_variable changed;   // a piece, room, a failure
    char* bytes;                       // queuebytes, a ring
    int32_t head = 0, used = 0;        // first byte and bytes waiting
    int32_t lengths[queuepieces] = {};
    int32_t first = 0, pieces = 0;     // first piece and pieces waiting
    bool failed = false;
};
