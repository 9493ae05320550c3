// The built-in dictionaries: the order the scans rely on, the cross
// references between the arrays, and the coverage of GB2312.
#include "ime/imetables.h"
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {
// Checks the built-in pinyin and wubi tables directly, without going through a lookup. Codes are
// eight-byte records padded with zeros, and characters are two-byte GB2312 codes. The pinyin and
// hint indexes are sorted by code and point into the character table, so each must name every
// position exactly once. The wubi dictionary keeps its texts end to end and finds them through an
// offset array. Lookups that stop early or search by prefix depend on the orders checked here.
const imetables& T = imedata();

// The limit of 8 matters for a record that fills all eight bytes and so has no terminating zero.
std::string code(const uint8_t* c) { return std::string(reinterpret_cast<const char*>(c), strnlen(reinterpret_cast<const char*>(c), 8)); }
// An empty string passes, so callers check the length as well. Pinyin runs to z, wubi codes only
// to y.
bool letters(const std::string& s, char last) {
    for (char c : s) if (c < 'a' || c > last) return false;
    return true;
}
// A range check only: it also accepts D7FA to D7FE, which GB2312 leaves unassigned. The count of
// distinct characters in the coverage test rules those out.
bool gb2312hanzi(const uint8_t* p) { return p[0] >= 0xB0 && p[0] <= 0xF7 && p[1] >= 0xA1 && p[1] <= 0xFE; }
int key(const uint8_t* p) { return p[0] << 8 | p[1]; }
// Entry i ends where entry i + 1 begins, so the offset array has one element more than there are
// entries.
std::string wubitext(int32_t i) {
    return std::string(reinterpret_cast<const char*>(T.wubitext + T.wubioffsets[i]),
                       size_t(T.wubioffsets[i + 1] - T.wubioffsets[i]));
}
} // namespace

TEST(imetables, sizesAreCloseToTheDesignedOnes) {
    // More than the 6763 hanzi of GB2312, because a character may stand in the table more than
    // once.
    EXPECT_GT(T.charcount, 6763);
    EXPECT_LT(T.charcount, 7500);
    EXPECT_GE(T.wubicount, 70000);
    EXPECT_LE(T.wubicount, 80000);
}

TEST(imetables, pinyinIndexIsInCodeOrderAndNamesEveryCharacterOnce) {
    std::vector<int> seen(size_t(T.charcount), 0);
    for (int32_t i = 0; i < T.charcount; i++) {
        std::string c = code(T.pinyincodes + 8 * i);
        ASSERT_TRUE(c.size() >= 1 && c.size() <= 6 && letters(c, 'z')) << c;
        ASSERT_GE(T.pinyinchars[i], 0);
        ASSERT_LT(T.pinyinchars[i], T.charcount);
        seen[size_t(T.pinyinchars[i])]++;
        if (i > 0) {
            uint64_t a = codeword(T.pinyincodes + 8 * (i - 1)), b = codeword(T.pinyincodes + 8 * i);
            // Equal codes are ordered by table position, which leaves exactly one valid order for
            // the index.
            ASSERT_TRUE(a < b || (a == b && T.pinyinchars[i - 1] < T.pinyinchars[i])) << i;
        }
    }
    for (int32_t k = 0; k < T.charcount; k++) ASSERT_EQ(seen[size_t(k)], 1) << k;
}

TEST(imetables, characterTableIsGroupedBySyllableAlphabetically) {
    std::vector<std::string> syl(size_t(T.charcount));
    // Turns the index around, giving the syllable for each table position. This fills every
    // element only because the index names each position once.
    for (int32_t i = 0; i < T.charcount; i++) syl[size_t(T.pinyinchars[i])] = code(T.pinyincodes + 8 * i);
    for (int32_t k = 1; k < T.charcount; k++) ASSERT_LE(syl[size_t(k - 1)], syl[size_t(k)]) << k;
    // u-umlaut is typed v; the e-form syllables follow the same rule.
    std::set<std::string> all(syl.begin(), syl.end());
    for (const char* s : {"lv", "lve", "nv", "nve", "a", "zhuang"}) EXPECT_TRUE(all.count(s)) << s;
    for (const char* s : {"lue", "nue"}) EXPECT_FALSE(all.count(s)) << s;
}

TEST(imetables, everyGb2312HanziIsReachableByPinyin) {
    std::set<int> have;
    for (int32_t k = 0; k < T.charcount; k++) {
        ASSERT_TRUE(gb2312hanzi(T.chartable + 2 * k)) << k;
        have.insert(key(T.chartable + 2 * k));
    }
    int total = 0;
    for (int lead = 0xB0; lead <= 0xF7; lead++)
        for (int trail = 0xA1; trail <= 0xFE; trail++) {
            if (lead == 0xD7 && trail >= 0xFA) continue;   // unassigned in GB2312
            total++;
            EXPECT_TRUE(have.count(lead << 8 | trail)) << std::hex << (lead << 8 | trail);
        }
    // 72 rows of 94 make 6768, less the five unassigned codes of row D7.
    EXPECT_EQ(total, 6763);
    // With every hanzi found above, an equal count means that the table holds no other character.
    EXPECT_EQ(have.size(), 6763u);
}

TEST(imetables, hintIndexIsInCodeOrderAndGivesTheLongestCode) {
    // Longest single-character code per character, from the dictionary.
    std::map<int, size_t> longest;
    for (int32_t i = 0; i < T.wubicount; i++) {
        // Two bytes are one character; longer texts are phrases and say nothing about a
        // character's own code.
        if (T.wubioffsets[i + 1] - T.wubioffsets[i] != 2) continue;
        size_t& l = longest[key(T.wubitext + T.wubioffsets[i])];
        // A new map entry starts at 0. For 啊, listed under both kbs and kbsk, the result is 4.
        l = std::max(l, code(T.wubicodes + 8 * i).size());
    }
    std::vector<int> seen(size_t(T.charcount), 0);
    for (int32_t i = 0; i < T.charcount; i++) {
        ASSERT_GE(T.hintchars[i], 0);
        ASSERT_LT(T.hintchars[i], T.charcount);
        seen[size_t(T.hintchars[i])]++;
        if (i > 0) {
            // Equal neighbours are allowed here, and unlike in the pinyin index their order is not
            // fixed.
            ASSERT_LE(codeword(T.hintcodes + 8 * (i - 1)), codeword(T.hintcodes + 8 * i)) << i;
        }
        std::string h = code(T.hintcodes + 8 * i);
        ASSERT_TRUE(h.size() >= 1 && h.size() <= 4 && letters(h, 'y')) << h;
        EXPECT_EQ(h.size(), longest[key(T.chartable + 2 * T.hintchars[i])]) << i;
    }
    for (int32_t k = 0; k < T.charcount; k++) ASSERT_EQ(seen[size_t(k)], 1) << k;
}

TEST(imetables, wubiDictionaryOffsetsTextsAndOrder) {
    ASSERT_EQ(T.wubioffsets[0], 0);
    std::map<std::string, int> singles;
    std::string prev;
    for (int32_t i = 0; i < T.wubicount; i++) {
        int32_t len = T.wubioffsets[i + 1] - T.wubioffsets[i];
        // Texts are one to nine characters of two bytes each.
        ASSERT_TRUE(len >= 2 && len <= 18 && len % 2 == 0) << i;
        for (int32_t k = 0; k < len; k += 2) ASSERT_TRUE(gb2312hanzi(T.wubitext + T.wubioffsets[i] + k)) << i;
        std::string c = code(T.wubicodes + 8 * i);
        ASSERT_TRUE(c.size() >= 1 && c.size() <= 4 && letters(c, 'y')) << c;
        if (c.size() == 1) singles[c]++;
        // Groups by the first three letters; shorter codes first in a group.
        if (i > 0) {
            std::string g0 = prev.substr(0, 3), g1 = c.substr(0, 3);
            ASSERT_LE(g0, g1) << prev << " " << c;
            if (g0 == g1) {
                // Lengths can differ only in a group with three full letters: aaa comes before
                // aaaa, while a and aa form groups of their own. The order of fourth letters is
                // not checked, so a search must not rely on it.
                ASSERT_LE(prev.size(), c.size()) << prev << " " << c;
            }
        }
        prev = c;
    }
    // One for each letter from a to y, and two entries per letter: a gives 工 and 戈.
    EXPECT_EQ(singles.size(), 25u);
    for (auto& [c, n] : singles) EXPECT_EQ(n, 2) << c;
}

TEST(imetables, knownRows) {
    struct { int32_t entry; const char* code; const char* text; } rows[] = {
        {0, "a", "工"}, {1, "a", "戈"}, {2, "aa", "式"}, {3, "aaa", "工"}, {4, "aaaa", "工"},
    };
    for (auto& r : rows) {
        EXPECT_EQ(code(T.wubicodes + 8 * r.entry), r.code);
        EXPECT_EQ(wubitext(r.entry), r.text);
    }
    // The first pinyin records are the syllable a, the first characters of the table.
    EXPECT_EQ(code(T.pinyincodes), "a");
    // Record 0 points to position 0, so the first pinyin candidate for a is the table's first
    // character.
    EXPECT_EQ(T.pinyinchars[0], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(T.chartable), 2), "啊");
}
