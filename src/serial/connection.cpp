#include "serial/connection.h"
#include "base/oserror.h"
#include "base/portcause.h"
#include "base/resident.h"
#include "base/serialport.h"
#include "base/textconv.h"
#include "base/uilock.h"
#include "serial/opencause.h"
#include "serial/rxtap.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
constexpr int writeslicems = 100;        // a stalled write looks at active this often
constexpr int writestallms = 2000;       // a line that takes no byte this long fails the write

// "打开串口<name>失败！" and why, for the reason err left by the open: what
// the user can do about the common kinds, the system's cause for the rest.
void showopenfailure(statussink* status, const char* name, int err, int baud) {
    char text[portnamecapacity + 64];
    if (err == ENAMETOOLONG) {
        // The name itself would fill the status bar and hide why.
        std::snprintf(text, sizeof text, "打开串口失败！（串口名有%d字节，最多%d字节）", int(std::strlen(name)),
                      int(portnamecapacity - 1));
        status->show(text, 0);
        return;
    }
    std::snprintf(text, sizeof text, "打开串口%.255s失败！", shownname(name).c_str());
    std::string message = text;
    if (err) {
        portfault fault = serialfault(err);
        if (fault == portfault::other) message += std::string("（") + oserrortext(err) + "）";
        else message += opencause(fault, baud, fault == portfault::missing ? listserialports()
                                                                            : std::vector<std::string>());
    }
    status->show(message.c_str(), 0);
}

// "打开串口<name>失败！（不支持7E2 rtscts）": the driver refused the frame or
// the flow (or changed them, which counts the same).
void showlinerefused(statussink* status, const char* name, const linesettings& line) {
    std::string what = frameword(line);
    if (line.flow == flowkind::rtscts) what += " rtscts";
    if (line.flow == flowkind::xonxoff) what += " xonxoff";
    char text[portnamecapacity + 64];
    std::snprintf(text, sizeof text, "打开串口%.255s失败！（不支持%s）", shownname(name).c_str(), what.c_str());
    status->show(text, 0);
}

// A rate the driver stored within 3% of the one asked for is the one asked
// for (drivers round to what their clock can make).
bool rateclose(int32_t got, int32_t want) {
    long long diff = (long long)got - want;
    if (diff < 0) diff = -diff;
    return got > 0 && diff * 100 <= (long long)want * 3;
}
} // namespace

connection::connection() : rxbuf(new char[rxcapacity]), out(this), piece(new char[readpiece]) {}

connection::~connection() {
    // A reset or a break under way ends within its pulse; it reports under
    // the ui lock, so it is waited for without it.
    if (controlthread.joinable()) controlthread.join();
    {
        uiguard guard(uilock());
        stopwatching();
        close();
    }
    {
        std::lock_guard<std::mutex> lk(idlelock);
        quitting = true;
    }
    idlewake.notify_all();
    if (thread.joinable()) thread.join();
    delete[] rxbuf;
    delete[] piece;
}

void connection::install(int newfd, int32_t baud) {
    {
        std::lock_guard<std::mutex> wl(writelock);
        std::lock_guard<std::mutex> rl(readlock);
        fd = newfd;
        settings.baudrate = baud;
        rxfill = 0;
        rxused = 0;
        opened = 1;
    }
    reader.start(fd);
    {
        std::lock_guard<std::mutex> lk(idlelock);
        active = 1;
        generation++;
    }
    idlewake.notify_all();
}

void connection::release() {
    // The reader lets go of the descriptor and a take waiting for bytes
    // ends at once, a stalled write within its slice; only then is the
    // descriptor released.
    reader.stop();
    std::lock_guard<std::mutex> wl(writelock);
    std::lock_guard<std::mutex> rl(readlock);
    std::lock_guard<std::mutex> cl(controllock);
    if (fd >= 0) serialclose(fd);
    fd = -1;
    opened = 0;
}

bool opendevice(connection* s, const char* name, int* err) {
    char path[portnamecapacity + 16];
    std::snprintf(s->portname, sizeof s->portname, "%s", name);
    std::snprintf(s->portlabel, sizeof s->portlabel, "%s", shownname(s->portname).c_str());
    s->opened = 0;
    if (err) *err = ENAMETOOLONG;
    if (std::strlen(name) >= size_t(portnamecapacity)) return false;
    if (!portpath(name, path, sizeof path)) return false;
    if (err) *err = 0;
    int fd = serialopen(path, openbaud);
    if (fd < 0) {
        if (err) *err = serialerrno();
        return false;
    }
    std::lock_guard<std::mutex> wl(s->writelock);
    std::lock_guard<std::mutex> rl(s->readlock);
    s->fd = fd;
    s->settings.baudrate = openbaud;
    s->opened = 1;
    return true;
}

bool connection::connect() {
    uiguard guard(uilock());
    if (!thread.joinable()) thread = std::thread(&connection::run, this);
    stopwatching();
    if (active.load()) close();
    char name[configmax + 1];
    int32_t baud = 0;
    if (commandname[0]) {
        std::memcpy(name, commandname, sizeof name);
        baud = commandbaud;
    } else if (!readconfig(configfile, name, sizeof name, &baud)) {
        char text[64];
        std::snprintf(text, sizeof text, "%s不是普通文件", configfile);
        status->show(text, 0);
        return false;
    }
    {
        std::lock_guard<std::mutex> rl(readlock);
        onreceive = processreceived;
        rxfill = 0;
        rxused = 0;
    }
    // A board may pour text in the moment the port opens: the buffer's
    // pages are backed now, not one by one under the first stream.
    makeresident(rxbuf, size_t(rxreserve));
    lineoptions want;
    std::string problem;
    if (!connectlineoptions(this, &want, &problem)) {
        char text[64];
        std::snprintf(text, sizeof text, "%s不是普通文件", configfile);
        status->show(text, 0);
        return false;
    }
    int err = 0;
    if (!opendevice(this, name, &err)) {
        showopenfailure(status, name, err, openbaud);
        return false;
    }
    // The configured rate comes once the open has succeeded at the opening
    // rate. A rate the driver refuses fails the connect: a line left at
    // another rate than the one asked for would only show garbage.
    int newfd = fd;
    if (serialsetbaud(newfd, baud) < 0) {
        err = serialerrno();
        release();
        showopenfailure(status, name, err, baud);
        return false;
    }
    // Then the frame and the flow, always: a port another program left with
    // parity or hardware flow control gets what lumi was asked for. All of
    // it or nothing: a refusal puts the previous settings back, and the
    // port is closed again.
    linesettings line{baud, want.line.bytesize, want.line.parity, want.line.stopbits, want.line.flow};
    if (serialsetline(newfd, line) < 0) {
        err = serialerrno();
        linesettings kept;
        bool rate = err != EINVAL || serialgetline(newfd, &kept) < 0 || !rateclose(kept.baudrate, baud);
        release();
        if (rate) showopenfailure(status, name, err, baud);
        else showlinerefused(status, name, line);
        return false;
    }
    int levels = applylevels(newfd, want);
    settings = line;
    current = want;
    identity = identifyport(newfd);
    refused.clear();
    install(newfd, baud);
    char text[portnamecapacity + 64];
    std::snprintf(text, sizeof text, "打开串口%s成功！", portlabel);
    std::string message = text;
    if (levels == ENOTSUP) message += "（该串口不支持DTR/RTS）";
    else if (levels) message += std::string("（设置DTR/RTS失败：") + oserrortext(levels) + "）";
    if (!problem.empty()) message += std::string("（") + configfile + " " + problem + "）";
    status->show(message.c_str(), 0);
    if (link) link->connected();
    return true;
}

bool connectlineoptions(connection* s, lineoptions* o, std::string* problem) {
    *o = lineoptions();
    problem->clear();
    if (!s->commandname[0] && !readlineconfig(configfile, o, problem)) return false;
    mergelineoptions(s->commandflags, o);
    // The command line refuses RTS words beside rtscts, and so does lumi.txt
    // on its own; across the two the flow control wins again.
    std::string conflict = lineconflict(*o);
    if (conflict.empty()) return true;
    o->rts = linelevel::keep;
    o->given &= ~givenrts;
    if (!lineconflict(*o).empty()) {
        o->reset = resetchoice();
        o->given &= ~givenreset;
    }
    if (problem->empty()) *problem = conflict;
    return true;
}

void connection::setcommandport(const char* name, int32_t baud) {
    std::snprintf(commandname, sizeof commandname, "%s", name);
    commandbaud = baud;
}

void connection::close() {
    if (!active.load() || !opened.load()) return;
    opened = 0;
    active = 0;
    release();
    generation++;
    // A transfer on the line ends: nothing more will come.
    if (diverted.load()) handoff.fail();
    if (receivetap* t = tap.load(std::memory_order_acquire)) t->closed();
}

void connection::divert(bool on) {
    if (on) {
        // A read being handled now goes to the editor, as if it had come a
        // moment earlier; nothing waits for the connection's thread.
        handoff.reset();
        diverted = true;
        // A read of the receive processing may be waiting for the line's
        // next bytes: they are the transfer's now.
        reader.nudge();
        return;
    }
    // Under the read lock: the connection's thread takes and hands on a
    // read under it, so no read is lost between the two owners.
    std::lock_guard<std::mutex> rl(readlock);
    diverted = false;
    handoff.reset();
}

void connection::drain(int waitms) {
    std::lock_guard<std::mutex> wl(writelock);
    if (active.load() && fd >= 0) serialdrain(fd, waitms);
}

void connection::disconnect() {
    uiguard guard(uilock());
    if (!active.load() && !watching.load()) return;
    char text[portnamecapacity + 32];
    std::snprintf(text, sizeof text, "断开串口%s", portlabel);
    stopwatching();
    close();
    status->show(text, 0);
}

bool connection::writewhole(const void* bytes, size_t n) {
    if (!active.load()) {
        errno = ENOTCONN;
        return false;
    }
    std::lock_guard<std::mutex> wl(writelock);
    const char* p = static_cast<const char*>(bytes);
    int stalled = 0;
    while (n > 0) {
        if (!active.load() || fd < 0) {
            errno = ENOTCONN;
            return false;
        }
        size_t done = 0;
        int r = serialwrite(fd, p, n, writeslicems, &done);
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

void connection::queueline(const char* bytes, uint32_t count) {
    if (!link || !link->ready()) return;
    if (diverted.load()) {
        // A byte typed into an XMODEM or YMODEM stream would break it.
        char text[portnamecapacity + 96];
        std::snprintf(text, sizeof text, "向%s发送%d个字节失败：正在传输文件", portname, int(count));
        status->show(text, 0);
        return;
    }
    // The line may take its time; the caller (the window thread, or the
    // connection's thread answering a sender) must not wait for it. After a
    // disconnect the editor still sends here: the writer's failure report
    // says the line did not go out instead of letting it vanish.
    out.queue(bytes, count);
}
