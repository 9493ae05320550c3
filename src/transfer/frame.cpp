/*
 * Packs and unpacks the transfer frames one byte at a time, so the host's byte order and struct
 * padding do not matter. putle and getle carry the integers; fillstatrecord uses them for the
 * status record, which makeheader then copies into a header frame. Callers provide buffers with
 * room for the whole frame or record.
 */
#include "transfer/frame.h"
#include "base/clock.h"
#include "base/plainfile.h"
#include "transfer/transfer.h"
#include <cstring>

void putle(uint8_t* p, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; i++) p[i] = uint8_t(v >> (8 * i));
}

uint64_t getle(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    // Starts at the highest byte: F7 01 gives 1, then 1 * 256 + 247 = 503.
    for (int i = bytes - 1; i >= 0; i--) v = (v << 8) | p[i];
    return v;
}

bool isframe(const uint8_t* f) {
    return f[0] == 0xF7 && f[1] == 0xFE && f[frameend_at] == 0xF7 && f[frameend_at + 1] == 0xFC;
}

const char* lastcomponent(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; p++)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

int64_t transferidentity(int64_t size, const char* name, const char* timetext) {
    // Unsigned arithmetic: the sum is meant to wrap.
    uint64_t id = uint64_t(size);
    // Size 2, name "A" and an empty time give 2 * 15 + 65 = 95. The int8_t cast makes byte C4 add
    // -60 even where char is unsigned.
    for (const char* p = name; *p; p++) id = id * 15 + uint64_t(int64_t(int8_t(*p)));
    for (const char* p = timetext; *p; p++) id = id * 15 + uint64_t(int64_t(int8_t(*p)));
    return int64_t(id);
}

std::string modtimetext(int64_t t) { return localdatetime(t); }

void fillstatrecord(uint8_t* rec, const fileinfo& st) {
    std::memset(rec, 0, statrecordsize);
    putle(rec + 0, st.device, 4);
    // Only the low 16 bits travel: inode 70000 is stored as 4464.
    putle(rec + 4, st.inode, 2);
    putle(rec + 6, st.mode, 2);
    putle(rec + 8, st.links, 2);
    putle(rec + 10, st.uid, 2);
    putle(rec + 12, st.gid, 2);
    putle(rec + 16, st.rdev, 4);
    putle(rec + 20, uint64_t(st.size), 4);
    putle(rec + stat_atime_at, uint64_t(st.atime), 8);
    putle(rec + stat_mtime_at, uint64_t(st.mtime), 8);
    putle(rec + stat_ctime_at, uint64_t(st.ctime), 8);
}

void makeheader(uint8_t* f, int64_t id, int64_t size, const char* name, const uint8_t* rec) {
    std::memset(f + 2, 0, size_t(frameend_at - 2));
    f[0] = 0xF7;
    f[1] = 0xFE;
    putle(f + frameid_at, uint64_t(id), 8);
    putle(f + frameindex_at, uint64_t(int64_t(-1)), 8);
    putle(f + framesize_at, uint64_t(size), 8);
    // A shorter name is ended by the zeros set above; one of 100 bytes or more fills the field
    // without a terminator.
    size_t n = strnlen(name, framenamebytes);
    std::memcpy(f + framename_at, name, n);
    std::memcpy(f + framestat_at, rec, statrecordsize);
    f[frameend_at] = 0xF7;
    f[frameend_at + 1] = 0xFC;
}

void setindex(uint8_t* f, int64_t index) { putle(f + frameindex_at, uint64_t(index), 8); }
