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
};

// The built-in tables. Missing or inconsistent data (a build without the
// data files) yields empty tables, so every lookup finds nothing.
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
