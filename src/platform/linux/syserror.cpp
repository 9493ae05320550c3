// The system's description of an error code.
#include "base/oserror.h"
#include <cstring>

std::string systemerror(int err) {
    char buf[256];
    // The GNU strerror_r answers a pointer, not always into buf.
    return strerror_r(err, buf, sizeof buf);
}
