/*
 * Gives wall-clock times as local text, and a millisecond count that setting the clock does not
 * shift.
 */
#include "base/clock.h"
#include <cstdio>
#include <ctime>

void clocktext(char* out) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // The remainders cap the field widths at 12 characters plus the terminator; 61 admits a leap
    // second.
    std::snprintf(out, clocktextsize, "%02u:%02u:%02u.%03u", unsigned(local.tm_hour) % 24u,
                  unsigned(local.tm_min) % 60u, unsigned(local.tm_sec) % 61u,
                  unsigned(now.tv_nsec / 1000000) % 1000u);
}

std::string localdatetime(int64_t t) {
    char buf[128] = {};
    time_t when = time_t(t);
    struct tm tm {};
    // A failed conversion leaves buf zeroed, so the result is empty.
    if (localtime_r(&when, &tm)) strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

int64_t steadyms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 2 s and 5000000 ns give 2005.
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
