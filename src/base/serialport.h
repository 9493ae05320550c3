// The serial line on a POSIX terminal device. This file and its .cpp are the
// only code in lumi that calls termios or ioctl on a tty; lumi's serial link
// and the command-line peer both go through it.
//
// Principles of operation
//   A port is a plain file descriptor, opened non-blocking so that an open
//   never waits for carrier and a read or write never blocks the caller
//   longer than its own timeout. The line is raw: 8 data bits, no parity,
//   one stop bit, receiver on, no echo, no line editing, no CR/LF or other
//   translation, no signal characters and no XON/XOFF, so every byte passes
//   as it is, in both directions. The modem lines and hardware flow control
//   (CLOCAL, HUPCL, CRTSCTS) are left as the driver has them until
//   serialsetline and serialsetmodem set them.
//   Any positive baud rate can be set: Linux takes an exact rate with
//   termios2 and BOTHER, not only the standard Bnnn codes.
//
// Line settings
//   serialopen sets the raw 8N1 line above; serialsetline then sets the frame
//   and the flow control the user chose, all of them or none: it reads the
//   settings back and, where the driver changed any (a USB bridge without 5
//   data bits, mark parity or two stop bits quietly puts its own in), puts the
//   previous ones back and fails with EINVAL. Parity is sent and received but
//   not checked: a byte that arrives with a wrong parity bit is passed on as
//   it came, not replaced.
//   The control lines DTR and RTS, and a break, are set by the calls below.
//   A device that has no such lines (a pseudo-terminal) fails with ENOTSUP,
//   so that the user can be told the port cannot do it rather than that
//   something broke.
//
// Errors
//   Every function answers -1 (or a count) and never throws. On -1 the reason
//   stays in serialerrno() / serialerror() of the calling thread until that
//   thread's next failure. serialgone() tells whether that reason means the
//   device has gone away (USB adapter unplugged, pty peer closed, hangup):
//   such a descriptor will never work again and should be closed.
//   Interrupted calls (EINTR) are retried inside.
#pragma once
#include "base/linesettings.h"
#include <cstddef>

// Opens the device at path read/write, without becoming its controlling
// terminal, exclusively (TIOCEXCL: a second open by another program fails
// with EBUSY) and under an exclusive flock (a line another program has
// locked fails with EBUSY too), raw 8N1 at baud. Answers the descriptor, or
// -1 (nothing stays open then). A path that is not a terminal fails with
// ENOTTY; a rate the driver refuses, with EINVAL.
int serialopen(const char* path, int baud);

// The path serialopen takes for a port name as lumi.txt gives it. On Linux:
// "/..." as it is, COMn (n >= 1) as /dev/ttyS<n-1>, anything else
// /dev/<name>. On Windows: the name as it is ("COM12", or a full "\\.\"
// name), since serialopen takes COM names there. False when it does not fit.
bool portpath(const char* name, char* path, size_t cap);

// Sets both directions of the line to baud (> 0), leaving everything else.
// 0, or -1 (EINVAL for a rate of 0 or less, or what the driver refuses).
int serialsetbaud(int fd, int baud);

// Sets rate, data bits, parity, stop bits and flow control of an open port
// as s says (linevalid(s) must hold, else EINVAL). Bytes still queued for
// output go out with the new settings: the call does not wait for them
// (a line held off by flow control would keep it waiting for ever).
// Answers 0 when the port reads back exactly s, the rate within 3% (drivers
// round a rate to what their clock can make). Otherwise -1 with the port's
// previous settings in place again: EINVAL when the driver refused or changed
// any of them, or the reason the port failed.
int serialsetline(int fd, const linesettings& s);

// The settings of an open port as the driver holds them, into *s. Settings
// lumi never makes (1.5 stop bits, DSR/DTR flow) read as their nearest kind.
// 0, or -1.
int serialgetline(int fd, linesettings* s);

// Puts DTR or RTS on (asserted) or off. On Windows the level also goes into
// the port's DCB, so that a later change of the rate or settings keeps it.
// 0, or -1: ENOTSUP when the device has no control lines (a pseudo-terminal).
// With rtscts flow control the driver drives RTS: setting it then is the
// caller's mistake, and what happens depends on the driver.
int serialsetmodem(int fd, modemline line, bool on);

// The levels of the control lines: the two lumi drives and the four it reads.
struct modemlines {
    bool dtr = false;   // as last set (Windows cannot read them back)
    bool rts = false;
    bool cts = false;
    bool dsr = false;
    bool dcd = false;   // carrier detect
    bool ri = false;    // ring indicator
};
// Reads them into *m. 0, or -1: ENOTSUP when the device has none.
int serialgetmodem(int fd, modemlines* m);

constexpr int breakmaxms = 10000;   // the longest break serialbreak sends

// Holds the line in break (continuous space) for ms milliseconds (1 to
// breakmaxms, else EINVAL), then releases it; the caller waits that long. The
// caller keeps writes away meanwhile. 0, or -1: ENOTSUP when the device
// cannot send a break (a pseudo-terminal, which accepts the request but
// sends nothing).
int serialbreak(int fd, int ms);

// Waits up to timeoutms (0: not at all, < 0: without limit) for bytes, then
// reads what is waiting, at most n bytes, with one read call.
// Answers the count (> 0), 0 when nothing came within the time or when wakefd
// (another descriptor, -1 for none) became readable first, or -1. wakefd is
// only polled, never read: draining it is the caller's affair.
// A hung-up line answers -1 with serialgone() true; bytes that arrived before
// the hangup are answered first, as far as the driver still holds them.
long serialread(int fd, void* buf, size_t n, int timeoutms, int wakefd);

// Writes all n bytes, going on after short writes. Gives up when the line
// takes no byte for stallms (< 0: never), answering -1 with ETIMEDOUT.
// Answers 0 when all bytes went to the driver, else -1. *done, when given,
// receives the number of bytes that did go out in either case.
int serialwrite(int fd, const void* buf, size_t n, int stallms, size_t* done);

// Releases the exclusive claim and closes the descriptor. 0, or -1.
int serialclose(int fd);

int serialerrno();            // errno-style code of this thread's last failure
const char* serialerror();    // its text (English), "" when none
bool serialgone();            // that failure means the device is gone

// A wake-up for a thread waiting in serialread: a descriptor to pass as its
// wakefd. wakeopen answers it, or -1 when none can be made (a waiting read
// then runs to its own timeout). wakepost makes it readable, so the waiting
// read returns 0 at once; wakedrain spends what was posted. All three accept
// -1 and then do nothing. Any thread.
int wakeopen();
void wakepost(int wakefd);
void wakedrain(int wakefd);
void wakeclose(int wakefd);
