// lumi-peer: the other end of lumi's line, for a machine without a display
// or a script. It sends and receives files with the same code as lumi (the
// transfer code of lumicore, writing to the port instead of a window), and
// can act as a plain terminal on a port or on a pseudo-terminal of its own.
#include "base/plainfile.h"
#include "base/serialport.h"
#include "base/textconv.h"
#include "platform/pty.h"
#include "platform/terminal.h"
#include "serial/receive.h"
#include "transfer/modemfiles.h"
#include "transfer/modemrun.h"
#include "transfer/split.h"
#include "transfer/sender.h"
#include "transfer/transfer.h"
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int defaultbaud = 115200;
constexpr int writestallms = 5000;    // a line that takes no byte this long has failed
constexpr int ackwaitms = 10000;      // after the send, for the receiver's answer
constexpr size_t readchunk = 4096;
constexpr size_t keepprocessed = 65536;   // processed bytes dropped from the front past this

// The usage; the pty mode only where the system has pseudo-terminals.
std::string usage() {
    std::string u =
        "usage: lumi-peer [--baud N] send PORT FILE\n"
        "       lumi-peer [--baud N] receive PORT [DIR] [--keep-going]\n"
        "       lumi-peer [--baud N] term PORT\n"
        "       lumi-peer [--baud N] xsend PORT FILE [--1k]\n"
        "       lumi-peer [--baud N] ysend PORT FILE...\n"
        "       lumi-peer [--baud N] xrecv PORT FILE [--sums] [--dropsub]\n"
        "       lumi-peer [--baud N] yrecv PORT [FOLDER]\n";
    if (ptyavailable()) u += "       lumi-peer pty [--link PATH]\n";
    u += "\n"
         "The other end of lumi's serial line.\n"
         "  send      send FILE as lumi's \"send file\" does (progress on stderr), then\n"
         "            wait up to 10 s for the receiver's completion text and\n"
         "            acknowledgement; exit 0 only when they came. The send itself\n"
         "            pauses 10 s after the last frame, as lumi's does.\n"
         "  receive   receive one file into DIR (default: the current directory),\n"
         "            answer the sender, print the file's name and size (tab between)\n"
         "            and exit 0; --keep-going receives files until interrupted.\n"
         "  term      print received text (GBK shown as UTF-8 on a UTF-8 terminal),\n"
         "            send each line of standard input with CR LF; files that arrive\n"
         "            are received into the current directory (name and size on\n"
         "            stderr). Runs until Ctrl+C.\n";
    u += "  xsend     send FILE with XMODEM (128-byte blocks; --1k: XMODEM-1K). The\n"
         "            receiver's first ask chooses CRC-16 ('C') or sums (NAK).\n"
         "  ysend     send the FILEs as one YMODEM batch (1K blocks; names, sizes,\n"
         "            modification times).\n"
         "  xrecv     receive one file with XMODEM (either block size) as FILE;\n"
         "            --sums asks for 8-bit sums instead of CRC-16, --dropsub drops\n"
         "            the SUB (0x1A) bytes that pad the last block (XMODEM sends no\n"
         "            size: without it the padding stays).\n"
         "  yrecv     receive a YMODEM batch into FOLDER (default: the current\n"
         "            directory) under the names the sender gave.\n"
         "            Received files never replace a file: a taken name becomes\n"
         "            name(1).ext; each saved file's name and size go to standard\n"
         "            output (tab between). Progress on stderr; Ctrl+C cancels the\n"
         "            transfer (CAN to the peer).\n";
    if (ptyavailable())
        u += "  pty       open a pseudo-terminal, print the path of its slave side (and\n"
             "            make PATH a symbolic link to it), then act as term on it: put\n"
             "            that path in lumi.txt to try lumi without hardware.\n";
    u += portnameusage();
    u += "\n--baud N sets the rate (default 115200).\n"
         "Exit status: 0 done, 1 the transfer failed, 2 bad arguments or a port or\n"
         "file that cannot be opened, 3 (xsend, ysend) every block was acknowledged\n"
         "but the receiver never acknowledged the end.\n";
    return u;
}

// Set once, by openport or runpty, before a mode reads or starts a thread; readers and writers
// then share it.
int portfd = -1;
std::mutex writelock;
// Raised by the signal handlers and by typelines when a write fails. The pump loops look at it
// between reads, so a stop takes effect at the latest when the current read returns.
std::atomic<bool> stopping{false};
bool utf8 = false;
bool stderrtty = false;
// True while a progress line stands on stderr without a line end. die, peerstatus, filedone and
// modemexit end that line before they print, otherwise the message would run on behind the bar.
bool barshown = false;

[[noreturn]] void die(int code, const std::string& message) {
    if (barshown) std::fputc('\n', stderr);
    std::fprintf(stderr, "lumi-peer: %s\n", message.c_str());
    // exit runs no destructors of local objects, so this may be called while a std::thread is
    // still joinable, as runsend does when the line goes away.
    std::exit(code);
}

[[noreturn]] void usageerror(const std::string& message) {
    die(2, message + " (lumi-peer --help shows the usage)");
}

// ---- the transfer code's connection to this program ----

bool peerwrite(const void* p, size_t n) {
    // One lock for the whole write keeps a typed line from typelines and a reply sent by the
    // receiving side from mixing their bytes on the port.
    std::lock_guard<std::mutex> g(writelock);
    return serialwrite(portfd, p, n, writestallms, nullptr) == 0;
}

// A fresh converter for each text: a name cut in the middle of a GBK pair loses the half, where a
// shared one would put it before the next text.
std::string shown(const char* gbk) {
    gbkshow s(utf8);
    return s.feed(gbk, std::strlen(gbk));
}

void drawbar(int percent) {
    if (!stderrtty) return;
    constexpr int width = 40;
    // percent has to be 0..100, as both parts become string lengths: 45 gives 18 '#' and 22 '.',
    // while 110 would make the second length negative before its cast.
    int filled = percent * width / 100;
    std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(size_t(filled), '#').c_str(),
                 std::string(size_t(width - filled), '.').c_str(), percent);
    std::fflush(stderr);
    barshown = true;
}

std::mutex outputlock;   // the sender's thread and the main thread both report

void peerstatus(const char* text, int left, bool frequent) {
    std::lock_guard<std::mutex> g(outputlock);
    if (frequent) {
        // The right pane's reports are "...N%": the progress of a send or a
        // receive. The left pane's only repeat what is being transferred.
        if (left) return;
        const char* pc = std::strchr(text, '%');
        if (!pc) return;
        // Backs up from the sign over its digits: for "...45%" d stops at the 4, and atoi ends at
        // the sign. With no digit there it gives 0.
        const char* d = pc;
        while (d > text && d[-1] >= '0' && d[-1] <= '9') d--;
        drawbar(std::atoi(d));
        return;
    }
    if (barshown) {
        std::fputc('\n', stderr);
        barshown = false;
    }
    // Line ends brought by the text are cut off here, so each report ends in exactly the one that
    // fprintf adds.
    std::string line = shown(text);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    std::fprintf(stderr, "%s\n", line.c_str());
}

// How the transfer code reaches this program: its frames and replies go out through peerwrite and
// its reports through peerstatus. haveline needs no test, since the port is opened before that
// code runs.
struct peerlink : transferlink {
    bool haveline() override { return true; }
    bool write(const void* p, size_t n) override { return peerwrite(p, n); }
    void reply(const char* p, uint32_t n) override { peerwrite(p, n); }
    // lumi notes a received file in its editor; the peer prints its own line.
    void local(const char*, int32_t) override {}
    void status(const char* text, int left, bool frequent) override { peerstatus(text, left, frequent); }
};

// The peer's one line: its transfer record, reaching the port through peerline.
peerlink peerline;
transferrecord record;

// ---- the port ----

// A path (anything with a '/') goes to the port as it is; other names are
// mapped as lumi maps them on this system.
std::string devicepath(const std::string& port) {
    if (port.find('/') != std::string::npos) return port;
    char path[512];
    if (!portpath(port.c_str(), path, sizeof path)) usageerror("port name too long: " + port);
    return path;
}

void openport(const std::string& port, int baud) {
    std::string path = devicepath(port);
    portfd = serialopen(path.c_str(), baud);
    if (portfd < 0) die(2, "cannot open port " + path + ": " + serialerror());
}

// The receive processing, as lumi's (serial/receive.h): text goes to
// ontext, frames to the receiver, which answers the sender itself.
struct receiving : receiveowner {
    std::vector<uint8_t> buf;
    // buf from used on is what still waits. receiveall looks at it through pending and moves used
    // with consume; the bytes before used stay until pump drops them, so pointers from pending
    // hold while receiveall runs.
    size_t used = 0;
    void (*ontext)(const char* p, size_t n) = nullptr;
    FILE* fileout = stdout;   // where each received file's name and size go
    int filesdone = 0;
    int savefailures = 0;

    bool pending(const uint8_t** p, int32_t* n) override {
        *p = buf.data() + used;
        *n = int32_t(std::min(buf.size() - used, size_t(INT32_MAX)));
        return true;
    }
    void consume(int32_t n) override { used += size_t(n); }
    void text(const char* p, int32_t n) override {
        if (ontext) ontext(p, size_t(n));
    }
    // The acknowledgement stays in the text: the sender looks for it there.
    void ack(const char* p, int32_t n) override { text(p, n); }
    void filedone(const transferrecord& s) override {
        if (barshown) {
            std::fputc('\n', stderr);
            barshown = false;
        }
        std::fprintf(fileout, "%s\t%lld\n", shown(s.name).c_str(), static_cast<long long>(s.size));
        // Flushed at once, since output to a pipe is otherwise held back and a script would not
        // learn of the file until the buffer fills or the program ends.
        std::fflush(fileout);
        filesdone++;
    }
    void savefailed() override { savefailures++; }
    transferrecord& transfer() override { return record; }

    // When the line last brought bytes.
    std::chrono::steady_clock::time_point lastbytes = std::chrono::steady_clock::now();

    // Reads once (up to timeoutms) and processes what can be processed.
    // Bytes held for the rest of a frame that has not come for heldstartms
    // go on as text, as lumi hands them on, so that a prompt behind a stray
    // frame start shows. False when the line is gone.
    bool pump(int timeoutms) {
        uint8_t tmp[readchunk];
        long n = serialread(portfd, tmp, sizeof tmp, timeoutms, -1);
        // A read broken off by a signal counts as a live line: the caller gets true, goes round
        // and sees stopping. Any other failure, or a port that is gone, gives false.
        if (n < 0) return !serialgone() && serialerrno() == EINTR;
        auto now = std::chrono::steady_clock::now();
        if (n > 0) lastbytes = now;
        buf.insert(buf.end(), tmp, tmp + n);
        // All three are needed: nothing came in this read, bytes are waiting, and the last arrival
        // is at least heldstartms ago. A slow frame that still delivers bytes resets lastbytes and
        // stays held.
        bool held = n == 0 && used < buf.size() && now - lastbytes >= std::chrono::milliseconds(heldstartms);
        receiveall(*this, held);
        // Erasing moves the rest of buf to the front, so it is done when nothing is left to move
        // or when more than 65536 processed bytes have piled up. With 70000 used and 100 waiting,
        // those 100 move and used returns to 0.
        if (used > 0 && (used == buf.size() || used > keepprocessed)) {
            buf.erase(buf.begin(), buf.begin() + long(used));
            used = 0;
        }
        return true;
    }
};

void onsignal(int) { stopping = true; }

void catchsignals() { catchstopsignals(onsignal); }

// ---- the modes ----

std::string answertext;   // what came back during a send, for the answer

// Sends on a second thread while this one keeps reading, so what the receiver says during the send
// and its closing pause is collected in answertext. Success needs both sendfile's true and the
// receiver's completion text with acknowledgement.
int runsend(const std::string& port, const std::string& file, int baud) {
    fileinfo st;
    if (!fileinfoof(file.c_str(), &st)) die(2, "cannot read " + file + ": " + std::strerror(errno));
    if (st.directory) die(2, "cannot read " + file + ": it is a directory");
    plainopen why;
    int fd = openplainread(file.c_str(), &why);
    if (fd < 0 && why == plainopen::failed) die(2, "cannot read " + file + ": " + std::strerror(errno));
    closeplain(fd);
    if (st.size > maxtransfersize) die(2, "cannot send " + file + ": larger than 1000000000 bytes");
    openport(port, baud);

    std::atomic<bool> done{false};
    // A plain bool is enough: the thread writes sent before it sets the atomic done, and this side
    // reads sent only after seeing done or after join.
    bool sent = false;
    std::thread sender([&] {
        sent = sendfile(record, file.c_str());
        done = true;
    });
    receiving rx;
    // ontext is a plain function pointer, so this lambda can capture nothing; that is why
    // answertext lives outside the function. This thread alone touches it.
    rx.ontext = [](const char* p, size_t n) {
        answertext.append(p, n);
        // Keeps a talkative line from growing this without end: past 1048576 bytes only the last
        // 65536 stay, so 1048600 bytes lose the first 983064. An answer is looked for in what
        // remains.
        if (answertext.size() > 1 << 20) answertext.erase(0, answertext.size() - 65536);
    };
    // The receiver answers "对方收到文件<name>\n" and then the acknowledgement.
    const std::string completion = "对方收到文件";
    const std::string ack(reinterpret_cast<const char*>(transferack), sizeof transferack);
    // Looks for three things in order: the completion text, the end of its line and the
    // acknowledgement behind that. Until all have arrived it answers false and can be asked again;
    // an acknowledgement before the text does not count. For the completion text followed by
    // "a.txt", a line end and the acknowledgement, name becomes a.txt.
    auto answered = [&](std::string& name) {
        size_t at = answertext.find(completion);
        if (at == std::string::npos) return false;
        size_t nl = answertext.find('\n', at);
        if (nl == std::string::npos) return false;
        if (answertext.find(ack, nl + 1) == std::string::npos) return false;
        name = answertext.substr(at + completion.size(), nl - at - completion.size());
        return true;
    };
    int waited = 0;
    std::string savedas;
    bool gone = false;
    while (!stopping) {
        if (!rx.pump(100)) {
            gone = true;
            break;
        }
        if (done) {
            // Asked before the wait is counted, as the answer may already have come during the
            // sender's pause. Otherwise a hundred passes of 100 make the 10000 ms of ackwaitms.
            if (!sent || answered(savedas)) break;
            waited += 100;   // close enough: a read returns early only when bytes come
            if (waited >= ackwaitms) break;
        }
    }
    if (gone || stopping) {
        // The sender thread may be in its pause; nothing more is to be done.
        die(1, gone ? "the line went away during the send" : "interrupted");
    }
    sender.join();
    if (!sent) die(1, "the send failed");
    if (!answered(savedas))
        die(1, st.size == 0 ? "no acknowledgement: a receiver saves nothing for an empty file"
                               : "no acknowledgement from the receiver");
    std::fprintf(stderr, "the receiver saved %s\n", shown(savedas.c_str()).c_str());
    return 0;
}

int runreceive(const std::string& port, const std::string& dir, bool keepgoing, int baud) {
    // The port comes first: a relative port path would mean another file once the working
    // directory has changed.
    openport(port, baud);
    if (!dir.empty()) {
        if (int e = enterdirectory(dir.c_str())) die(2, "cannot enter directory " + dir + ": " + std::strerror(e));
    }
    catchsignals();
    receiving rx;
    while (!stopping) {
        if (!rx.pump(200)) die(1, "the line went away");
        if (!keepgoing && rx.filesdone > 0) return 0;
        if (!keepgoing && rx.savefailures > 0) return 1;
    }
    // Here only an interruption is left: with --keep-going it is the normal end, without it no
    // file has come.
    return keepgoing ? 0 : 1;
}

// Standard input, line by line, to the line with CR LF.
void typelines() {
    std::string line;
    // getline blocks, and stopping is only seen between lines. At the end of standard input this
    // loop ends but runterm goes on receiving.
    while (!stopping && std::getline(std::cin, line)) {
        // CR LF input leaves the CR in line; kept, it would go out twice.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string out = typedtogbk(line, utf8) + "\r\n";
        if (!peerwrite(out.data(), out.size())) {
            std::fprintf(stderr, "lumi-peer: cannot write to the line: %s\n", serialerror());
            stopping = true;
        }
    }
}

// Lets runterm's ontext, which can capture nothing, reach the converter. One converter serves the
// whole session, so a GBK pair cut between two reads is joined.
gbkshow* termshow = nullptr;

int runterm() {
    catchsignals();
    gbkshow show(utf8);
    termshow = &show;
    // Detached because it may sit in getline for good, where nothing here could wake it for a
    // join. It uses only namespace-scope state, nothing of this function's.
    std::thread(typelines).detach();
    receiving rx;
    rx.fileout = stderr;   // standard output belongs to the received text
    rawstdout();
    rx.ontext = [](const char* p, size_t n) {
        std::string s = termshow->feed(p, n);
        std::fwrite(s.data(), 1, s.size(), stdout);
        std::fflush(stdout);
    };
    while (!stopping) {
        if (!rx.pump(200)) {
            std::fprintf(stderr, "lumi-peer: the line went away\n");
            return 1;
        }
    }
    return 0;
}

std::string linkpath;
std::string slavepath;

// Removes the link when it still points to this program's pseudo-terminal.
void removelink() {
    if (!linkpath.empty()) removesymlink(linkpath.c_str(), slavepath.c_str());
}

int runpty(const std::string& link) {
    int master = -1, slave = -1;
    // Raw from the start: until lumi opens the other side and sets it up,
    // an echoing line would bounce lumi's bytes back.
    if (ptyopen(&master, &slave) != 0)
        die(2, std::string("cannot open a pseudo-terminal: ") + std::strerror(errno));
    // The slave stays open here, so that lumi closing and reopening it does
    // not hang up this side.
    slavepath = ptyslavepath(slave);
    ptymasterready(master);
    if (!link.empty()) {
        int e = makesymlink(slavepath.c_str(), link.c_str());
        if (e < 0) die(2, "will not replace " + link + ": it is not a symbolic link");
        if (e > 0) die(2, "cannot make the link " + link + ": " + std::strerror(e));
        // Set only once the link exists: removelink does nothing while this is empty, so a path
        // this run did not link stays untouched.
        linkpath = link;
    }
    portfd = master;
    std::printf("%s\n", slavepath.c_str());
    // Whoever started this reads the path to open the other side, so it must not wait in the
    // buffer while runterm runs.
    std::fflush(stdout);
    int r = runterm();
    removelink();
    return r;
}

// ---- XMODEM and YMODEM ----

// The port as a transfer's line: each read as it came.
struct peerwire : modemwire {
    int32_t read(uint8_t* p, int32_t cap, int32_t waitms) override {
        long n = serialread(portfd, p, size_t(cap), waitms, -1);
        if (n >= 0) return int32_t(n);
        // The port's error number comes from serialerrno; it is copied to errno for the code that
        // called read.
        errno = serialerrno();
        return -1;
    }
    bool write(const uint8_t* p, int32_t n) override {
        if (peerwrite(p, size_t(n))) return true;
        errno = serialerrno();
        return false;
    }
    void drain(int32_t waitms) override { serialdrain(portfd, waitms); }
};

// The progress line: the file, its share, the bytes and the rate.
struct peerwatch : modemwatch {
    const modemdisksink* sink = nullptr;   // a receive's: the name its file gets
    modemmeter meter;

    void progress(const modemprogress& p, int64_t elapsedms) override {
        // Fed before the terminal test: runmodemsend's closing line takes its byte count from
        // meter, also when no bar is drawn.
        meter.see(p, elapsedms);
        if (!stderrtty) return;
        std::string name = sink ? sink->current : std::string(p.name);
        // 21 bytes and three dots make 24, the width of the name's column, so a 30-byte name still
        // leaves the numbers in place.
        if (name.size() > 24) name = name.substr(0, 21) + "...";
        char line[160];
        int n = std::snprintf(line, sizeof line, "\r%-24s", name.c_str());
        // total 0 means no percentage: it would divide by zero, and only the bytes are shown. 3000
        // of 12000 gives 25%.
        if (p.total > 0)
            n += std::snprintf(line + n, sizeof line - size_t(n), " %3d%% %lld/%lld bytes",
                               int(p.done * 100 / p.total), (long long)p.done, (long long)p.total);
        else
            n += std::snprintf(line + n, sizeof line - size_t(n), " %lld bytes", (long long)p.done);
        // The trailing blanks wipe what a longer line before left behind, as the carriage return
        // alone clears nothing.
        if (meter.rate > 0)
            std::snprintf(line + n, sizeof line - size_t(n), "  %.1f KB/s   ", double(meter.rate) / 1024);
        std::lock_guard<std::mutex> g(outputlock);
        std::fputs(line, stderr);
        std::fflush(stderr);
        barshown = true;
    }
};

void onmodemsignal(int) { stopping = true; }

// The outcome in words, with the engine's name for it, and the exit status.
int modemexit(const modemoutcome& o, bool sending, const std::string& what, int failure) {
    if (barshown) {
        std::fputc('\n', stderr);
        barshown = false;
    }
    auto say = [](const std::string& text) { std::fprintf(stderr, "lumi-peer: %s\n", text.c_str()); };
    std::string cause = failure ? std::string(": ") + std::strerror(failure) : std::string();
    // Looked at before o.end, so a lost line is named as the cause whatever end the engine gave.
    if (o.linelost) {
        say("the line failed during the transfer" +
            (o.lineerror ? std::string(": ") + std::strerror(o.lineerror) : std::string()) + " (cancelled)");
        return 1;
    }
    switch (o.end) {
    case modemend::done: return 0;
    case modemend::unacknowledged:
        say("every block was acknowledged, but the receiver never acknowledged the end (unacknowledged)");
        return 3;
    case modemend::peercancelled:
        say(std::string("the ") + (sending ? "receiver" : "sender") + " cancelled (peercancelled)");
        return 1;
    case modemend::cancelled: say("interrupted (cancelled)"); return 1;
    case modemend::timeout: say("the peer fell silent (timeout)"); return 1;
    case modemend::errors: say("too many blocks went wrong on the line (errors)"); return 1;
    case modemend::refused:
        say(sending ? "nothing to send (refused)" : "cannot create a file in " + what + cause + " (refused)");
        return 1;
    case modemend::writefailed: say("cannot write " + what + cause + " (writefailed)"); return 1;
    case modemend::readfailed: say("cannot read " + what + cause + " (readfailed)"); return 1;
    case modemend::running: break;
    }
    return 1;
}

int runmodemsend(const std::string& port, const std::vector<std::string>& files, modemprotocol protocol, int baud) {
    // Each file is tried before the port is opened, so a bad third name ends with status 2 before
    // the first one has begun.
    for (const std::string& file : files) {
        fileinfo st;
        if (!fileinfoof(file.c_str(), &st)) die(2, "cannot read " + file + ": " + std::strerror(errno));
        plainopen why;
        int fd = openplainread(file.c_str(), &why);
        if (fd < 0) die(2, "cannot read " + file + (why == plainopen::notregular ? ": not a regular file"
                                                                                : ": " + std::string(std::strerror(errno))));
        closeplain(fd);
    }
    openport(port, baud);
    catchstopsignals(onmodemsignal);
    modemdisksource source(files);
    modemsender sender(protocol, source);
    peerwire wire;
    peerwatch watch;
    modemoutcome o = runmodem(sender, wire, stopping, watch);
    int code = modemexit(o, true, source.path, source.failure);
    if (o.end == modemend::done || o.end == modemend::unacknowledged)
        std::fprintf(stderr, "sent %d file%s, %lld bytes\n", o.progress.files, o.progress.files == 1 ? "" : "s",
                     (long long)watch.meter.bytes);
    return code;
}

int runmodemreceive(const std::string& port, const std::string& target, modemprotocol protocol, bool sums,
                    bool dropsub, int baud) {
    std::string folder, name;
    if (protocol == modemprotocol::ymodem) {
        folder = target;
        fileinfo st;
        if (!folder.empty() && (!fileinfoof(folder.c_str(), &st) || !st.directory))
            die(2, "no folder " + folder);
    } else {
        // Both separators count, and the last one splits: "in/a.bin" gives folder "in" and name
        // "a.bin", "/a.bin" keeps "/" as its folder, "a.bin" has none. "in/" leaves no name and is
        // refused before the port is opened.
        size_t cut = target.find_last_of("/\\");
        folder = cut == std::string::npos ? "" : cut == 0 ? "/" : target.substr(0, cut);
        name = cut == std::string::npos ? target : target.substr(cut + 1);
        if (name.empty() || name == "." || name == "..") usageerror("xrecv takes a file name: " + target);
    }
    openport(port, baud);
    catchstopsignals(onmodemsignal);
    modemdisksink sink(folder, name);
    int shortened = 0;
    sink.saved = [&](const std::string& saved, int64_t bytes, bool shorter) {
        if (barshown) {
            std::fputc('\n', stderr);
            barshown = false;
        }
        std::printf("%s\t%lld\n", saved.c_str(), (long long)bytes);
        std::fflush(stdout);
        if (shorter) {
            std::fprintf(stderr, "lumi-peer: %s holds fewer bytes than its sender announced\n", saved.c_str());
            shortened++;
        }
    };
    modemreceiver receiver(protocol, sink);
    receiver.sums = sums;
    receiver.dropsub = dropsub;
    peerwire wire;
    peerwatch watch;
    watch.sink = &sink;
    modemoutcome o = runmodem(receiver, wire, stopping, watch);
    std::string what = sink.current.empty() ? (folder.empty() ? "." : folder) : sink.current;
    if (sink.namefailed) what = "a free name for " + sink.current;
    // When no free name was found, 0 is passed in place of an error number, which keeps modemexit
    // from adding a system error to the message.
    int code = modemexit(o, false, what, sink.namefailed ? 0 : sink.failure);
    // A transfer that ended well still answers 1 when a file came up short; a failure keeps its
    // own status.
    return code == 0 && shortened ? 1 : code;
}

int parsebaud(const std::string& s) {
    char* end = nullptr;
    // strtol sets errno only on failure, so an old value would make a good number look bad.
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    // end shows trailing characters, as in "9600x"; errno shows a number too large for long, and
    // INT_MAX guards the cast where long is wider than int.
    if (s.empty() || *end || errno || v <= 0 || v > INT_MAX) usageerror("bad baud rate: " + s);
    return int(v);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words = programwords(argc, argv);
    argc = int(words.size());
    std::setlocale(LC_ALL, "");
    // Must follow setlocale: until then the C locale is in force and its character set would be
    // reported.
    utf8 = terminalutf8();
    stderrtty = stderrterminal();
    // sendfile and the receive code both work on this record and reach the port by its link, so it
    // is set before any mode runs.
    record.link = &peerline;

    std::vector<std::string> args;
    int baud = defaultbaud;
    bool keepgoing = false, baudgiven = false;
    bool onek = false, sums = false, dropsub = false;
    std::string link;
    bool linkgiven = false;
    for (int i = 1; i < argc; i++) {
        std::string a = words[size_t(i)];
        // "--opt VALUE" or "--opt=VALUE"
        auto value = [&](const std::string& opt) -> std::string {
            // For "--baud=9600" the name's 6 characters and the '=' are skipped, leaving 9600. In
            // the other form ++i also steps the loop past the value, so it is not taken for an
            // argument.
            if (a != opt) return a.substr(opt.size() + 1);
            if (i + 1 >= argc) usageerror(opt + " needs a value");
            return words[size_t(++i)];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(usage().c_str(), stdout);
            return 0;
        } else if (a == "--baud" || a.rfind("--baud=", 0) == 0) {
            baud = parsebaud(value("--baud"));
            baudgiven = true;
        } else if (a == "--keep-going") {
            keepgoing = true;
        } else if (a == "--1k") {
            onek = true;
        } else if (a == "--sums") {
            sums = true;
        } else if (a == "--dropsub") {
            dropsub = true;
        } else if (ptyavailable() && (a == "--link" || a.rfind("--link=", 0) == 0)) {
            link = value("--link");
            if (link.empty()) usageerror("--link needs a path");
            linkgiven = true;
        } else if (a.size() > 1 && a[0] == '-') {
            // Without pseudo-terminals --link ends up here too, in keeping with the usage, which
            // then leaves pty out.
            usageerror("unknown option " + a);
        } else {
            args.push_back(a);
        }
    }
    if (args.empty()) usageerror("no command given");
    std::string mode = args[0];
    // Checked after the whole command line, because an option may stand before the mode it belongs
    // to.
    if (keepgoing && mode != "receive") usageerror("--keep-going belongs to receive");
    if (linkgiven && mode != "pty") usageerror("--link belongs to pty");
    if (onek && mode != "xsend") usageerror("--1k belongs to xsend");
    if ((sums || dropsub) && mode != "xrecv") usageerror(std::string(sums ? "--sums" : "--dropsub") + " belongs to xrecv");
    if (mode == "xsend") {
        if (args.size() != 3) usageerror("xsend takes PORT FILE (XMODEM carries one file)");
        return runmodemsend(args[1], {args[2]}, onek ? modemprotocol::xmodem1k : modemprotocol::xmodem, baud);
    }
    if (mode == "ysend") {
        if (args.size() < 3) usageerror("ysend takes PORT FILE...");
        return runmodemsend(args[1], std::vector<std::string>(args.begin() + 2, args.end()), modemprotocol::ymodem, baud);
    }
    if (mode == "xrecv") {
        if (args.size() != 3) usageerror("xrecv takes PORT FILE");
        return runmodemreceive(args[1], args[2], modemprotocol::xmodem, sums, dropsub, baud);
    }
    if (mode == "yrecv") {
        if (args.size() < 2 || args.size() > 3) usageerror("yrecv takes PORT [FOLDER]");
        return runmodemreceive(args[1], args.size() == 3 ? args[2] : "", modemprotocol::ymodem, false, false, baud);
    }
    if (mode == "send") {
        if (args.size() != 3) usageerror("send takes PORT FILE");
        return runsend(args[1], args[2], baud);
    }
    if (mode == "receive") {
        if (args.size() < 2 || args.size() > 3) usageerror("receive takes PORT [DIR]");
        return runreceive(args[1], args.size() == 3 ? args[2] : "", keepgoing, baud);
    }
    if (mode == "term") {
        if (args.size() != 2) usageerror("term takes PORT");
        openport(args[1], baud);
        return runterm();
    }
    if (mode == "pty" && ptyavailable()) {
        if (args.size() != 1) usageerror("pty takes no PORT");
        // baudgiven and not the rate decides, so naming the default 115200 is refused as well.
        if (baudgiven) usageerror("a pseudo-terminal has no baud rate");
        return runpty(link);
    }
    usageerror("unknown command " + mode);
}
