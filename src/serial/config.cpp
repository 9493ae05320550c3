#include "serial/config.h"
#include "base/plainfile.h"
#include <cstdio>

bool readconfig(const char* path, char* name, size_t namecap, int32_t* baud) {
    char buf[configmax + 1];
    char token[configmax + 1];
    size_t len = 0;
    plainopen why;
    int fd = openplainread(path, &why);
    if (fd < 0 && why == plainopen::notregular) return false;
    if (fd >= 0) {
        long n = readplain(fd, buf, configmax);
        len = n > 0 ? size_t(n) : 0;
        closeplain(fd);
    }
    buf[len] = 0;
    int rate = 0;
    if (std::sscanf(buf, "%s %d", token, &rate) != 2) std::sscanf(defaultconfig, "%s %d", token, &rate);
    std::snprintf(name, namecap, "%s", token);
    *baud = rate;
    return true;
}
