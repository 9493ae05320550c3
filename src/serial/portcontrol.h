// What the connection asks of an open port for its control lines and a
// break: the system's own calls (base/serialport.h), unless a test puts a
// double in to see the requests and give the answers it wants.
#pragma once
#include "base/serialport.h"

struct portcontrol {
    virtual ~portcontrol() = default;
    // As serialsetmodem, serialgetmodem and serialbreak, but answering 0 or
    // the errno-style reason (ENOTSUP: the device has no such line).
    virtual int setmodem(int fd, modemline line, bool on) = 0;
    virtual int getmodem(int fd, modemlines* m) = 0;
    virtual int sendbreak(int fd, int ms) = 0;
    // Waits ms milliseconds between two steps of a reset.
    virtual void wait(int ms) = 0;
};

// The system's calls. Stateless: one instance serves every connection.
portcontrol& systemcontrol();
