// Pages backed ahead of need: Windows has no call that commits and faults a
// range in for writing, so each page is written once, by an atomic OR of
// zero that leaves its byte as it was (a plain read would fault the page in
// for reading only, and the first write would fault again).
#include "base/resident.h"
#include <windows.h>

void makeresident(void* p, size_t n) {
    if (!p || n == 0) return;
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    size_t page = info.dwPageSize ? info.dwPageSize : 4096;
    char* c = static_cast<char*>(p);
    for (size_t at = 0; at < n; at += page) __atomic_fetch_or(c + at, char(0), __ATOMIC_RELAXED);
    __atomic_fetch_or(c + n - 1, char(0), __ATOMIC_RELAXED);
}
