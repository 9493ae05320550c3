// The system's description of an errno-style code (the C runtime's words,
// plain ASCII, which UTF-8 covers).
#include "base/oserror.h"
#include <cstring>

std::string systemerror(int err) {
    char buf[256] = {};
    if (strerror_s(buf, sizeof buf, err) != 0) return "error " + std::to_string(err);
    return buf;
}
