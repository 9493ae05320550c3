// The lookups against the built-in tables, with rows taken from them.
#include "ime/pyinput.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {
struct ime : ::testing::Test {
    pyinput p;
    void SetUp() override { candidatesshown = 0; }
    void compose(const char* s) {
        memset(p.composition, 0, sizeof p.composition);
        strcpy(p.composition, s);
        p.list1->clearcandidates();
        p.list2->clearcandidates();
        p.scanpos = 0;
    }
    std::string l1() const { return p.list1->text; }
    std::string l2() const { return p.list2->text; }
};

const char* page1 = "0啊kbsk 1阿bskg 2吖kuhh 3呵kskg 4腌edjn 5嗄kdht ";
const char* page2 = "0锕qbsk 1爱epdc 2唉kctd 3哎kaqy 4艾aqu  5挨rctd ";
} // namespace

TEST_F(ime, hintcodeIsTheFullWubiCode) {
    EXPECT_STREQ(reinterpret_cast<const char*>(hintcode(0)), "kbsk");   // 啊
    EXPECT_EQ(hintcode(-1), nullptr);
    EXPECT_EQ(hintcode(p.charcount), nullptr);
}

TEST_F(ime, pinyinPagesForwardAndBack) {
    compose("a");
    p.scanpos = p.pinyinpage(0);
    EXPECT_EQ(l1(), page1);
    EXPECT_EQ(candidatesshown, 1);
    EXPECT_EQ(memcmp(p.shownchars[1], "阿", 2), 0);
    p.scanpos = p.pinyinpage(p.scanpos);
    EXPECT_EQ(l1(), page2);                           // a's last, then ai: one-letter codes first
    p.previouspage();
    EXPECT_EQ(l1(), page1);
    p.previouspage();                                 // nothing before the first page
    EXPECT_EQ(l1(), page1);
    p.scanpos = p.pinyinpage(p.scanpos);
    EXPECT_EQ(l1(), page2);
    EXPECT_EQ(memcmp(p.shownchars[0], "锕", 2), 0);

    // 13 pages; the last holds four, digits 4 and 5 keep the page before.
    for (int i = 0; i < 11; i++) p.scanpos = p.pinyinpage(p.scanpos);
    EXPECT_EQ(p.scanpos, p.charcount);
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
        candidatesshown = 0;
        EXPECT_EQ(p.wubilookup(), c.commit) << c.comp;
        EXPECT_EQ(l1(), c.l1) << c.comp;
        EXPECT_EQ(l2(), c.l2) << c.comp;
        EXPECT_EQ(candidatesshown, 1) << c.comp;
    }
    compose("");
    EXPECT_FALSE(p.wubilookup());
}

TEST(digiselview, setcandidateReplacesInPlaceAndIgnoresOtherLabels) {
    digiselview l(6, 9);
    EXPECT_STREQ(l.text, "6789");
    l.setcandidate('7', "ab", 2);
    l.setcandidate('7', "xyz", 3);
    l.setcandidate('9', "q", 1);
    l.setcandidate('2', "no", 2);
    EXPECT_STREQ(l.text, "67xyz89q");
    EXPECT_EQ(l.lengths[7], 3);
    l.setcandidate('7', "", 0);
    EXPECT_STREQ(l.text, "6789q");
    std::string big(300, 'x');
    l.setcandidate('8', big.data(), 300);             // would not fit: ignored
    EXPECT_STREQ(l.text, "6789q");
    l.clearcandidates();
    EXPECT_STREQ(l.text, "6789");
    EXPECT_EQ(l.lengths[9], 0);
}
