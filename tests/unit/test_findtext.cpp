// Finding text: letter case, GBK characters whose second byte looks like an
// ASCII letter, wrapping round, the edges of the text, counting; and every
// position of many small texts against the obvious slow way.
#include "editor/findtext.h"
#include "findreference.h"
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

// Characters whose second byte is an ASCII letter or sign.
const std::string shangA = "\x81\x41";    // 丄: second byte 'A'
const std::string chaa = "\x81\x61";      // 乤: second byte 'a'
const std::string kuoA = "\xc4\x41";      // 腁: second byte 'A'
const std::string bracket = "\x81\x5b";   // 乕: second byte '['

struct nextcase {
    std::string text, needle;
    int32_t from, known;
    bool wrap;
    int32_t at;
    bool wrapped;
};

TEST(FindText, NextMatch) {
    const nextcase cases[] = {
        // Letters regardless of case; nothing else folds.
        {"Hello World", "world", 0, 0, false, 6, false},
        {"ERROR error ErRoR", "error", 1, 0, false, 6, false},
        {"ERROR error ErRoR", "eRrOr", 7, 0, false, 12, false},
        {"ERROR error ErRoR", "error", 13, 0, false, -1, false},
        {"ERROR error ErRoR", "error", 13, 0, true, 0, true},
        {"`{", "@", 0, 0, true, -1, false},
        {"`{", "[", 0, 0, true, -1, false},
        {"x1y", "X1Y", 0, 0, false, 0, false},
        // A second byte is no letter of its own.
        {shangA + "A", "A", 0, 0, false, 2, false},
        {shangA + "A", "a", 0, 0, false, 2, false},
        {shangA, "A", 0, 0, true, -1, false},
        {kuoA + "x", "Ax", 0, 0, true, -1, false},
        {bracket + "[", "[", 0, 0, false, 2, false},
        {"\xc4\xe3" + kuoA + "A", "a", 0, 0, false, 4, false},
        // Characters match whole and only their own case: 丄 is not 乤.
        {shangA, chaa, 0, 0, true, -1, false},
        {chaa + shangA, shangA, 0, 0, false, 2, false},
        {"\xc4\xe3\xba\xc3", "\xe3\xba", 0, 0, true, -1, false},                 // across the middle of two
        {"\xc4\xe3\xc4\xe3\xc4\xe3", "\xe3\xc4", 0, 0, true, -1, false},
        {"\xc4\xe3\xc4\xe3\xc4\xe3", "\xc4\xe3\xc4\xe3", 1, 0, false, 2, false},
        {"\xc4\xe3\xba\xc3", "\xc4", 0, 0, true, -1, false},                     // half a character
        {"ab\xc4", "\xc4", 0, 0, false, 2, false},                               // a stray first byte at the end
        {"\xc4\xe3" "ab", "AB", 1, 0, false, 2, false},
        // 0x80 and 0xFF begin pairs as in the editor's layout.
        {"\x80\x41\x41", "A", 0, 0, false, 2, false},
        {"\xff\x41", "A", 0, 0, true, -1, false},
        // Empty needle, needle longer than the text.
        {"abc", "", 0, 0, true, -1, false},
        {"ab", "abc", 0, 0, true, -1, false},
        {"", "a", 0, 0, true, -1, false},
        // The very end, the very start, overlaps.
        {"abcabc", "bc", 2, 0, false, 4, false},
        {"xyz", "xyz", 0, 0, false, 0, false},
        {"ab\xc4\xe3", "\xc4\xe3", 0, 0, false, 2, false},
        {"aaaa", "aa", 1, 0, false, 1, false},
        {"aaaa", "aa", 3, 0, true, 0, true},
        // Wrapping: only past the end, and only to matches before from.
        {"abc", "bc", 2, 0, true, 1, true},
        {"abc", "bc", 3, 0, true, 1, true},
        {"abc", "bc", 99, 0, true, 1, true},
        {"ab ab", "ab", 3, 0, true, 3, false},
        {"ab", "ab", -5, 0, false, 0, false},
        // A known boundary: a line start; a wrong one counts as 0.
        {"\xb5\xda\xd2\xbb\r\n" + shangA + "A\r\n", "a", 6, 6, false, 8, false},
        {"\xb5\xda\xd2\xbb\r\n" + shangA + "A\r\n", "a", 7, 6, false, 8, false},
        {shangA + "A", "a", 1, 5, false, 2, false},
    };
    for (const nextcase& c : cases) {
        found f = findnext(c.text.data(), int32_t(c.text.size()), c.needle.data(), int32_t(c.needle.size()), c.from,
                           c.known, c.wrap);
        EXPECT_EQ(f.at, c.at) << c.text << " / " << c.needle << " from " << c.from;
        EXPECT_EQ(f.wrapped, c.wrapped) << c.text << " / " << c.needle << " from " << c.from;
    }
}

struct previouscase {
    std::string text, needle;
    int32_t before, known;
    bool wrap;
    int32_t at;
    bool wrapped;
};

TEST(FindText, PreviousMatch) {
    const previouscase cases[] = {
        {"ERROR error ErRoR", "error", 12, 0, false, 6, false},
        {"ERROR error ErRoR", "error", 6, 0, false, 0, false},
        {"ERROR error ErRoR", "error", 0, 0, false, -1, false},
        {"ERROR error ErRoR", "error", 0, 0, true, 12, true},
        {"ERROR error ErRoR", "error", 17, 0, false, 12, false},
        {shangA + "A", "A", 3, 0, false, 2, false},
        {shangA + "A", "A", 2, 0, true, 2, true},
        {shangA + "A", "a", 2, 0, false, -1, false},
        {shangA + shangA + shangA, "A", 6, 0, true, -1, false},
        {"\xc4\xe3\xc4\xe3\xc4\xe3", "\xe3\xc4", 6, 0, true, -1, false},
        {"\xc4\xe3\xc4\xe3\xc4\xe3", "\xc4\xe3", 5, 0, false, 4, false},
        {"abab", "ab", 4, 0, false, 2, false},
        {"abab", "ab", 3, 0, false, 2, false},   // begins before, ends after
        {"aaaa", "aa", 2, 0, false, 1, false},
        {"xxab", "ab", 1, 0, true, 2, true},
        {"ab", "", 2, 0, true, -1, false},
        {"ab\xc4", "\xc4", 3, 0, false, 2, false},
        {"\xb5\xda\xd2\xbb\r\n" + shangA + "A\r\n" + shangA + "a", "a", 14, 6, false, 13, false},
        {"\xb5\xda\xd2\xbb\r\n" + shangA + "A\r\n" + shangA + "a", "a", 13, 6, false, 8, false},
        {"\xb5\xda\xd2\xbb\r\n" + shangA + "A\r\n" + shangA + "a", "a", 8, 6, true, 13, true},
    };
    for (const previouscase& c : cases) {
        found f = findprevious(c.text.data(), int32_t(c.text.size()), c.needle.data(), int32_t(c.needle.size()),
                               c.before, c.known, c.wrap);
        EXPECT_EQ(f.at, c.at) << c.text << " / " << c.needle << " before " << c.before;
        EXPECT_EQ(f.wrapped, c.wrapped) << c.text << " / " << c.needle << " before " << c.before;
    }
}

TEST(FindText, CountsMatchesAndTheOnesBefore) {
    struct countcase {
        std::string text, needle;
        int32_t at, before, total;
    } cases[] = {
        {"ERROR error ErRoR", "error", 6, 1, 3},
        {"ERROR error ErRoR", "error", 0, 0, 3},
        {"ERROR error ErRoR", "error", 17, 3, 3},
        {"aaaa", "aa", 2, 2, 3},
        {shangA + "A" + shangA + "A", "A", 5, 1, 2},
        {shangA + shangA, "a", 0, 0, 0},
        {"abc", "", 0, 0, 0},
        {"ab", "abc", 0, 0, 0},
    };
    for (const countcase& c : cases) {
        findcount k = countmatches(c.text.data(), int32_t(c.text.size()), c.needle.data(), int32_t(c.needle.size()), c.at);
        EXPECT_EQ(k.before, c.before) << c.text << " / " << c.needle;
        EXPECT_EQ(k.total, c.total) << c.text << " / " << c.needle;
    }
}

// Texts of the bytes that matter (letters of both cases, first bytes,
// second bytes that look like letters, line ends), every needle cut from
// them or made of them, every position, against the slow way.
TEST(FindText, EveryPositionAsTheSlowWay) {
    const char alphabet[] = {'a', 'A', 'b', '[', '{', '\r', '\n', '\x81', '\xc4', '\xe3', '\xff', '\x80'};
    std::mt19937 random(7);
    auto pick = [&](int32_t n) {
        std::string s;
        for (int32_t i = 0; i < n; i++) s += alphabet[random() % sizeof alphabet];
        return s;
    };
    for (int round = 0; round < 400; round++) {
        std::string text = pick(int32_t(random() % 24));
        std::string needle = random() % 2 && !text.empty()
                                 ? text.substr(random() % text.size(), 1 + random() % 3)
                                 : pick(1 + int32_t(random() % 3));
        referencefind ref(text, needle);
        int32_t n = int32_t(text.size()), m = int32_t(needle.size());
        // The boundaries the slow way sees, for known.
        std::vector<int32_t> starts{0};
        for (const std::string& ch : referencefind::characters(text)) starts.push_back(starts.back() + int32_t(ch.size()));
        for (int32_t at = 0; at <= n; at++) {
            int32_t known = 0;
            for (int32_t s : starts)
                if (s <= at && random() % 2) known = s;
            for (bool wrap : {false, true}) {
                bool wrapped;
                int32_t want = ref.next(at, wrap, wrapped);
                found f = findnext(text.data(), n, needle.data(), m, at, known, wrap);
                ASSERT_EQ(f.at, want) << round << ": next from " << at;
                ASSERT_EQ(f.wrapped, wrapped) << round << ": next from " << at;
                want = ref.previous(at, wrap, wrapped);
                f = findprevious(text.data(), n, needle.data(), m, at, known, wrap);
                ASSERT_EQ(f.at, want) << round << ": previous before " << at;
                ASSERT_EQ(f.wrapped, wrapped) << round << ": previous before " << at;
            }
            findcount k = countmatches(text.data(), n, needle.data(), m, at);
            int32_t before = 0;
            for (int32_t p : ref.matches) before += p < at;
            ASSERT_EQ(k.total, int32_t(ref.matches.size())) << round;
            ASSERT_EQ(k.before, before) << round;
        }
    }
}

// Long runs: the eight-byte scans, the walks over long runs of pairs,
// needles that almost match everywhere, and needles longer than the tables.
TEST(FindText, LongTextsAsTheSlowWay) {
    std::string chinese;
    for (int i = 0; i < 300; i++) chinese += i % 7 ? "\xc4\xe3" : kuoA;
    std::string zeros;
    for (int i = 0; i < 400; i++) zeros += i == 333 ? "01 " : "00 ";
    const std::string longneedle = std::string(findneedlelimit + 20, 'a') + "b";
    const std::string texts[] = {
        chinese + "A" + chinese + "xa" + chinese,
        std::string(1000, 'a') + "b" + std::string(77, 'A'),
        chinese + "\r\n" + std::string(33, 'B') + shangA + chinese,
        zeros + "\r\n" + zeros,
        std::string(600, 'A') + longneedle + "x" + longneedle + "\xc4" + longneedle,
        chinese + std::string(findneedlelimit, 'a') + kuoA + chinese + std::string(findneedlelimit, 'a') + "A",
    };
    const std::string needles[] = {
        "A", "a", "aB", "\xe3\xc4", "\xc4\xe3", "Ax", kuoA, "bA", "B" + shangA, "00 01", "00 00 00 00 01", "0 0",
        "aaaa", "abab", longneedle, std::string(findneedlelimit + 3, 'a'),
        std::string(findneedlelimit - 1, 'a') + kuoA, std::string(findneedlelimit - 1, 'A') + "\xc4",
    };
    for (const std::string& text : texts) {
        for (const std::string& needle : needles) {
            referencefind ref(text, needle);
            int32_t n = int32_t(text.size()), m = int32_t(needle.size());
            for (int32_t at = 0; at <= n; at += n / 97 + 1) {
                bool wrapped;
                ASSERT_EQ(findnext(text.data(), n, needle.data(), m, at, 0, true).at, ref.next(at, true, wrapped));
                ASSERT_EQ(findprevious(text.data(), n, needle.data(), m, at, 0, true).at,
                          ref.previous(at, true, wrapped));
            }
            ASSERT_EQ(countmatches(text.data(), n, needle.data(), m, 0).total, int32_t(ref.matches.size()));
        }
    }
}

} // namespace
