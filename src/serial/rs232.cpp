#include "serial/rs232.h"
#include "base/status.h"
#include "base/uilock.h"
#include "base/oserror.h"
#include "base/plainfile.h"
#include "base/portcause.h"
#include "base/serialport.h"
#include "serial/opencause.h"
#include "serial/receive.h"
#include "serial/rxtap.h"
#include "transfer/split.h"
#include "serial/writer.h"
#include "transfer/transfer.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

std::atomic<CLRS232*> mainrs232{nullptr};

void rxstored(CLRS232* s, int32_t n) {
    s->rxfill += n;
    if (s->rxfill <= rxcompactat) return;
    int32_t u = s->rxfill - s->rxused;
    if (u < rxkeepwhole) {
        std::memmove(s->rxbuf, s->rxbuf + s->rxused, size_t(u));
        s->rxfill = u;
    } else {
        // Processing fell far behind: only the newest bytes survive.
        std::memmove(s->rxbuf, s->rxbuf + s->rxfill - rxkeeplast, size_t(rxkeeplast));
        s->rxfill = rxkeeplast;
    }
    s->rxused = 0;
}

namespace {
bool nowindow() { return false; }
void notext(const char*, int32_t) {}
void noconnect() {}
} // namespace

seriallink serialio = {nowindow, notext, noconnect};

namespace {
// The receive buffer of the one serial object, shown in the editor: the
// pieces are cut and handed on under the ui lock, because a connect resets
// the buffer under it.
class windowowner : public receiveowner {
public:
    explicit windowowner(CLRS232* s) : s(s) {}
    void lock() override { uilock().lock(); }
    void unlock() override { uilock().unlock(); }
    bool pending(const uint8_t** p, int32_t* n) override {
        if (!serialio.ready()) return false;
        *p = reinterpret_cast<const uint8_t*>(s->rxbuf) + s->rxused;
        *n = s->rxfill - s->rxused;
        return true;
    }
    void consume(int32_t n) override { s->rxused += n; }
    void text(const char* p, int32_t n) override {
        serialio.text(p, n);
        char text[portnamecapacity + 48];
        std::snprintf(text, sizeof text, "从%s接收到:%d字节", s->portname, n);
        // Pieces come at a high rate; only the last report before a
        // presentation can be seen.
        statusio.later(text, 0);
    }
    // The peer confirms a file this side sent; it is no text to keep.
    void ack(const char*, int32_t) override { statusio.show("对方已确认收到文件", 1); }

private:
    CLRS232* s;
};

void receivepending(bool held) {
    if (CLRS232* s = mainrs232.load()) {
        windowowner owner(s);
        receiveall(owner, held);
    }
}

// When the line last brought bytes; the serial thread's own.
std::chrono::steady_clock::time_point lastbytes;

// Bytes held for the rest of a frame that has not come for heldstartms are
// handed on as text (serial thread, after a read that brought nothing).
void releaseheld() {
    if (std::chrono::steady_clock::now() - lastbytes < std::chrono::milliseconds(heldstartms)) return;
    receivepending(true);
}

constexpr int32_t readunit = 64;         // a batch gathers at least this much while bytes keep coming
constexpr int32_t takemax = 65536;       // one take from the reader brings at most this
constexpr int32_t readbatch = 65536;     // bytes taken before the processing runs once
constexpr int firstwaitms = 325;         // a silent line: one take waits this long
constexpr int gapwaitms = 5;             // gap that ends a batch while fewer than readunit came
constexpr int writeslicems = 100;        // a stalled write looks at active this often
constexpr int writestallms = 2000;       // a line that takes no byte this long fails the write
constexpr size_t configmax = 4096;       // bytes of lumi.txt looked at

// Takes what the reader has read into the buffer at rxfill, then compacts as
// the buffer's thresholds say. Answers what the reader's take answered.
// readlock held.
long readinto(CLRS232* s, int waitms) {
    int32_t room = rxcapacity - s->rxfill;
    int32_t want = room < takemax ? room : takemax;
    long n = s->reader.take(s->rxbuf + s->rxfill, size_t(want), waitms);
    if (n <= 0) return n;
    // The capture log sees every byte before a compaction may drop any.
    if (receivetap* t = currenttap()) t->read(s->rxbuf + s->rxfill, int32_t(n));
    rxstored(s, int32_t(n));
    return n;
}

// The port named on the command line; empty: lumi.txt at each connect.
char commandname[configmax + 1];
int32_t commandbaud = commanddefaultbaud;

void startwatching(CLRS232* s) {
    std::lock_guard<std::mutex> lk(s->idlelock);
    s->watching = 1;
}

void stopwatching(CLRS232* s) {
    {
        std::lock_guard<std::mutex> lk(s->idlelock);
        s->watching = 0;
    }
    s->idlewake.notify_all();
}

// The port went away under the serial thread: close it as the disconnect
// button would, unless it has been closed (or closed and opened again) since
// the read that saw the hangup, and from then on watch for it to come back.
void portlost(CLRS232* s, uint32_t gen) {
    uiguard guard(uilock());
    if (!s->active.load() || s->generation.load() != gen) return;
    char text[portnamecapacity + 32];
    std::snprintf(text, sizeof text, "串口%s已断开", s->portname);
    rs232close();
    startwatching(s);
    statusio.show(text, 0);
}

// One look at a lost port's path: when it opens again at the same rate, the
// port is back as it was and reading goes on. Serial thread, no lock held.
// The device is opened without the ui lock (a USB adapter that has just come
// back may take a while), then put in place under it unless a connect or
// "断开" has come in between.
void watchstep(CLRS232* s) {
    char name[portnamecapacity];
    int32_t baud;
    uint32_t gen;
    {
        uiguard guard(uilock());
        if (!s->watching.load() || s->active.load()) return;
        std::memcpy(name, s->portname, sizeof name);
        baud = s->dcb.baudrate;
        gen = s->generation.load();
    }
    char path[portnamecapacity + 16];
    if (!portpath(name, path, sizeof path)) return;
    int fd = serialopen(path, openbaud);
    if (fd < 0) return;
    if (serialsetbaud(fd, baud) < 0) {
        serialclose(fd);
        return;
    }
    uiguard guard(uilock());
    if (!s->watching.load() || s->active.load() || s->generation.load() != gen) {
        serialclose(fd);
        return;
    }
    {
        std::lock_guard<std::mutex> wl(s->writelock);
        std::lock_guard<std::mutex> rl(s->readlock);
        s->hcom = fd;
        s->rxfill = 0;
        s->rxused = 0;
        s->opened = 1;
    }
    s->reader.start(fd);
    {
        std::lock_guard<std::mutex> lk(s->idlelock);
        s->watching = 0;
        s->active = 1;
        s->generation++;
    }
    char text[portnamecapacity + 32];
    std::snprintf(text, sizeof text, "串口%s已重新连接", s->portname);
    statusio.show(text, 0);
}

// "打开串口<name>失败！" and why, for the reason err left by the open.
void showopenfailure(const char* name, int err, int baud) {
    char text[portnamecapacity + 64];
    std::snprintf(text, sizeof text, "打开串口%.255s失败！", name);
    std::string message = text;
    if (err) {
        portfault fault = serialfault(err);
        message += opencause(fault, baud, fault == portfault::missing ? listserialports()
                                                                      : std::vector<std::string>());
    }
    statusio.show(message.c_str(), 0);
}
} // namespace

CLRS232::CLRS232() { rxbuf = new char[rxcapacity]; }

CLRS232::~CLRS232() { delete[] rxbuf; }

void CLRS232::run() {
    for (;;) {
        bool watch = false;
        {
            std::unique_lock<std::mutex> lk(idlelock);
            idlewake.wait(lk, [this] { return active.load() || watching.load(); });
            if (!active.load()) {
                // Watching a lost port: a look every watchms, cut short by a
                // connect or "断开".
                watch = !idlewake.wait_for(lk, std::chrono::milliseconds(watchms),
                                           [this] { return active.load() || !watching.load(); });
            }
        }
        if (watch) watchstep(this);
        else onidle(0);
    }
}

bool CLRS232::onidle(int32_t) {
    if (!active.load()) return true;
    int32_t got = 0;
    bool gone = false, failed = false;
    uint32_t gen;
    void (*processing)(uint32_t);
    {
        std::lock_guard<std::mutex> rl(readlock);
        if (!active.load() || hcom < 0) return true;
        gen = generation.load();
        processing = onreceive;
        // The first bytes may be long in coming; then the batch goes on while
        // bytes follow within a few milliseconds, up to the read unit; and
        // whatever more the reader already has is taken at once, up to a batch.
        long n = readinto(this, firstwaitms);
        if (n > 0) {
            got += int32_t(n);
            while (got < readunit && (n = readinto(this, gapwaitms)) > 0) got += int32_t(n);
            while (n > 0 && got < readbatch && (n = readinto(this, 0)) > 0) got += int32_t(n);
        }
        if (n < 0) {
            if (reader.failgone) gone = true;
            else failed = true;
        }
    }
    if (got > 0) lastbytes = std::chrono::steady_clock::now();
    if (got > 0 && processing) processing(uint32_t(got));
    else if (got == 0 && !gone && !failed && processing == rs232receive) releaseheld();
    if (receivetap* t = currenttap()) t->idle();
    if (gone) portlost(this, gen);
    else if (failed) std::this_thread::sleep_for(std::chrono::milliseconds(10));   // a failing line is not read in a tight loop
    return true;
}

bool readconfig(const char* path, char* name, size_t namecap, int32_t* baud) {
    static char buf[configmax + 1];
    static char token[configmax + 1];
    size_t len = 0;
    plainopen why;
    int fd = openplainread(path, &why);
    if (fd < 0 && why == plainopen::notregular) return false;
    if (fd >= 0) {
        long n = readplain(fd, buf, configmax);
        len = n > 0 ? size_t(n) : 0;
        closeplain(fd);
    }
    buf[len] = 0;
    int rate = 0;
    if (std::sscanf(buf, "%s %d", token, &rate) != 2) std::sscanf(defaultconfig, "%s %d", token, &rate);
    std::snprintf(name, namecap, "%s", token);
    *baud = rate;
    return true;
}

bool opendevice(CLRS232* s, const char* name, int* err) {
    char path[portnamecapacity + 16];
    std::snprintf(s->portname, sizeof s->portname, "%s", name);
    s->opened = 0;
    if (err) *err = 0;
    if (std::strlen(name) >= size_t(portnamecapacity)) return false;
    if (!portpath(name, path, sizeof path)) return false;
    int fd = serialopen(path, openbaud);
    if (fd < 0) {
        if (err) *err = serialerrno();
        return false;
    }
    std::lock_guard<std::mutex> wl(s->writelock);
    std::lock_guard<std::mutex> rl(s->readlock);
    s->hcom = fd;
    s->dcb.baudrate = openbaud;
    s->opened = 1;
    return true;
}

bool rs232open() {
    uiguard guard(uilock());
    CLRS232* s = mainrs232.load();
    if (!s) {
        s = new CLRS232;
        mainrs232 = s;
        s->thread = std::thread(&CLRS232::run, s);
        s->thread.detach();
    }
    stopwatching(s);
    if (s->active.load()) rs232close();
    static char name[configmax + 1];
    int32_t baud = 0;
    if (commandname[0]) {
        std::memcpy(name, commandname, sizeof name);
        baud = commandbaud;
    } else if (!readconfig(configfile, name, sizeof name, &baud)) {
        char text[64];
        std::snprintf(text, sizeof text, "%s不是普通文件", configfile);
        statusio.show(text, 0);
        return false;
    }
    {
        std::lock_guard<std::mutex> rl(s->readlock);
        s->onreceive = rs232receive;
        s->rxfill = 0;
        s->rxused = 0;
    }
    int err = 0;
    if (!opendevice(s, name, &err)) {
        showopenfailure(name, err, openbaud);
        return false;
    }
    // The configured rate comes once the open has succeeded at the opening
    // rate. A rate the driver refuses fails the connect: a line left at
    // another rate than the one asked for would only show garbage.
    if (serialsetbaud(s->hcom, baud) < 0) {
        err = serialerrno();
        {
            std::lock_guard<std::mutex> wl(s->writelock);
            std::lock_guard<std::mutex> rl(s->readlock);
            serialclose(s->hcom);
            s->hcom = -1;
            s->opened = 0;
        }
        showopenfailure(name, err, baud);
        return false;
    }
    s->dcb.baudrate = baud;
    s->reader.start(s->hcom);
    {
        std::lock_guard<std::mutex> lk(s->idlelock);
        s->active = 1;
        s->generation++;
    }
    char text[portnamecapacity + 64];
    std::snprintf(text, sizeof text, "打开串口%s成功！", s->portname);
    statusio.show(text, 0);
    serialio.connected();
    s->idlewake.notify_all();
    return true;
}

void setcommandport(const char* name, int32_t baud) {
    std::snprintf(commandname, sizeof commandname, "%s", name);
    commandbaud = baud;
}

void rs232close() {
    CLRS232* s = mainrs232.load();
    if (!s || !s->active.load() || !s->opened.load()) return;
    s->opened = 0;
    s->active = 0;
    // The reader lets go of the descriptor and a take waiting for bytes
    // ends at once, a stalled write within its slice; only then is the
    // descriptor released.
    s->reader.stop();
    std::lock_guard<std::mutex> wl(s->writelock);
    std::lock_guard<std::mutex> rl(s->readlock);
    serialclose(s->hcom);
    s->hcom = -1;
    s->generation++;
    if (receivetap* t = currenttap()) t->closed();
}

void disconnectbutton() {
    uiguard guard(uilock());
    CLRS232* s = mainrs232.load();
    if (!s || (!s->active.load() && !s->watching.load())) return;
    char text[portnamecapacity + 32];
    std::snprintf(text, sizeof text, "断开串口%s", s->portname);
    stopwatching(s);
    rs232close();
    statusio.show(text, 0);
}

void rs232receive(uint32_t) { receivepending(false); }

bool rs232write(const void* bytes, size_t n) {
    CLRS232* s = mainrs232.load();
    if (!s || !s->active.load()) {
        errno = ENOTCONN;
        return false;
    }
    std::lock_guard<std::mutex> wl(s->writelock);
    const char* p = static_cast<const char*>(bytes);
    int stalled = 0;
    while (n > 0) {
        if (!s->active.load() || s->hcom < 0) {
            errno = ENOTCONN;
            return false;
        }
        size_t done = 0;
        int r = serialwrite(s->hcom, p, n, writeslicems, &done);
        p += done;
        n -= done;
        if (r == 0) return true;
        int err = serialerrno();
        if (err == ETIMEDOUT) {
            stalled = done > 0 ? 0 : stalled + writeslicems;
            if (stalled < writestallms) continue;
        }
        errno = err;
        return false;
    }
    return true;
}

bool rs232exists() { return mainrs232.load() != nullptr; }

void rs232send(const char* bytes, uint32_t count) {
    CLRS232* s = mainrs232.load();
    if (!s || !serialio.ready()) return;
    // The line may take its time; the caller (the window thread, or the
    // serial thread answering a sender) must not wait for it. After a
    // disconnect the editor still sends here: the writer's failure report
    // says the line did not go out instead of letting it vanish.
    queuewrite(bytes, count);
}
