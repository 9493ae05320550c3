// The serial link: one port named in lumi.txt (or on the command line), a
// thread that polls it while it is open and watches for it to come back
// when the device went away, the splitting of received bytes into text for
// the editor and transfer frames for the receiver, and the writer.
//
// Threads and locks
//   rs232open, rs232close and the buttons run on the window thread with the ui
//   lock held. The reader's thread (serial/portreader.h) reads the open port
//   into a ring; the serial thread takes from it without any lock of the ui
//   and takes the ui lock around each piece it hands on. Writes from every
//   thread (typed text, the receiver's replies, the file sender's frames) go
//   through one write lock, so each request goes out whole. Lock order: ui
//   lock, then the write lock, then the read lock; nobody takes the ui lock
//   while holding one of the other two. Closing stops the reader and takes
//   both of them, so the descriptor is never released while a read or write
//   on it is running.
#pragma once
#include "serial/portreader.h"
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

constexpr int32_t rxcapacity = 1000000;       // bytes of the receive buffer
constexpr int32_t rxcompactat = 990000;       // compact when the fill passes this
constexpr int32_t rxkeepwhole = 500000;       // fewer unprocessed bytes are all kept
constexpr int32_t rxkeeplast = 10000;         // else only this many of the newest survive
// portname, NUL included: names up to 255 bytes, enough for the stable
// /dev/serial/by-id/... names by which users tell two adapters apart.
constexpr int32_t portnamecapacity = 256;
constexpr int32_t openbaud = 256000;          // the rate during the open
constexpr int32_t commanddefaultbaud = 115200;       // the command line's rate when it names none
constexpr int watchms = 250;                  // a lost port's path is tried this often
constexpr const char* configfile = "lumi.txt";
constexpr const char* defaultconfig = "COM3 115200";

// The line settings applied to the port.
struct linesettings {
    int32_t baudrate = 0;
    uint8_t bytesize = 8;
    uint8_t parity = 0;    // none
    uint8_t stopbits = 0;  // one
};

class CLRS232 {
public:
    int hcom = -1;                        // the open port's descriptor
    linesettings dcb;
    std::atomic<uint8_t> opened{0};       // the device is open and set up
    char portname[portnamecapacity] = {}; // used in messages
    char* rxbuf;                          // rxcapacity bytes
    int32_t rxfill = 0;                   // bytes held in rxbuf
    int32_t rxused = 0;                   // bytes at its front already processed
    void (*onreceive)(uint32_t) = nullptr;   // set under readlock
    std::atomic<uint8_t> active{0};       // polling reads and writes happen only while set
    std::atomic<uint8_t> watching{0};     // the device went away: its path is tried again

    // Not in the way of the fields above: how the thread waits and how
    // reads, writes and closing are kept apart.
    std::mutex readlock;                  // held across each read batch, and by closing
    std::mutex writelock;                 // held across each whole write, and by closing
    std::mutex idlelock;                  // with idlewake: the thread sleeps while closed
    std::condition_variable idlewake;
    portreader reader;                    // reads the open port on a thread of its own
    std::atomic<uint32_t> generation{0};  // counts opens, so a stale hangup closes nothing
    std::thread thread;

    CLRS232();
    ~CLRS232();
    CLRS232(const CLRS232&) = delete;
    CLRS232& operator=(const CLRS232&) = delete;

    // The polling step: takes what the reader has read and runs onreceive over it.
    // Returns true (there is always more to do while the port is open).
    bool onidle(int32_t count);
    // The thread's body: waits while the port is closed, watches a lost
    // port's path, polls an open one.
    void run();
};

// Where the serial link meets the window (lumi's application puts its
// editor here when it builds the window; lumi-peer needs none of it).
// Called with the ui lock held.
struct seriallink {
    // Is there a window to show received text in? Without one, received
    // bytes wait and typed text is not sent.
    bool (*ready)();
    // Received text, shown as received.
    void (*text)(const char* bytes, int32_t n);
    // The port has just opened: typed lines go to rs232send from now on.
    void (*connected)();
};
extern seriallink serialio;

// The one serial object; null until the first connect, then lives to the end.
extern std::atomic<CLRS232*> mainrs232;
// Takes n bytes just written at rxbuf + rxfill into the buffer; past
// rxcompactat it moves the unprocessed bytes to the front (only the newest
// rxkeeplast when rxkeepwhole or more wait). Serial thread, read lock held.
void rxstored(CLRS232* s, int32_t n);

// "连接": reads lumi.txt (or takes the command line's port), creates the
// serial object on first use, (re)opens the port at the configured rate,
// reports the outcome in the right pane (a failure with its reason) and
// installs rs232send as the editor's sendfunc. Ends the watching for a lost
// port. True when the port is open. Window thread, ui lock held.
bool rs232open();
// Opens the device named by name for the object at the opening rate; false
// on any failure, with *err (when given) the errno-style reason, 0 for a
// name that is too long.
bool opendevice(CLRS232* s, const char* name, int* err = nullptr);
// Closes the port if it is open; shows nothing. Window thread, ui lock held
// (or the serial thread with the ui lock, for a port that went away).
void rs232close();
// "断开": when the port is open, closes it and shows "断开串口<name>"; while a
// lost port is being watched, ends the watching and says the same.
void disconnectbutton();

// The port of the command line: from now on every connect opens name at
// baud instead of reading lumi.txt.
void setcommandport(const char* name, int32_t baud);

// The receive processing (serial/receive.h) over the unprocessed bytes of
// the receive buffer, shown in the editor. count is not used. Serial thread.
void rs232receive(uint32_t count);

// Hands count bytes for the editor or the receiver's replies to the writer
// (serial/writer.h), which writes them in order and reports each write in the
// right pane, a failure with its cause (a closed port too). Returns at once.
// Nothing happens before the first connect.
void rs232send(const char* bytes, uint32_t count);
// Writes n bytes as one whole request, without any status message: the file
// sender's frames. True when all of them went out; false when the port is
// closed (errno ENOTCONN) or the write failed (errno says why: ETIMEDOUT for
// a line that took nothing for a while). Any thread; the caller must not hold the ui
// lock across a long series of these (a frame waits for the line).
bool rs232write(const void* bytes, size_t n);
// Whether a serial object exists (the sender ends silently without one).
bool rs232exists();

// lumi.txt as "%s %d": the port name (any length; see rs232open) and the rate.
// Falls back to "COM3 115200" when the file is missing or does not yield both.
// name receives at most namecap - 1 bytes. False, with nothing read, when
// something stands at path that is not a regular file (a pipe would hold the
// caller until a writer came).
bool readconfig(const char* path, char* name, size_t namecap, int32_t* baud);
