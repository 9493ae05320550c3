// The open port's own reader: a thread that reads the line into a ring as
// fast as the driver hands bytes out, so that the line is read on while the
// serial thread hands the last bytes on to the editor. A pseudo-terminal or
// a USB adapter gives a few KB per read, and each read that empties it waits
// for the driver; without this thread every byte's handling would add to
// that wait instead of overlapping it.
//
// Nothing is lost to the ring: when it is full the reader stops reading, and
// the line's own buffers and flow control hold the rest, as they do for any
// slow reader. It holds several of the large batches a flood is taken in
// (serial/readbatch.cpp); a larger ring measured no faster.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

constexpr int32_t ringcapacity = 262144;   // bytes read and not yet taken
constexpr int32_t readpiece = 4096;        // one read asks for at most this (a tty's own buffer)

class portreader {
public:
    portreader();
    ~portreader();
    portreader(const portreader&) = delete;
    portreader& operator=(const portreader&) = delete;

    // Reads fd from now on, into an empty ring. The thread starts with the
    // first call.
    void start(int fd);
    // Stops reading: on return the reader no longer touches the descriptor,
    // so it may be closed. What was read and not taken is dropped, as a
    // close drops what the driver still holds; a take waiting now returns 0.
    void stop();
    // Up to n bytes of what was read, waiting up to waitms (0: not at all)
    // for the first, and not at all while stopped. Answers the count, 0
    // when nothing came in time or the reading stopped, -1 when a read failed: failerr and failgone say how
    // (errno-style code; the device is gone). A failure is answered once,
    // after every byte read before it.
    // With atleast > 1 the wait goes on until that many bytes are there, or
    // the line has run dry (the reader waits for it) with some there, or
    // waitms has passed: during a flood one take then brings a large batch
    // instead of each read of the line as it lands.
    long take(char* buf, size_t n, int waitms, int32_t atleast = 1);
    // The take waiting now, or else the next one, answers 0 at once and
    // takes nothing: the bytes are for whoever takes next (the line has just
    // been handed to a transfer).
    void nudge();
    int failerr = 0;
    bool failgone = false;

private:
    std::mutex m;
    std::condition_variable changed;   // bytes, room, a failure, a start or stop
    std::thread thread;
    char* ring;
    int32_t head = 0;                  // first byte not taken
    int32_t used = 0;                  // bytes read and not taken
    int fd = -1;                       // the descriptor being read; -1 none
    uint32_t generation = 0;           // counts starts and stops
    bool reading = false;              // the thread is in a read of fd
    bool dry = false;                  // the thread waits for the line to bring bytes
    int32_t waitingfor = 0;            // bytes a waiting take wants; 0: no take waits
    bool failed = false;               // a failure waits to be taken
    bool nudged = false;               // the next take answers 0 at once
    int pendingerr = 0;
    bool pendinggone = false;
    bool quit = false;
    int wake = -1;                     // cuts the thread's wait for bytes short

    void run();
};
