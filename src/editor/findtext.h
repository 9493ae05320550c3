// Finding text in the editor's GBK text. Pure: text and needle in, positions
// out; nothing is allocated.
//
// Characters are told as the editor lays text out: a byte below 0x80 is one
// character; a byte of 0x80 or above begins a two-byte character with
// whatever byte follows it (GBK's first bytes are 0x81-0xFE; 0x80 and 0xFF
// come only with damaged bytes, and are taken as the editor takes them, so
// that a match never begins where the editor's cursor cannot be). A first
// byte that ends the text is a character alone.
//
// A match begins and ends on character boundaries and compares character by
// character: ASCII letters regardless of case, every other character byte
// for byte. A second byte that happens to be an ASCII letter ('A' in
// 0x81 0x41) belongs to its character and matches no 'A' or 'a' alone.
//
// Whether a position begins a character is found by walking back to the
// nearest byte below 0x80 (the position after one always begins a
// character) or to a position known to begin one: the start of the text, or
// any display line start in the editor's layout.
//
// A search reads each byte it looks at about twice at most (once to match,
// once to walk), whatever the text: the needle's bytes are matched with
// tables made from it (from its first findneedlelimit bytes; the rest of a
// longer needle is compared wherever those match), so a text that almost
// matches everywhere ("00 00 00 ..." searched for "00 00 01") costs no more
// than another.
//
// Matches may overlap ("aa" is found three times in "aaaa"): stepping with
// findnext from one match's position + 1 visits each in turn, as
// countmatches counts them.
#pragma once
#include <cstdint>

constexpr int32_t findneedlelimit = 256;   // needle bytes the one-pass tables cover

struct found {
    int32_t at = -1;         // where the match begins; -1: none
    bool wrapped = false;    // found only by going on from the other end of the text
};

// The first match in text (n bytes) of needle (m bytes) that begins at or
// after from. known is a position at or before from known to begin a
// character (0 always is; the start of from's display line makes the walk
// short); one outside 0..from counts as 0. With wrap, when there is none up
// to the end, the first match that begins before from. An empty needle, or
// one longer than the text, matches nothing.
found findnext(const char* text, int32_t n, const char* needle, int32_t m, int32_t from, int32_t known, bool wrap);

// The last match that begins before before; with wrap, when there is none,
// the last match that begins at or after before. known is a position at or
// before before known to begin a character, as for findnext.
found findprevious(const char* text, int32_t n, const char* needle, int32_t m, int32_t before, int32_t known,
                   bool wrap);

struct findcount {
    int32_t before = 0;   // matches that begin before the position asked about
    int32_t total = 0;
};

// Counts the matches of needle in text, and those that begin before at: for
// a match at at, the status bar's "第k个，共N个" is before + 1 and total.
findcount countmatches(const char* text, int32_t n, const char* needle, int32_t m, int32_t at);
