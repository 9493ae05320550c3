// Pages backed ahead of need: Windows has no call that commits and faults a
// range in for writing, so each page is written once, by an interlocked OR
// of zero that leaves its byte as it was.
#include "base/resident.h"
#include <windows.h>

void makeresident(void* p, size_t n) {
    if (!p || n == 0) return;
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    size_t page = info.dwPageSize ? info.dwPageSize : 4096;
    char* c = static_cast<char*>(p);
    for (size_t at = 0; at < n; at += page) InterlockedOr8(c + at, 0);
    InterlockedOr8(c + n - 1, 0);
}
