// The connection to one serial port: the port named in lumi.txt (or on the
// command line), a thread that reads it while it is open and watches for it
// to come back when the device went away, the splitting of received bytes
// into text for the editor and transfer frames for the receiver, and the
// writer. The program that owns the line builds one and hands it what it
// reaches outside the serial code (its link to the window, the status bar,
// the transfer record).
//
// Threads and locks
//   connect, close and the buttons run on the window thread with the ui lock
//   held. The reader's thread (serial/portreader.h) reads the open port into
//   a ring; the connection's thread takes from it without any lock of the ui
//   and takes the ui lock around each piece it hands on. Writes from every
//   thread (typed text, the receiver's replies, the file sender's frames) go
//   through one write lock, so each request goes out whole. The control
//   thread (a reset, a break) holds the control lock around each call on
//   the control lines, the write lock as well across a break. Lock order: ui
//   lock, then the write lock, then the read lock, then the control lock;
//   nobody takes the ui lock while holding one of the other three. Closing
//   stops the reader and takes all three, so the descriptor is never
//   released while a read, a write or a control call on it is running.
#pragma once
#include "base/linesettings.h"
#include "base/portlist.h"
#include "base/status.h"
#include "serial/config.h"
#include "serial/portcontrol.h"
#include "serial/portreader.h"
#include "serial/readqueue.h"
#include "serial/writer.h"
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class receivetap;
struct transferrecord;

constexpr int32_t rxcapacity = 1000000;       // bytes of the receive buffer
constexpr int32_t rxcompactat = 990000;       // compact when the fill passes this
constexpr int32_t rxkeepwhole = 500000;       // fewer unprocessed bytes are all kept
constexpr int32_t rxkeeplast = 10000;         // else only this many of the newest survive
constexpr int32_t rxreserve = 262144;         // bytes at its front backed at each connect (a few batches)
// portname, NUL included: names up to 255 bytes, enough for the stable
// /dev/serial/by-id/... names by which users tell two adapters apart.
constexpr int32_t portnamecapacity = 256;
constexpr int32_t openbaud = 256000;          // the rate during the open
constexpr int32_t commanddefaultbaud = 115200;       // the command line's rate when it names none
constexpr int watchms = 250;                  // a lost port's path is tried this often

// Where the connection meets the window (lumi's application puts its editor
// behind it; lumi-peer needs none of it). Called with the ui lock held.
struct seriallink {
    virtual ~seriallink() = default;
    // Is there a window to show received text in? Without one, received
    // bytes wait and typed text is not sent.
    virtual bool ready() = 0;
    // Received text, shown as received.
    virtual void text(const char* bytes, int32_t n) = 0;
    // The port has just opened: typed lines go to queueline from now on.
    virtual void connected() = 0;
};

class connection {
public:
    int fd = -1;                          // the open port's descriptor
    linesettings settings;                // as set on the open port (or the last one)
    lineoptions current;                  // the line options of the last connect: the frame, the flow, the
                                          // levels at open, the line end and the reset
    std::atomic<uint8_t> opened{0};       // the device is open and set up
    char portname[portnamecapacity] = {}; // the name the port was opened by (file-system bytes)
    char portlabel[portnamecapacity] = {};// the same as messages show it (GBK, base/textconv.h shownname)
    char* rxbuf;                          // rxcapacity bytes
    int32_t rxfill = 0;                   // bytes held in rxbuf
    int32_t rxused = 0;                   // bytes at its front already processed
    // What the thread runs over newly read bytes (count of them); set under
    // readlock. processreceived for the window, others in tests.
    void (*onreceive)(connection*, uint32_t) = nullptr;
    std::atomic<uint8_t> active{0};       // polling reads and writes happen only while set
    std::atomic<uint8_t> watching{0};     // the device went away: its path is tried again

    // What the connection reaches outside the serial code; the owner sets
    // them before the first connect.
    seriallink* link = nullptr;           // the window; none: received bytes wait
    statussink* status = &nostatus();     // the status bar
    transferrecord* transfer = nullptr;   // frames among received bytes go here
    std::atomic<receivetap*> tap{nullptr};   // the receive options' tap (serial/rxtap.h), none while all are off

    // The port of the command line: every connect opens it instead of
    // reading lumi.txt. Empty: lumi.txt.
    char commandname[configmax + 1] = {};
    int32_t commandbaud = commanddefaultbaud;
    // The command line's line flags (--databits ...): each one named wins
    // over lumi.txt's word for the same setting (base/linesettings.h).
    lineoptions commandflags;
    // The control lines and a break go through this: the system's calls
    // unless a test puts its double in.
    portcontrol* control = &systemcontrol();
    // What the port's device is (base/portlist.h): taken at each connect, so
    // that a lost port is reopened only when the same device is back, never
    // another adapter or another program's terminal that took its name.
    // Told by the system's functions unless a test puts its own in.
    deviceidentity identity;
    deviceidentity (*identifypath)(const char* path) = pathidentity;
    deviceidentity (*identifyport)(int fd) = portidentity;
    std::string refused;                  // the other device last named in the status bar while watching

    // Not in the way of the fields above: how the thread waits and how
    // reads, writes and closing are kept apart.
    std::mutex readlock;                  // held across each read batch, and by closing
    std::mutex writelock;                 // held across each whole write, and by closing
    std::mutex controllock;               // held across each control-line call of the control thread, and by closing
    std::mutex idlelock;                  // with idlewake: the thread sleeps while closed
    std::condition_variable idlewake;
    portreader reader;                    // reads the open port on a thread of its own
    std::atomic<uint32_t> generation{0};  // counts opens, so a stale hangup closes nothing
    std::atomic<bool> quitting{false};    // the owner is going: the thread ends
    std::thread thread;                   // started by the first connect
    std::chrono::steady_clock::time_point lastbytes;   // when the line last brought bytes; the thread's own
    bool flooding = false;   // the last batch was a flood's: the next take waits for a large one; the thread's own
    writer out;                           // typed lines and replies, on a thread of its own
    std::thread controlthread;            // a reset or a break under way (serial/controls.cpp)
    std::atomic<bool> controlbusy{false}; // set until that thread has reported
    resetchoice resetting;                // the reset the control thread runs; set before it starts
    // A transfer that has the line (XMODEM, YMODEM): while diverted is set,
    // every read goes into handoff, as it came, instead of to the receive
    // processing, and typed lines are refused.
    std::atomic<bool> diverted{false};
    readqueue handoff;
    char* piece;                          // readpiece bytes: one read on its way to handoff

    connection();
    // Closes the port and ends the threads.
    ~connection();
    connection(const connection&) = delete;
    connection& operator=(const connection&) = delete;

    // "连接": reads lumi.txt (or takes the command line's port), starts the
    // thread on first use, (re)opens the port at the configured rate,
    // reports the outcome in the right pane (a failure with its reason) and
    // tells the link that typed lines may go out. Ends the watching for a
    // lost port. True when the port is open. Window thread, ui lock held.
    bool connect();
    // Closes the port if it is open; shows nothing. Window thread, ui lock
    // held (or the connection's thread with the ui lock, for a port that went
    // away).
    void close();
    // "断开": when the port is open, closes it and shows "断开串口<name>";
    // while a lost port is being watched, ends the watching and says the same.
    void disconnect();
    // From now on every connect opens name at baud instead of reading lumi.txt.
    void setcommandport(const char* name, int32_t baud);

    // Hands count bytes for the editor or the receiver's replies to the
    // writer, which writes them in order and reports each write in the right
    // pane, a failure with its cause (a closed port too). Returns at once.
    // Nothing happens while no window is ready.
    void queueline(const char* bytes, uint32_t count);
    // Hands every read to handoff from now on (on, at once), or to the
    // receive processing again (off; what waits in handoff is dropped; it
    // returns once the connection's thread is between two reads). Any
    // thread but the connection's.
    void divert(bool on);
    // Waits, at most waitms, until every byte written has left the port
    // (nothing when it is closed). Any thread; no ui lock needed.
    void drain(int waitms);

    // Writes n bytes as one whole request, without any status message: the
    // file sender's frames. True when all of them went out; false when the
    // port is closed (errno ENOTCONN) or the write failed (errno says why:
    // ETIMEDOUT for a line that took nothing for a while). Any thread; the
    // caller must not hold the ui lock across a long series of these (a
    // frame waits for the line).
    bool writewhole(const void* bytes, size_t n);

    // Puts an open descriptor in place as the port, at baud, and starts
    // reading it. Ui lock held, port not active.
    void install(int newfd, int32_t baud);
    // Takes the port's descriptor out and closes it, once the reader has let
    // go of it. Ui lock held.
    void release();

    // A lost port (serial/watch.cpp). portlost: the port went away under the
    // thread; close it as "断开" would, unless it has been closed (or closed
    // and opened again) since the read of generation gen that saw the
    // hangup, and watch for it. watchstep: one look at a lost port's path.
    void startwatching();
    void stopwatching();
    void portlost(uint32_t gen);
    void watchstep();
    // watchstep found another device at the path: says so once per device.
    void refuse(const deviceidentity& other, uint32_t gen);

    // The control lines and a break (serial/controls.cpp). Window thread;
    // each takes the ui lock and says in the right pane what it did, why it
    // could not ("未连接串口…", "该串口不支持DTR/RTS", a failure's cause).
    // level: DTR or RTS as the open port reads it back, 1 on, 0 off, -1 when
    // unknown (closed, or no such line).
    int level(controlline line);
    void setlevel(controlline line, bool on);
    // "复位目标板": the pulse current.reset names (DTR for resetdefaultms when
    // none), then the lines back at the levels they had. "发送BREAK": the
    // line held in break for ms, no byte written meanwhile. Both run on the
    // control thread and return at once; one at a time.
    void startreset();
    void startbreak(int ms);
    // Puts DTR and RTS of the port at fd at o's levels (keep: not touched;
    // RTS not with rtscts). 0, or the reason of the first refusal.
    int applylevels(int portfd, const lineoptions& o);

    // The polling step: takes what the reader has read and runs onreceive over it.
    // The polling step: takes what the reader has read and runs onreceive over it
    // (or, while diverted, hands it to handoff: divertstep).
    // Returns true (there is always more to do while the port is open).
    bool onidle(int32_t count);
    bool divertstep();
    // The thread's body: waits while the port is closed, watches a lost
    // port's path, polls an open one; ends when quitting is set.
    void run();

private:
    // The control thread's side (serial/controls.cpp).
    bool startcontrol(const char* what, void (connection::*body)(uint32_t, int), int arg);
    bool stillopen(uint32_t gen);
    void runreset(uint32_t gen, int);
    void runbreak(uint32_t gen, int ms);
    void showcontrolfailure(const char* what, int err);
};

// Takes n bytes just written at rxbuf + rxfill into the buffer; past
// rxcompactat it moves the unprocessed bytes to the front (only the newest
// rxkeeplast when rxkeepwhole or more wait). Connection thread, read lock
// held.
void rxstored(connection* s, int32_t n);

// Opens the device named by name for the connection at the opening rate;
// false on any failure, with *err (when given) the errno-style reason, 0 for
// a name that is too long.
bool opendevice(connection* s, const char* name, int* err = nullptr);

// The connect's line options (ui lock held): the command line's flags over
// lumi.txt's words, or the flags alone when the command line named the
// port. *problem: a wrong word of lumi.txt, or a word the flags' rtscts
// overrode (GBK, "" when none). False when lumi.txt is not a regular file.
bool connectlineoptions(connection* s, lineoptions* o, std::string* problem);

// The receive processing (serial/receive.h) over the unprocessed bytes of
// the receive buffer, shown through the link. count is not used.
// Connection thread.
void processreceived(connection* s, uint32_t count);
