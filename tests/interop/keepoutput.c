/* Loaded into lrzsz for the tests over ptys (LD_PRELOAD): a flush of the
 * output queue (TCOFLUSH, TCIOFLUSH) leaves what was written alone.
 *
 * lrzsz ends with tcdrain() and then a flush of both queues. On a serial
 * port the drain has already put every byte on the wire, so the flush drops
 * nothing that was written. On a pty the drain returns at once and the
 * flush empties the buffer of the master side: the last ACK, or the CAN of
 * a cancel, is lost whenever the other end has not read it in those few
 * microseconds. With this the line behaves as a serial line does. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <termios.h>

static int keep(int queue) { return queue == TCOFLUSH ? -1 : queue == TCIOFLUSH ? TCIFLUSH : queue; }

int tcflush(int fd, int queue) {
    static int (*real)(int, int);
    if (!real) real = (int (*)(int, int))dlsym(RTLD_NEXT, "tcflush");
    queue = keep(queue);
    return queue < 0 ? 0 : real(fd, queue);
}

int ioctl(int fd, unsigned long request, ...) {
    static int (*real)(int, unsigned long, ...);
    va_list ap;
    va_start(ap, request);
    void *arg = va_arg(ap, void *);
    va_end(ap);
    if (!real) real = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
    if (request == TCFLSH) {
        int queue = keep((int)(long)arg);
        if (queue < 0) return 0;
        arg = (void *)(long)queue;
    }
    return real(fd, request, arg);
}
