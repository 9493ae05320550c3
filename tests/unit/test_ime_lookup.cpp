// The lookups against the built-in tables, with rows taken from them.
#include "ime/imetables.h"
#include "ime/imestrip.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Drives the pinyin, wubi and association lookups of an imestrip by setting its composition
// directly, then compares the text of its two candidate lists. The first list uses digits 0 to 5
// and the second 6 to 9; a digit without a candidate stays as a bare label. Some tests expect
// literal rows from the built-in tables, others compare with plain scans of the whole dictionary.
// The tables must be read before any lookup, and a pinyin page must be shown before associate,
// which works from the characters that page recorded.
struct ime : ::testing::Test {
    imestrip p;
    uint8_t refshown = 0;   // the reference lists' flag, looked at by nobody
    void SetUp() override {
        // The lookups raise this flag, so it starts at 0 for the tests that expect 1 afterwards.
        p.candidatesshown = 0;
        p.readtables();
    }
    // Starts a new composition with bare lists and the scan at the first record. It leaves
    // shownchars and candidatesshown alone, so the characters of an earlier page survive into the
    // next composition.
    void compose(const char* s) {
        memset(p.composition, 0, sizeof p.composition);
        strcpy(p.composition, s);
        p.charlist->clearcandidates();
        p.wordlist->clearcandidates();
        p.scanpos = 0;
    }
    std::string l1() const { return p.charlist->text; }
    std::string l2() const { return p.wordlist->text; }
};

// Each slot takes eight bytes: the digit, a two-byte character, the code padded with spaces to
// four letters, and a space. That is why aqu is followed by two spaces.
const char* page1 = "0啊kbsk 1阿bskg 2吖kuhh 3呵kskg 4腌edjn 5嗄kdht ";
const char* page2 = "0锕qbsk 1爱epdc 2唉kctd 3哎kaqy 4艾aqu  5挨rctd ";
} // namespace

TEST_F(ime, hintcodeIsTheFullWubiCode) {
    EXPECT_STREQ(reinterpret_cast<const char*>(hintcode(0)), "kbsk");   // 啊
    // The argument is a character's position in the table, valid from 0 to charcount - 1; outside
    // that range there is no code.
    EXPECT_EQ(hintcode(-1), nullptr);
    EXPECT_EQ(hintcode(p.charcount), nullptr);
}

TEST_F(ime, pinyinPagesForwardAndBack) {
    compose("a");
    p.scanpos = p.pinyinpage(0);
    EXPECT_EQ(l1(), page1);
    EXPECT_EQ(p.candidatesshown, 1);
    EXPECT_EQ(memcmp(p.shownchars[1], "阿", 2), 0);
    p.scanpos = p.pinyinpage(p.scanpos);
    EXPECT_EQ(l1(), page2);                           // a's last, then ai: one-letter codes first
    p.previouspage();
    EXPECT_EQ(l1(), page1);
    p.previouspage();                                 // nothing before the first page
    EXPECT_EQ(l1(), page1);
    // previouspage has set scanpos to the end of the page it shows, so paging forward from there
    // gives page 2 again.
    p.scanpos = p.pinyinpage(p.scanpos);
    EXPECT_EQ(l1(), page2);
    EXPECT_EQ(memcmp(p.shownchars[0], "锕", 2), 0);

    // 13 pages; the last holds four, digits 4 and 5 keep the page before.
    for (int i = 0; i < 11; i++) p.scanpos = p.pinyinpage(p.scanpos);
    // Too few matches remain to fill the page, so the scan runs on to the end of the table.
    EXPECT_EQ(p.scanpos, p.charcount);
    // Four slots of eight bytes and the label 4 make 33 bytes; what follows is left over from page
    // 12.
    EXPECT_EQ(l1().substr(0, 33), "0聱gqtb 1昂jqbj 2盎mdlf 3肮eymn 4");
    std::string last = l1();
    p.scanpos = p.pinyinpage(p.scanpos);              // past the end: unchanged
    EXPECT_EQ(l1(), last);
    EXPECT_EQ(p.scanpos, p.charcount);
    p.previouspage();                                 // back over the short page to page 12
    std::string twelve = l1();
    p.scanpos = p.pinyinpage(p.scanpos);
    EXPECT_EQ(l1().substr(0, 33), "0聱gqtb 1昂jqbj 2盎mdlf 3肮eymn 4");
    p.previouspage();
    EXPECT_EQ(l1(), twelve);
}

TEST_F(ime, pinyinPrefixesAndMisses) {
    struct { const char* comp; const char* list; } cases[] = {
        {"zhuang", "0装ufye 1状udy  2庄yfd  3撞rujf 4壮ufg  5妆uvg  "},
        {"nve", "0虐haag 1疟uagd 2345"},
        {"ang", "0昂jqbj 1盎mdlf 2肮eymn 345"},
        {"zhuangz", "012345"},                       // longer than any syllable
        {"v", "012345"},
    };
    for (auto& c : cases) {
        compose(c.comp);
        // compose has just cleared the list, so a short result leaves bare labels: ang finds three
        // characters and ends in 345.
        p.pinyinpage(0);
        EXPECT_EQ(l1(), c.list) << c.comp;
    }
}

TEST_F(ime, associateUsesTheCharactersOfTheLastPage) {
    compose("a");
    p.scanpos = p.pinyinpage(0);
    p.associate();
    EXPECT_EQ(l2(), "6阿勒泰7阿基米德8阿其所好9阿联酋");
    // Nothing matches: the first list stays bare, the recorded characters
    // of the earlier page still drive the second list.
    compose("zhuangz");
    // This lookup matches nothing and so leaves shownchars as the page for a recorded them.
    p.pinyinpage(0);
    p.associate();
    EXPECT_EQ(l1(), "012345");
    EXPECT_EQ(l2(), "6阿勒泰7阿基米德8阿其所好9阿联酋");
}

TEST_F(ime, wubiLookups) {
    struct { const char* comp; bool commit; const char* l1; const char* l2; } cases[] = {
        {"a", false, "0工a 1戈a 2345", "6式aa 7工aaa 8工aaaa 9工艺aaan "},
        {"kbs", false, "0啊kbs 12345", "6啊kbsk 7口耳相传kbsw 8别出机杼kbss 9"},
        {"kbsk", true, "0啊kbsk 12345", "6789"},
        {"dgnt", false, "0研发dgnt 1感性dgnt 2戌dgnt 3硬性dgnt 45", "6789"},
        {"kbskk", false, "012345", "6789"},
        {"zz", false, "012345", "6789"},
    };
    for (auto& c : cases) {
        compose(c.comp);
        // Reset for every case, because even a lookup without a match, such as zz, must set the
        // flag.
        p.candidatesshown = 0;
        // True only when four letters have exactly one exact match: kbsk does, while dgnt has four
        // and waits for a choice.
        EXPECT_EQ(p.wubilookup(), c.commit) << c.comp;
        EXPECT_EQ(l1(), c.l1) << c.comp;
        EXPECT_EQ(l2(), c.l2) << c.comp;
        EXPECT_EQ(p.candidatesshown, 1) << c.comp;
    }
    compose("");
    EXPECT_FALSE(p.wubilookup());
}

TEST(candidatelist, setcandidateReplacesInPlaceAndIgnoresOtherLabels) {
    uint8_t shown = 0;
    candidatelist l(6, 9, &shown);
    EXPECT_STREQ(l.text, "6789");
    l.setcandidate('7', "ab", 2);
    l.setcandidate('7', "xyz", 3);
    l.setcandidate('9', "q", 1);
    // Digit 2 lies outside this list's 6 to 9, so the text stays 67xyz89q.
    l.setcandidate('2', "no", 2);
    EXPECT_STREQ(l.text, "67xyz89q");
    // lengths is indexed by the digit itself, not by the position within the list.
    EXPECT_EQ(l.lengths[7], 3);
    // A length of 0 takes the candidate out but keeps its label.
    l.setcandidate('7', "", 0);
    EXPECT_STREQ(l.text, "6789q");
    std::string big(300, 'x');
    l.setcandidate('8', big.data(), 300);             // would not fit: ignored
    EXPECT_STREQ(l.text, "6789q");
    l.clearcandidates();
    EXPECT_STREQ(l.text, "6789");
    EXPECT_EQ(l.lengths[9], 0);
}

namespace {
// Straight scans of whole tables, as the lookups are defined; the lookups
// may use indexes but must give the same lists.
std::string code(const uint8_t* c) { return std::string(reinterpret_cast<const char*>(c), strnlen(reinterpret_cast<const char*>(c), 8)); }

void refwubi(const imestrip& p, const std::string& comp, candidatelist& r1, candidatelist& r2) {
    // Builds a slot as the wubi lookup does: text, code, one space. Unlike on the pinyin pages,
    // the code is not padded.
    auto place = [&](candidatelist& l, int digit, int32_t i) {
        std::string s(reinterpret_cast<const char*>(p.wubitext + p.wubioffsets[i]),
                      size_t(p.wubioffsets[i + 1] - p.wubioffsets[i]));
        s += code(p.wubicodes + 8 * i) + " ";
        l.setcandidate(char('0' + digit), s.data(), int32_t(s.size()));
    };
    // Zero padding makes the whole-word comparison exact: kbs does not equal kbsk. The composition
    // may have at most eight letters.
    uint8_t c8[8] = {};
    memcpy(c8, comp.data(), comp.size());
    uint64_t w = codeword(c8), mask = prefixmask(int(comp.size()));
    int placed = 0;
    for (int32_t i = 0; i < p.wubicount && placed < 6; i++)
        if (codeword(p.wubicodes + 8 * i) == w) place(r1, placed++, i);
    // A single match for four letters is the commit case, which fills no second list.
    if (placed == 1 && comp.size() == 4) return;
    int digit = 6;
    for (int32_t i = 0; i < p.wubicount && digit <= 9; i++) {
        uint64_t c = codeword(p.wubicodes + 8 * i);
        // Keeps longer codes that begin with the composition; exact matches belong to the first
        // list.
        if ((c & mask) == w && c != w) place(r2, digit++, i);
    }
}

void refassociate(const imestrip& p, candidatelist& r2) {
    int digit = 6;
    for (int32_t i = 0; i < p.wubicount && digit <= 9; i++) {
        const uint8_t* t = p.wubitext + p.wubioffsets[i];
        for (auto& c : p.shownchars)
            if (t[0] == uint8_t(c[0]) && t[1] == uint8_t(c[1])) {
                r2.setcandidate(char('0' + digit++), reinterpret_cast<const char*>(t),
                                p.wubioffsets[i + 1] - p.wubioffsets[i]);
                // One text takes one digit, even if two shown characters are the same.
                break;
            }
    }
}
} // namespace

TEST_F(ime, wubiLookupGivesWhatAWholeScanGives) {
    std::vector<std::string> comps;
    for (char a = 'a'; a <= 'z'; a++) {
        comps.push_back(std::string(1, a));
        for (char b = 'a'; b <= 'z'; b++) comps.push_back(std::string{a, b});
    }
    // Samples the dictionary at intervals, taking up to three letters of a code, the whole code,
    // and the code with one letter more.
    for (int32_t i = 0; i < p.wubicount; i += 1499) {
        std::string c = code(p.wubicodes + 8 * i);
        comps.push_back(c.substr(0, 3));
        comps.push_back(c);
        comps.push_back(c + "y");
    }
    for (const char* c : {"yyyy", "aaaa", "kbsk", "zzz"}) comps.push_back(c);
    for (auto& c : comps) {
        compose(c.c_str());
        candidatelist r1(0, 5, &refshown), r2(6, 9, &refshown);
        p.wubilookup();
        refwubi(p, c, r1, r2);
        ASSERT_STREQ(p.charlist->text, r1.text) << c;
        // In the commit case, four letters with only slot 0 filled, the second lists are not
        // compared.
        if (!(c.size() == 4 && p.charlist->lengths[0] && !p.charlist->lengths[1])) {
            ASSERT_STREQ(p.wordlist->text, r2.text) << c;
        }
    }
}

TEST_F(ime, associateGivesWhatAWholeScanGives) {
    std::string prev;
    int checked = 0;
    for (int32_t i = 0; i < p.charcount; i++) {
        std::string syl = code(p.pinyincodes + 8 * i);
        // Records are in code order, so equal syllables are neighbours and each is looked up once.
        if (syl == prev) continue;
        prev = syl;
        compose(syl.c_str());
        p.scanpos = p.pinyinpage(0);
        for (int page = 0; page < 2; page++) {
            candidatelist r2(6, 9, &refshown);
            // compose clears the list once per syllable; the second page needs its own clearing to
            // start bare like r2.
            p.wordlist->clearcandidates();
            p.associate();
            refassociate(p, r2);
            ASSERT_STREQ(p.wordlist->text, r2.text) << syl;
            p.scanpos = p.pinyinpage(p.scanpos);
            checked++;
        }
    }
    // Two pages are counted per syllable, so this asks for more than 350 different syllables.
    EXPECT_GT(checked, 700);
}
