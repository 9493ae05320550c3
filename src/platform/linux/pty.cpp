// Kept apart from serialport.cpp: the C library's termios and the kernel's
// termios2 definitions cannot share one file.
#include "platform/pty.h"
#include <pty.h>
#include <termios.h>

bool ptyavailable() { return true; }

int ptyopen(int* master, int* slave) {
    if (openpty(master, slave, nullptr, nullptr, nullptr) != 0) return -1;
    struct termios t {};
    tcgetattr(*slave, &t);
    cfmakeraw(&t);
    tcsetattr(*slave, TCSANOW, &t);
    return 0;
}
