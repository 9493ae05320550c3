// The serial line on Windows: a COM port opened exclusively for overlapped
// I/O, so that the reading thread and the writing thread never wait on each
// other, raw 8N1 through a DCB at any rate the driver takes.
//
// Reads: with every COMMTIMEOUTS field zero a read waits until it has all the
// bytes it asked for. What the driver already holds (ClearCommError says how
// much) is read at once by asking for exactly that. An empty line is waited
// for the documented way: an overlapped read of one byte, waited on together
// with the caller's wake-up event and timeout; it ends at the first byte (what
// came with it is taken at once), and when the wake-up or the time comes first
// it is cancelled with CancelIoEx. An idle line so costs nothing until a byte
// arrives. Wine (8.0) does the same: its pending serial read ends at the first
// byte and is cancelled as documented. The int descriptors of the interface
// are slots in a table that holds ports and wake-up events alike.
//
// Line settings go through the DCB: every change reads the DCB, changes its
// part and reads it back. DTR and RTS are set with EscapeCommFunction and
// the level is kept in the slot and written into every later DCB: a
// SetCommState with the DCB's old fDtrControl would otherwise raise a line
// the user had lowered (Wine re-applies the DCB's levels on every
// SetCommState; drivers differ).
#include "base/portlist.h"
#include "base/serialfail.h"
#include "base/serialport.h"
#include "platform/win32/comdevices.h"
#include "platform/win32/winerr.h"
#include <cctype>
#include <cerrno>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {
int fail(int err, bool gone = false) { return serialfail(err, gone); }

constexpr size_t readbuffer = 65536;      // bytes one read may take
constexpr DWORD drainstepms = 2;          // a draining line's queue is looked at this often

struct slot {
    HANDLE h = INVALID_HANDLE_VALUE;     // the port, or the wake-up event
    bool isport = false;
    std::atomic<int> baud{0};
    std::string name;                    // "COM7": what the port was opened as, without "\\.\"
    // The DCB's read, change, write and read back, and the levels below,
    // one caller at a time (the window thread sets lines while the serial
    // thread may set the rate).
    std::mutex linelock;
    int dtr = -1;                        // 1 on, 0 off, -1 never set by lumi: as the driver has it
    int rts = -1;
};

std::mutex tablelock;
std::vector<std::shared_ptr<slot>> table;

int addslot(std::shared_ptr<slot> s) {
    std::lock_guard<std::mutex> g(tablelock);
    for (size_t i = 0; i < table.size(); i++)
        if (!table[i]) {
            table[i] = std::move(s);
            return int(i);
        }
    table.push_back(std::move(s));
    return int(table.size() - 1);
}

std::shared_ptr<slot> find(int fd, bool port) {
    std::lock_guard<std::mutex> g(tablelock);
    if (fd < 0 || size_t(fd) >= table.size() || !table[size_t(fd)]) return nullptr;
    if (table[size_t(fd)]->isport != port) return nullptr;
    return table[size_t(fd)];
}

std::shared_ptr<slot> takeslot(int fd) {
    std::lock_guard<std::mutex> g(tablelock);
    if (fd < 0 || size_t(fd) >= table.size()) return nullptr;
    return std::move(table[size_t(fd)]);
}

// A read error on a port means it is no longer usable: unplugged adapters
// answer with one of several codes, a hung-up line with another.
int failread(DWORD err) { return fail(err == ERROR_INVALID_HANDLE ? EBADF : EIO, true); }

// "COM" (any case) and digits.
bool comname(const char* name) {
    if (_strnicmp(name, "COM", 3) != 0 || !name[3]) return false;
    for (const char* p = name + 3; *p; p++)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// "COM3" and "com12" name the port in the device namespace (only COM1 to
// COM9 have the short form); a full "\\.\" name is taken as it is.
std::wstring devicename(const char* path) {
    std::wstring w = widen(path);
    if (comname(path)) return L"\\\\.\\" + w;
    return w;
}

// The levels lumi has set, into a DCB about to be written. RTS under
// handshake belongs to the driver.
void keeplevels(const slot& s, DCB& d) {
    if (s.dtr >= 0) d.fDtrControl = s.dtr ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    if (s.rts >= 0 && d.fRtsControl != RTS_CONTROL_HANDSHAKE)
        d.fRtsControl = s.rts ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
}

BYTE paritycode(paritykind p) {
    switch (p) {
    case paritykind::none: break;
    case paritykind::odd: return ODDPARITY;
    case paritykind::even: return EVENPARITY;
    case paritykind::mark: return MARKPARITY;
    case paritykind::space: return SPACEPARITY;
    }
    return NOPARITY;
}

void setframe(DCB& d, const linesettings& s) {
    d.BaudRate = DWORD(s.baudrate);
    d.ByteSize = BYTE(s.bytesize);
    d.Parity = paritycode(s.parity);
    // Sent and received, never checked: a byte with a wrong parity bit is
    // passed on as it came, as on Linux.
    d.fParity = FALSE;
    // Two stop bits after 5 data bits are 1.5 on the UART itself (a 16550
    // makes 1.5 of them, and Linux asks it for nothing else); the Windows
    // serial driver refuses TWOSTOPBITS there and takes ONE5STOPBITS.
    if (s.stopbits == 2) d.StopBits = s.bytesize == 5 ? ONE5STOPBITS : TWOSTOPBITS;
    else d.StopBits = ONESTOPBIT;
    d.fOutxDsrFlow = FALSE;
    d.fDsrSensitivity = FALSE;
    if (d.fDtrControl == DTR_CONTROL_HANDSHAKE) d.fDtrControl = DTR_CONTROL_ENABLE;
    d.fOutxCtsFlow = s.flow == flowkind::rtscts;
    if (s.flow == flowkind::rtscts) d.fRtsControl = RTS_CONTROL_HANDSHAKE;
    else if (d.fRtsControl == RTS_CONTROL_HANDSHAKE || d.fRtsControl == RTS_CONTROL_TOGGLE) d.fRtsControl = RTS_CONTROL_ENABLE;
    d.fOutX = d.fInX = s.flow == flowkind::xonxoff;
    d.XonChar = 0x11;
    d.XoffChar = 0x13;
    // Some drivers hand out a DCB with both limits 0, which their own
    // SetCommState then refuses with XON/XOFF on: a quarter and an eighth
    // of the usual 4096-byte input buffer.
    if (d.XonLim == 0 && d.XoffLim == 0) {
        d.XonLim = 1024;
        d.XoffLim = 512;
    }
}

// Hardware flow as a DCB reads back: Wine reports CRTSCTS as fOutxCtsFlow
// alone and leaves fRtsControl at RTS_CONTROL_ENABLE.
bool handshake(const DCB& d) { return d.fOutxCtsFlow || d.fRtsControl == RTS_CONTROL_HANDSHAKE; }

linesettings frameof(const DCB& d) {
    linesettings s;
    s.baudrate = int32_t(d.BaudRate);
    s.bytesize = d.ByteSize >= 5 && d.ByteSize <= 8 ? d.ByteSize : 8;
    switch (d.Parity) {
    case ODDPARITY: s.parity = paritykind::odd; break;
    case EVENPARITY: s.parity = paritykind::even; break;
    case MARKPARITY: s.parity = paritykind::mark; break;
    case SPACEPARITY: s.parity = paritykind::space; break;
    default: s.parity = paritykind::none; break;
    }
    s.stopbits = d.StopBits == ONESTOPBIT ? 1 : 2;
    if (handshake(d)) s.flow = flowkind::rtscts;
    else if (d.fOutX || d.fInX) s.flow = flowkind::xonxoff;
    return s;
}

// Within 3%: drivers round a rate to what their clock can make.
bool rateclose(DWORD got, int32_t want) {
    long long diff = (long long)got - want;
    if (diff < 0) diff = -diff;
    return got != 0 && diff * 100 <= (long long)want * 3;
}

bool sameframe(const DCB& got, const DCB& want, int32_t baud) {
    return got.ByteSize == want.ByteSize && got.Parity == want.Parity && got.StopBits == want.StopBits &&
           handshake(got) == handshake(want) && bool(got.fOutX) == bool(want.fOutX) &&
           bool(got.fInX) == bool(want.fInX) && rateclose(got.BaudRate, baud);
}

// A SetCommState refused for its values, or a port that stopped answering.
int failstate(DWORD err) { return err == ERROR_INVALID_PARAMETER ? fail(EINVAL) : fail(EIO, true); }

// A control the device does not have (no modem lines, no break): drivers
// answer with one of these.
int failcontrol(DWORD err) {
    if (err == ERROR_INVALID_FUNCTION || err == ERROR_NOT_SUPPORTED || err == ERROR_INVALID_PARAMETER ||
        err == ERROR_CALL_NOT_IMPLEMENTED)
        return fail(ENOTSUP);
    return fail(errnofromwin(err), true);
}

bool setline(HANDLE h, int baud, bool whole) {
    DCB dcb;
    std::memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(h, &dcb)) return false;
    dcb.BaudRate = DWORD(baud);
    if (whole) {
        // Raw 8N1: no parity check or replacement, no XON/XOFF (the transfer
        // frames carry 0x11 and 0x13 as data), NUL bytes kept, an error never
        // stops the line. The modem lines stay as the driver has them.
        dcb.fBinary = TRUE;
        dcb.fParity = FALSE;
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fErrorChar = FALSE;
        dcb.fNull = FALSE;
        dcb.fAbortOnError = FALSE;
    }
    return SetCommState(h, &dcb) != 0;
}

// The event each thread's reads wait on, made once per thread: making one
// for every read would cost a trip to the system (to the Wine server under
// Wine) per read. A port is read by one thread at a time.
HANDLE readevent() {
    struct holder {
        HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ~holder() {
            if (h) CloseHandle(h);
        }
    };
    thread_local holder event;
    return event.h;
}

// One read that takes what the driver holds and returns at once, into buf.
// The count (0: nothing there), or -1 when the port failed.
long readnow(slot& s, void* buf, size_t n) {
    // Only what the driver says it holds is asked for, so the read never
    // waits (a read waits for all it asked for).
    COMSTAT cs{};
    DWORD errs = 0;
    if (!ClearCommError(s.h, &errs, &cs)) return failread(GetLastError());
    if (cs.cbInQue == 0) return 0;
    if (n > cs.cbInQue) n = cs.cbInQue;
    if (n > readbuffer) n = readbuffer;
    HANDLE event = readevent();
    if (!event) return fail(ENOMEM);
    OVERLAPPED ov{};
    ov.hEvent = event;
    DWORD got = 0;
    bool ok = ReadFile(s.h, buf, DWORD(n), &got, &ov) ||
              (GetLastError() == ERROR_IO_PENDING && GetOverlappedResult(s.h, &ov, &got, TRUE));
    if (!ok) return failread(GetLastError());
    return long(got);
}

// Waits up to waitms (INFINITE: without limit) for the first byte of an
// empty line, or until wake (null for none) is set; then takes what came,
// at most n bytes. The count, 0 when nothing came, -1 when the port failed.
long readwait(slot& s, char* buf, size_t n, DWORD waitms, HANDLE wake) {
    HANDLE event = readevent();
    if (!event) return fail(ENOMEM);
    OVERLAPPED ov{};
    ov.hEvent = event;
    DWORD got = 0;
    if (!ReadFile(s.h, buf, 1, &got, &ov)) {
        DWORD e = GetLastError();
        if (e != ERROR_IO_PENDING) return failread(e);
        HANDLE events[2] = {event, wake};
        DWORD r = WaitForMultipleObjects(wake ? 2 : 1, events, FALSE, waitms);
        bool cancelled = r != WAIT_OBJECT_0;
        // The read must be over before ov and buf go: a cancel that comes
        // too late leaves the byte it read.
        if (cancelled) CancelIoEx(s.h, &ov);
        if (!GetOverlappedResult(s.h, &ov, &got, TRUE)) {
            e = GetLastError();
            if (cancelled && e == ERROR_OPERATION_ABORTED) return 0;
            return failread(e);
        }
    }
    if (got == 0) return 0;
    // The rest of what came with the first byte; a failure there shows at
    // the next read, after this byte.
    long more = n > 1 ? readnow(s, buf + 1, n - 1) : 0;
    return 1 + (more > 0 ? more : 0);
}

} // namespace

int serialopen(const char* path, int baud) {
    if (!path || !*path || baud <= 0) return fail(EINVAL);
    std::wstring name = devicename(path);
    if (name.empty()) return fail(ENOENT);
    // No sharing: a second program on the same line would steal bytes.
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        // A folder answers "access denied" too, but says what it is.
        DWORD attributes = GetFileAttributesW(name.c_str());
        if (e == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return fail(EISDIR);
        // A port that another program holds answers "access denied".
        if (e == ERROR_ACCESS_DENIED || e == ERROR_SHARING_VIOLATION) return fail(EBUSY);
        return fail(errnofromwin(e));
    }
    DCB probe;
    probe.DCBlength = sizeof probe;
    if (GetFileType(h) != FILE_TYPE_CHAR || !GetCommState(h, &probe)) {
        CloseHandle(h);
        return fail(ENOTTY);
    }
    if (!setline(h, baud, true)) {
        CloseHandle(h);
        return fail(EINVAL);
    }
    // No driver timeouts: a read waits for all it asked for (the reads ask
    // for what is there, or wait for one byte), a write for all of its bytes
    // (serialwrite watches for stalls).
    COMMTIMEOUTS t{};
    if (!SetCommTimeouts(h, &t)) {
        int e = errnofromwin(GetLastError());
        CloseHandle(h);
        return fail(e);
    }
    auto s = std::make_shared<slot>();
    s->h = h;
    s->isport = true;
    s->baud = baud;
    s->name = path;
    if (s->name.compare(0, 4, "\\\\.\\") == 0) s->name.erase(0, 4);
    serialclearfail();
    return addslot(std::move(s));
}

int serialsetbaud(int fd, int baud) {
    if (baud <= 0) return fail(EINVAL);
    std::shared_ptr<slot> s = find(fd, true);
    if (!s) return fail(EBADF);
    std::lock_guard<std::mutex> g(s->linelock);
    if (!setline(s->h, baud, false)) {
        DWORD e = GetLastError();
        return e == ERROR_INVALID_PARAMETER ? fail(EINVAL) : fail(EIO, true);
    }
    s->baud = baud;
    return 0;
}

int serialsetline(int fd, const linesettings& settings) {
    if (!linevalid(settings)) return fail(EINVAL);
    std::shared_ptr<slot> s = find(fd, true);
    if (!s) return fail(EBADF);
    std::lock_guard<std::mutex> g(s->linelock);
    DCB before;
    std::memset(&before, 0, sizeof before);
    before.DCBlength = sizeof before;
    if (!GetCommState(s->h, &before)) return fail(EIO, true);
    DCB want = before;
    setframe(want, settings);
    keeplevels(*s, want);
    if (!SetCommState(s->h, &want)) {
        DWORD e = GetLastError();
        SetCommState(s->h, &before);
        return failstate(e);
    }
    DCB got;
    std::memset(&got, 0, sizeof got);
    got.DCBlength = sizeof got;
    if (!GetCommState(s->h, &got)) return fail(EIO, true);
    if (!sameframe(got, want, settings.baudrate)) {
        SetCommState(s->h, &before);
        return fail(EINVAL);
    }
    s->baud = settings.baudrate;
    return 0;
}

int serialgetline(int fd, linesettings* out) {
    std::shared_ptr<slot> s = find(fd, true);
    if (!s) return fail(EBADF);
    DCB d;
    std::memset(&d, 0, sizeof d);
    d.DCBlength = sizeof d;
    if (!GetCommState(s->h, &d)) return fail(EIO, true);
    *out = frameof(d);
    return 0;
}

int serialsetcontrol(int fd, controlline line, bool on) {
    std::shared_ptr<slot> s = find(fd, true);
    if (!s) return fail(EBADF);
    std::lock_guard<std::mutex> g(s->linelock);
    DWORD function = line == controlline::dtr ? (on ? SETDTR : CLRDTR) : (on ? SETRTS : CLRRTS);
    if (!EscapeCommFunction(s->h, function)) return failcontrol(GetLastError());
    (line == controlline::dtr ? s->dtr : s->rts) = on ? 1 : 0;
    // The level into the DCB as well, so that the next SetCommState (a
    // change of rate) keeps it.
    DCB d;
    std::memset(&d, 0, sizeof d);
    d.DCBlength = sizeof d;
    if (!GetCommState(s->h, &d)) return fail(EIO, true);
    keeplevels(*s, d);
    if (!SetCommState(s->h, &d)) return failstate(GetLastError());
    return 0;
}

int serialgetcontrol(int fd, controllines* m) {
    std::shared_ptr<slot> s = find(fd, true);
    if (!s) return fail(EBADF);
    DWORD bits = 0;
    if (!GetCommModemStatus(s->h, &bits)) return failcontrol(GetLastError());
    m->cts = bits & MS_CTS_ON;
    m->dsr = bits & MS_DSR_ON;
    m->ri = bits & MS_RING_ON;
    m->dcd = bits & MS_RLSD_ON;
    // Windows reads back no output line: what lumi set, else what the DCB
    // says the driver does.
    std::lock_guard<std::mutex> g(s->linelock);
    DCB d;
    std::memset(&d, 0, sizeof d);
    d.DCBlength = sizeof d;
    bool known = GetCommState(s->h, &d) != 0;
    m->dtr = s->dtr >= 0 ? s->dtr == 1 : known && d.fDtrControl != DTR_CONTROL_DISABLE;
    m->rts = s->rts >= 0 ? s->rts == 1 : known && d.fRtsControl != RTS_CONTROL_DISABLE;
    return 0;
}

int serialbreak(int fd, int ms) {
    if (ms < 1 || ms > breakmaxms) return fail(EINVAL);
    std::shared_ptr<slot> s = find(fd, true);
    if (!s) return fail(EBADF);
    if (!SetCommBreak(s->h)) return failcontrol(GetLastError());
    Sleep(DWORD(ms));
    // A line left in break looks dead to the peer: one more try.
    if (!ClearCommBreak(s->h) && !ClearCommBreak(s->h)) return fail(EIO, true);
    return 0;
}

namespace {
deviceidentity comidentity(const std::string& port) {
    for (const portentry& p : setupapiports())
        if (_stricmp(p.name.c_str(), port.c_str()) == 0 && !p.identity.kind.empty()) return p.identity;
    // Wine, com0com and drivers that register no device: only the name.
    std::string name = port;
    for (char& c : name) c = char(std::toupper(uint8_t(c)));
    return {"com", name};
}
} // namespace

deviceidentity portidentity(int fd) {
    std::shared_ptr<slot> s = find(fd, true);
    if (!s) return {};
    return comidentity(s->name);
}

// Opening a COM port another program holds is refused, so nothing is
// changed by an open: the path is looked at as a name only, "\\.\COM7"
// as COM7, and only a name SetupAPI knows says more than itself.
deviceidentity pathidentity(const char* path) {
    if (!path) return {};
    std::string name = path;
    if (name.compare(0, 4, "\\\\.\\") == 0) name.erase(0, 4);
    return comidentity(name);
}

long serialread(int fd, void* buf, size_t n, int timeoutms, int wakefd) {
    std::shared_ptr<slot> s = find(fd, true);
    if (!s) return fail(EBADF);
    if (n == 0) return 0;
    long got = readnow(*s, buf, n);
    if (got != 0 || timeoutms == 0) return got;
    std::shared_ptr<slot> wake = find(wakefd, false);
    if (wake && WaitForSingleObject(wake->h, 0) == WAIT_OBJECT_0) return 0;
    return readwait(*s, static_cast<char*>(buf), n, timeoutms < 0 ? INFINITE : DWORD(timeoutms),
                    wake ? wake->h : nullptr);
}

int serialwrite(int fd, const void* buf, size_t n, int stallms, size_t* done) {
    if (done) *done = 0;
    std::shared_ptr<slot> s = find(fd, true);
    if (!s) return fail(EBADF);
    const char* p = static_cast<const char*>(buf);
    size_t sent = 0;
    int result = 0;
    // About 100 ms of the line per write, so a caller that gives up after a
    // stall learns how far the bytes got.
    size_t chunk = size_t(s->baud) / 100;
    if (chunk < 64) chunk = 64;
    OVERLAPPED ov{};
    ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!ov.hEvent) return fail(ENOMEM);
    while (sent < n && result == 0) {
        DWORD want = DWORD(n - sent < chunk ? n - sent : chunk), w = 0;
        ResetEvent(ov.hEvent);
        if (!WriteFile(s->h, p + sent, want, &w, &ov)) {
            DWORD e = GetLastError();
            if (e != ERROR_IO_PENDING) {
                result = fail(EIO, true);
                break;
            }
            // Waits while the driver's queue still moves; a queue that took
            // nothing for stallms is a stalled line.
            DWORD lastqueue = MAXDWORD;
            for (;;) {
                DWORD r = WaitForSingleObject(ov.hEvent, stallms < 0 ? INFINITE : DWORD(stallms));
                if (r == WAIT_OBJECT_0) break;
                COMSTAT cs{};
                DWORD errs = 0;
                bool known = ClearCommError(s->h, &errs, &cs) != 0;
                if (known && cs.cbOutQue < lastqueue && lastqueue != MAXDWORD) {
                    lastqueue = cs.cbOutQue;
                    continue;
                }
                if (known && lastqueue == MAXDWORD) {
                    lastqueue = cs.cbOutQue;
                    if (cs.cbOutQue < want) continue;
                }
                CancelIoEx(s->h, &ov);
                break;
            }
            if (!GetOverlappedResult(s->h, &ov, &w, TRUE)) {
                e = GetLastError();
                sent += w;
                result = e == ERROR_OPERATION_ABORTED ? fail(ETIMEDOUT) : fail(EIO, true);
                break;
            }
        }
        sent += w;
        if (w == 0) result = fail(ETIMEDOUT);
    }
    CloseHandle(ov.hEvent);
    if (done) *done = sent;
    return result;
}

int serialdrain(int fd, int waitms) {
    std::shared_ptr<slot> s = find(fd, true);
    if (!s) return fail(EBADF);
    // The queue is watched rather than flushed with FlushFileBuffers, which
    // has no limit: a line that flow control holds off never empties.
    ULONGLONG start = GetTickCount64();
    for (;;) {
        COMSTAT cs{};
        DWORD errs = 0;
        if (!ClearCommError(s->h, &errs, &cs)) return fail(EIO, true);
        if (cs.cbOutQue == 0) break;
        if (GetTickCount64() - start >= ULONGLONG(waitms)) return fail(ETIMEDOUT);
        Sleep(drainstepms);
    }
    // The driver's queue is empty; the UART's own buffer (16 bytes) still
    // goes out at the line's rate.
    int fifoms = s->baud > 0 ? (16 * 10 * 1000 + s->baud - 1) / s->baud : 0;
    if (fifoms > 0) Sleep(DWORD(fifoms));
    return 0;
}

int serialclose(int fd) {
    std::shared_ptr<slot> s = find(fd, true);
    if (!s) return fail(EBADF);
    s = takeslot(fd);
    // A read still waiting on the line (another thread's) ends now, before
    // the handle goes.
    CancelIoEx(s->h, nullptr);
    if (!CloseHandle(s->h)) return fail(errnofromwin(GetLastError()));
    return 0;
}

int wakeopen() {
    auto s = std::make_shared<slot>();
    s->h = CreateEventW(nullptr, TRUE, FALSE, nullptr);   // stays set until drained
    if (!s->h) return -1;
    return addslot(std::move(s));
}

void wakepost(int wakefd) {
    if (std::shared_ptr<slot> s = find(wakefd, false)) SetEvent(s->h);
}

void wakedrain(int wakefd) {
    if (std::shared_ptr<slot> s = find(wakefd, false)) ResetEvent(s->h);
}

void wakeclose(int wakefd) {
    if (find(wakefd, false))
        if (std::shared_ptr<slot> s = takeslot(wakefd)) CloseHandle(s->h);
}
