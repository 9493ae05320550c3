// The input method's dictionaries, built into the program from data/ime.
//
// Codes are 8 bytes: lowercase letters, then zero bytes. "Code order" is the
// order of those 8 bytes read as an unsigned little-endian number, so shorter
// codes come first and, among equal lengths, the last letter decides first.
// Texts are GBK; every character of the tables takes two bytes.
#pragma once
#include <cstdint>

struct imetables {
    const uint8_t* chartable = nullptr;       // charcount x 2 bytes; index = character number
    int32_t charcount = 0;
    const uint8_t* pinyincodes = nullptr;     // charcount x 8, code order
    const int32_t* pinyinchars = nullptr;     // charcount, parallel: character numbers
    const int32_t* hintchars = nullptr;       // charcount, code order of hintcodes
    const uint8_t* hintcodes = nullptr;       // charcount x 8, parallel: wubi codes
    const uint8_t* wubitext = nullptr;        // all entry texts back to back
    int32_t wubicount = 0;
    const int32_t* wubioffsets = nullptr;     // wubicount + 1; entry i is [off[i], off[i+1])
    const uint8_t* wubicodes = nullptr;       // wubicount x 8

    // Indexes over the tables above. They only shorten the scans: every
    // lookup gives what a scan of the whole table in its order gives.
    const int32_t* hintrecord = nullptr;      // per character number: its first hint record
    const int32_t* assocfirst = nullptr;      // per GB2312 hanzi slot: its first 4 entries, -1 = none
    bool assoccomplete = false;               // every entry begins with a GB2312 hanzi
};

// The slot of a GB2312 hanzi (lead B0-F7, trail A1-FE) in assocfirst, or -1.
inline int32_t hanzislot(uint8_t lead, uint8_t trail) {
    if (lead < 0xB0 || lead > 0xF7 || trail < 0xA1 || trail > 0xFE) return -1;
    return (lead - 0xB0) * 94 + (trail - 0xA1);
}
constexpr int32_t hanzislots = 72 * 94;

// The dictionary entries whose three-letter group begins with the first
// min(n, 3) letters of code (n letters, n >= 1): a contiguous run [lo, hi),
// since the dictionary is grouped by those letters. With wholegroup, the
// run of the group of exactly those letters, which holds every entry whose
// code equals code.
void wubirange(const imetables& t, const uint8_t* code, int n, bool wholegroup, int32_t& lo, int32_t& hi);

// The built-in tables, with their indexes built on first use. Arrays whose
// sizes or references disagree are left empty, so every lookup on them finds
// nothing instead of reading past an array.
const imetables& imedata();

// An 8-byte code as the number that code order compares.
inline uint64_t codeword(const uint8_t* code) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; i--) v = (v << 8) | code[i];
    return v;
}

// The mask that keeps the first n letters of a code word (n from 0 to 8).
inline uint64_t prefixmask(int n) {
    return n >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * n)) - 1;
}
