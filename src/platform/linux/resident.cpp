// Pages backed ahead of need: one madvise asks the kernel to fault the whole
// range in at once (MADV_POPULATE_WRITE, Linux 5.14), several times cheaper
// than a fault per page. An older kernel answers EINVAL; then each page is
// written once, by an atomic add of zero that leaves its byte as it was.
#include "base/resident.h"
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

void makeresident(void* p, size_t n) {
    if (!p || n == 0) return;
    uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    if (page == 0 || (page & (page - 1)) != 0) page = 4096;
    uintptr_t from = uintptr_t(p) & ~(page - 1);
    uintptr_t to = (uintptr_t(p) + n + page - 1) & ~(page - 1);
    if (madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0) return;
    char* c = static_cast<char*>(p);
    for (uintptr_t at = 0; at < n; at += page) __atomic_fetch_add(c + at, char(0), __ATOMIC_RELAXED);
    __atomic_fetch_add(c + n - 1, char(0), __ATOMIC_RELAXED);
}
