// The clock on Windows: local time from the system, a steady tick count.
#include "base/clock.h"
#include <cstdio>
#include <ctime>
#include <windows.h>

void clocktext(char* out) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    std::snprintf(out, clocktextsize, "%02u:%02u:%02u.%03u", unsigned(t.wHour) % 24u,
                  unsigned(t.wMinute) % 60u, unsigned(t.wSecond) % 61u,
                  unsigned(t.wMilliseconds) % 1000u);
}

std::string localdatetime(int64_t t) {
    char buf[128] = {};
    __time64_t when = t;
    struct tm tm {};
    if (_localtime64_s(&tm, &when) == 0) strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

int64_t steadyms() { return int64_t(GetTickCount64()); }
