// Port names on Windows: lumi.txt names the port as Windows does ("COM3",
// "COM12", or a full "\\.\" device name), and serialopen takes those names
// itself, so the name is the path.
#include "base/serialport.h"
#include <cstdio>

bool portpath(const char* name, char* path, size_t cap) {
    int n = std::snprintf(path, cap, "%s", name);
    return n >= 0 && size_t(n) < cap;
}
