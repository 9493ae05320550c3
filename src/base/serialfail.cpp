/*
 * Keeps the last recorded port failure per thread, so one thread's failure never overwrites
 * another's; code and gone flag are always set or cleared together.
 */
#include "base/serialfail.h"
#include "base/serialport.h"
#include <cerrno>
#include <cstring>

namespace {
thread_local int lasterr = 0;
thread_local bool lastgone = false;
} // namespace

int serialfail(int err, bool gone) {
    lasterr = err;
    lastgone = gone;
    errno = err;
    return -1;
}

void serialclearfail() {
    lasterr = 0;
    lastgone = false;
}

int serialerrno() { return lasterr; }
const char* serialerror() { return lasterr ? std::strerror(lasterr) : ""; }
bool serialgone() { return lastgone; }
