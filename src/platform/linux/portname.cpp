// Port names on Linux: lumi.txt's "COM3" is the third serial port of the
// machine, /dev/ttyS2; other names are device names under /dev or paths.
#include "base/serialport.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Case-insensitive "COM" at the start of a name.
bool comprefix(const char* name) {
    const char* com = "COM";
    for (int i = 0; i < 3; i++)
        if (name[i] != com[i] && name[i] != com[i] + ('a' - 'A')) return false;
    return true;
}
} // namespace

bool portpath(const char* name, char* path, size_t cap) {
    int n;
    if (name[0] == '/') {
        n = std::snprintf(path, cap, "%s", name);
    } else if (comprefix(name) && name[3] && std::strspn(name + 3, "0123456789") == std::strlen(name + 3) &&
               std::strlen(name + 3) <= 9 && std::atoi(name + 3) >= 1) {
        n = std::snprintf(path, cap, "/dev/ttyS%d", std::atoi(name + 3) - 1);
    } else {
        n = std::snprintf(path, cap, "/dev/%s", name);
    }
    return n >= 0 && size_t(n) < cap;
}
