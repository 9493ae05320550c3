// The byte layouts of the transfer exchange, free of any port or window.
//
// Frame (300 bytes, integers little-endian two's complement):
//   0   2  F7 FE
//   2   8  transfer identity (signed 64)
//   10  8  index: -1 for the header, k for data packet k
//   header:  18 8 file size (signed 64), 26 100 file name (zero padded, not
//            terminated when it fills all 100), 126 74 zero, 200 48 status
//            record, 248 50 zero
//   data:    18 280 file bytes k*280 ... k*280+279
//   298 2  F7 FC
// Status record (48 bytes): 0 device u32, 4 inode u16, 6 mode u16, 8 links
// s16, 10 uid s16, 12 gid s16, 14 padding, 16 rdev u32, 20 size s32,
// 24 access time s64, 32 modification time s64, 40 creation time s64
// (seconds since 1970 UTC). Wider values are cut to the field's width.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct fileinfo;

constexpr int frameid_at = 2;
constexpr int frameindex_at = 10;
constexpr int framesize_at = 18;
constexpr int framedata_at = 18;
constexpr int framename_at = 26;
constexpr int framenamebytes = 100;
constexpr int framestat_at = 200;
constexpr int frameend_at = 298;
constexpr int stat_atime_at = 24;
constexpr int stat_mtime_at = 32;
constexpr int stat_ctime_at = 40;

// The question-mark line that surrounds a transfer: 19 '?' and a line feed.
constexpr char questionline[] = "???????????????????\n";
constexpr int questionlinebytes = 20;
constexpr int questionlines = 16;

void putle(uint8_t* p, uint64_t v, int bytes);
uint64_t getle(const uint8_t* p, int bytes);
inline int64_t get64(const uint8_t* p) { return int64_t(getle(p, 8)); }

// Both markers in place.
bool isframe(const uint8_t* f);
inline int64_t frameid(const uint8_t* f) { return get64(f + frameid_at); }
inline int64_t frameindex(const uint8_t* f) { return get64(f + frameindex_at); }

// The part of a path after its last '/' or '\' (bytes 2F and 5C), as both
// sides form the name that travels.
const char* lastcomponent(const char* path);

// The transfer identity: start from size (already sign-extended from 32 bits
// by the caller), then for each byte of name and then of timetext multiply by
// 15 and add the byte as a signed 8-bit value, wrapping modulo 2^64.
int64_t transferidentity(int64_t size, const char* name, const char* timetext);

// "%Y-%m-%d %H:%M:%S" of t in local time, the text the identity covers.
std::string modtimetext(int64_t t);

// The 48-byte record from what the system knows of the file; the creation
// field carries its status-change time.
void fillstatrecord(uint8_t* rec, const fileinfo& st);
inline int64_t recordtime(const uint8_t* rec, int at) { return get64(rec + at); }

// Header frame: clears bytes 2..297 and fills them; name is cut to 100 bytes.
void makeheader(uint8_t* f, int64_t id, int64_t size, const char* name, const uint8_t* rec);
// Sets the index of a data frame whose other bytes are already in place.
void setindex(uint8_t* f, int64_t index);
