// Keyboard translation (X key symbols to key codes, key flags and character
// bytes), the key tracker, and the text and file-name conventions at the
// desktop's edge.
#include "app/keys.h"
#include "app/showable.h"
#include "base/textconv.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// X key codes of a PC keyboard under evdev (scan code + 8).
constexpr uint32_t kcA = 38, kc1 = 10, kcshiftl = 50, kcshiftr = 62, kcctrll = 37, kcctrlr = 105,
                   kcup = 111, kchome = 110, kcdelete = 119, kckp1 = 87, kckpenter = 104,
                   kckpdivide = 106, kcreturn = 36, kcescape = 9, kcbackspace = 22, kctab = 23,
                   kcf10 = 76, kcbracket = 34, kcspace = 65;

// keysym is the symbol with the modifiers applied and basesym the one without: shift+1 has '!' and
// '1'. A unicode of 0 stands for a key without a character.
xkey key(uint32_t keysym, uint32_t basesym, uint32_t keycode, uint32_t unicode = 0) {
    xkey k;
    k.keysym = keysym;
    k.basesym = basesym;
    k.keycode = keycode;
    k.unicode = unicode;
    return k;
}

// Only the first n bytes of the buffer count. They become ints so that a failed comparison prints
// numbers instead of raw bytes.
std::vector<int> chars(const xkey& k) {
    uint8_t out[4];
    int n = keychars(k, out);
    return std::vector<int>(out, out + n);
}

TEST(keytest, KeysGetTheirVirtualKeyCodesAndFlags) {
    struct row {
        const char* what;
        xkey k;
        int32_t vk, flags;
    };
    // The low byte of the flags is the key code minus 8: 38 gives 0x1E. Keys such as the right
    // ctrl, the arrows and keypad Enter add 0x100, so 105 gives 0x161; the right shift does not.
    // Letters and digits take their code from the base symbol, so shift+1 stays '1'. Keypad 1 goes
    // by the modified symbol, 97 or 35 with NumLock on or off, while its flags stay 0x4F.
    for (const row& r : {
             row{"a", key('a', 'a', kcA, 'a'), 'A', 0x1E},
             row{"shift+a", key('A', 'a', kcA, 'A'), 'A', 0x1E},
             row{"shift+1", key('!', '1', kc1, '!'), '1', 0x02},
             row{"left shift", key(0xffe1, 0xffe1, kcshiftl), 16, 0x2A},
             row{"right shift", key(0xffe2, 0xffe2, kcshiftr), 16, 0x36},
             row{"left ctrl", key(0xffe3, 0xffe3, kcctrll), 17, 0x1D},
             row{"right ctrl", key(0xffe4, 0xffe4, kcctrlr), 17, 0x161},
             row{"up", key(0xff52, 0xff52, kcup), 38, 0x167},
             row{"home", key(0xff50, 0xff50, kchome), 36, 0x166},
             row{"delete", key(0xffff, 0xffff, kcdelete), 46, 0x16F},
             row{"keypad 1, NumLock on", key(0xffb1, 0xff9c, kckp1, '1'), 97, 0x4F},
             row{"keypad End, NumLock off", key(0xff9c, 0xff9c, kckp1), 35, 0x4F},
             row{"keypad Enter", key(0xff8d, 0xff8d, kckpenter), 13, 0x160},
             row{"keypad /", key(0xffaf, 0xffaf, kckpdivide, '/'), 111, 0x162},
             row{"Enter", key(0xff0d, 0xff0d, kcreturn), 13, 0x1C},
             row{"Esc", key(0xff1b, 0xff1b, kcescape), 27, 0x01},
             row{"Backspace", key(0xff08, 0xff08, kcbackspace), 8, 0x0E},
             row{"shift+Tab", key(0xfe20, 0xff09, kctab), 9, 0x0F},
             row{"[", key('[', '[', kcbracket, '['), 219, 0x1A},
             row{"space", key(' ', ' ', kcspace, ' '), 32, 0x39},
             row{"page up", key(0xff55, 0xff55, 112), 33, 0x168},
             row{"F5", key(0xffc2, 0xffc2, 71), 116, 0x3F},
         }) {
        EXPECT_EQ(virtualkey(r.k), r.vk) << r.what;
        EXPECT_EQ(keyflags(r.k, false), r.flags) << r.what;
        // A release sets two bits, 0x8000 for going up and 0x4000 for having been down before.
        EXPECT_EQ(keyflags(r.k, true), r.flags | 0xC000) << r.what;
        xkey rep = r.k;
        // A repeat sets only 0x4000: the key was already down and is not going up. The change is
        // made on a copy, since the row is const.
        rep.repeat = true;
        EXPECT_EQ(keyflags(rep, false), r.flags | 0x4000) << r.what;
        EXPECT_FALSE(systemkey(r.k)) << r.what;
    }
}

TEST(keytest, AltAndF10AreSystemKeys) {
    xkey altx = key('x', 'x', 53, 'x');
    altx.alt = true;
    EXPECT_TRUE(systemkey(altx));
    // 0x2000 marks that alt is held. Such a key gives no characters even though its unicode is
    // set.
    EXPECT_EQ(keyflags(altx, false) & 0x2000, 0x2000);
    EXPECT_TRUE(chars(altx).empty());
    // F10 and the Alt key itself count as system keys without the alt flag being set.
    EXPECT_TRUE(systemkey(key(0xffc7, 0xffc7, kcf10)));
    EXPECT_TRUE(systemkey(key(0xffe9, 0xffe9, 64)));
}

TEST(keytest, CharactersAreTheBytesAByteWindowReceives) {
    // Takes the key by value, so the flag is set on a copy that goes into the table.
    auto ctrl = [](xkey k) {
        k.ctrl = true;
        return k;
    };
    struct row {
        const char* what;
        xkey k;
        std::vector<int> bytes;
    };
    // Ctrl with a letter gives its low five bits, whatever the shift state: 'Z' is 0x5A and gives
    // 26, '[' is 0x5B and gives 27. Ctrl with a digit gives nothing. Enter turns from 13 into 10
    // and Backspace from 8 into 127. Delete gives no byte although its unicode is 0x7F, so the
    // symbol has to be looked at too. Other characters become their two GBK bytes, or a single
    // '?'.
    for (const row& r : {
             row{"a", key('a', 'a', kcA, 'a'), {'a'}},
             row{"shift+a", key('A', 'a', kcA, 'A'), {'A'}},
             row{"shift+1", key('!', '1', kc1, '!'), {'!'}},
             row{"space", key(' ', ' ', kcspace, ' '), {' '}},
             row{"Enter", key(0xff0d, 0xff0d, kcreturn, '\r'), {13}},
             row{"keypad Enter", key(0xff8d, 0xff8d, kckpenter, '\r'), {13}},
             row{"ctrl+Enter", ctrl(key(0xff0d, 0xff0d, kcreturn, '\r')), {10}},
             row{"Backspace", key(0xff08, 0xff08, kcbackspace, 8), {8}},
             row{"ctrl+Backspace", ctrl(key(0xff08, 0xff08, kcbackspace, 8)), {127}},
             row{"Tab", key(0xff09, 0xff09, kctab, 9), {9}},
             row{"Esc", key(0xff1b, 0xff1b, kcescape, 27), {27}},
             row{"ctrl+a", ctrl(key('a', 'a', kcA, 'a')), {1}},
             row{"ctrl+shift+z", ctrl(key('Z', 'z', 52, 'Z')), {26}},
             row{"ctrl+c", ctrl(key('c', 'c', 54, 'c')), {3}},
             row{"ctrl+[", ctrl(key('[', '[', kcbracket, '[')), {27}},
             row{"ctrl+1", ctrl(key('1', '1', kc1, '1')), {}},
             row{"keypad 1", key(0xffb1, 0xff9c, kckp1, '1'), {'1'}},
             row{"Delete", key(0xffff, 0xffff, kcdelete, 0x7f), {}},
             row{"Up", key(0xff52, 0xff52, kcup), {}},
             row{"left shift", key(0xffe1, 0xffe1, kcshiftl), {}},
             row{"中 (U+4E2D)", key(0x1004e2d, 0, 200, 0x4E2D), {0xD6, 0xD0}},
             row{"， (U+FF0C)", key(0x100ff0c, 0, 200, 0xFF0C), {0xA3, 0xAC}},
             row{"é (U+00E9)", key(0xe9, 0xe9, 200, 0xE9), {0xA8, 0xA6}},
             // What lumi cannot show comes in as '?', never as stray bytes.
             row{"U+1F600, not in GBK", key(0x101f600, 0, 200, 0x1F600), {'?'}},
             row{"U+0E01, not in GBK", key(0xda1, 0xda1, 200, 0x0E01), {'?'}},
             row{"euro sign, a single byte 80 in GBK", key(0x20ac, 0x20ac, 200, 0x20AC), {'?'}},
             row{"U+4E02, GBK 81 40 but no glyph", key(0x1004e02, 0, 200, 0x4E02), {'?'}},
         }) {
        EXPECT_EQ(chars(r.k), r.bytes) << r.what;
    }
}

// A desktop that turns keys into characters itself (a Windows character
// message, an input method's commit) must give the same bytes as a key here.
TEST(keytest, CharacterMessagesGiveTheBytesKeysGive) {
    struct row {
        const char* what;
        uint32_t u;
        std::vector<int> bytes;
    };
    // Here the modifiers are already worked into the character and no key is known. So 127 can
    // only be taken as ctrl+Backspace and passes, unlike the 0x7F of the Delete key above. Of the
    // control codes, 0, 30 and 31 are dropped while 29 stays, because ctrl with a digit or a minus
    // must give nothing, as with keys.
    for (const row& r : {
             row{"a", 'a', {'a'}},
             row{"Enter", 13, {13}},
             row{"ctrl+Enter", 10, {10}},
             row{"Backspace", 8, {8}},
             row{"ctrl+Backspace", 127, {127}},
             row{"Tab", 9, {9}},
             row{"Esc or ctrl+[", 27, {27}},
             row{"ctrl+a", 1, {1}},
             row{"ctrl+z", 26, {26}},
             row{"ctrl+]", 29, {29}},
             row{"ctrl+2", 0, {}},
             row{"ctrl+6", 30, {}},
             row{"ctrl+-", 31, {}},
             row{"中 from an input method", 0x4E2D, {0xD6, 0xD0}},
             row{"U+1F600, not in GBK", 0x1F600, {'?'}},
             row{"euro sign", 0x20AC, {'?'}},
         }) {
        uint8_t out[4];
        int n = messagechars(r.u, out);
        EXPECT_EQ(std::vector<int>(out, out + n), r.bytes) << r.what;
    }
}

TEST(keytest, ShowableTextKeepsWhatTheFontHas) {
    struct row {
        const char* what;
        std::string in, out;
    };
    // What is replaced depends on the second byte. 'a' may follow a lead byte, so D6 'a' is one
    // character outside the font and both bytes become one '?'. A carriage return may not, so only
    // the D6 is replaced and the line end survives. FF starts no pair, so FF A1 is judged byte by
    // byte and gives two marks.
    for (const row& r : {
             row{"ASCII and controls stay", "a\tb\r\n~", "a\tb\r\n~"},
             row{"GB2312 pairs stay", "\xD6\xD0\xCE\xC4", "\xD6\xD0\xCE\xC4"},
             row{"the euro sign's single 80", "1\x80 2", "1? 2"},
             row{"a GBK pair outside the font", "\x81\x40x", "?x"},
             row{"a lead byte at the end", "ok\xD6", "ok?"},
             row{"a lead byte before a line end", "\xD6\r\n", "?\r\n"},
             row{"a pair with an ASCII second byte, outside the font", "\xD6" "a", "?"},
             row{"FF is no lead byte", "\xFF\xA1", "??"},
         }) {
        EXPECT_EQ(showabletext(r.in), r.out) << r.what;
    }
    // Everything the converter makes of the euro sign, wherever it stands.
    EXPECT_EQ(showabletext(utf8togbk("5\xE2\x82\xAC \xE4\xB8\xAD")), "5? \xD6\xD0");
}

TEST(keytest, TrackerTellsRepeatsAndReportsCtrlAndLeftShift) {
    // press returns true when the key was already down, which is how a repeat is told from a first
    // press.
    keytracker t;
    EXPECT_FALSE(t.press(kcA, 'a'));
    EXPECT_TRUE(t.press(kcA, 'a'));
    t.release(kcA, 'a');
    EXPECT_FALSE(t.press(kcA, 'a'));

    EXPECT_EQ(t.ctrlstate(), 0);
    t.press(kcctrll, 0xffe3);
    // The 16-bit value is sign-extended, so a held key gives a negative number, here -127; the
    // lowest bit is the toggle.
    EXPECT_EQ(t.ctrlstate(), int32_t(int16_t(0xFF81)));   // held, toggled once
    t.press(kcctrll, 0xffe3);                            // auto-repeat toggles nothing
    EXPECT_EQ(t.ctrlstate(), int32_t(int16_t(0xFF81)));
    // Either ctrl key flips the same toggle, and the state stays held until both are up. Releasing
    // the left one alone must not end it.
    t.press(kcctrlr, 0xffe4);
    t.release(kcctrll, 0xffe3);
    EXPECT_LT(t.ctrlstate(), 0);                         // the right one is still down
    t.release(kcctrlr, 0xffe4);
    EXPECT_EQ(t.ctrlstate(), 0);                         // two presses: toggle back off

    EXPECT_FALSE(t.leftshift());
    // The right shift stays down from here on, so the next checks show that it neither counts as
    // the left one nor hides it.
    t.press(kcshiftr, 0xffe2);
    EXPECT_FALSE(t.leftshift());
    t.press(kcshiftl, 0xffe1);
    EXPECT_TRUE(t.leftshift());
    // Forgets the keys held. A release that goes to another window never arrives here, and without
    // this the next press would be taken for a repeat.
    t.clear();
    EXPECT_FALSE(t.leftshift());
    EXPECT_FALSE(t.press(kcshiftl, 0xffe1));             // after losing focus, a new press
}

TEST(textconvtest, GbkAndUtf8ConvertWithQuestionMarksForWhatDoesNotFit) {
    // Plain literals here are GBK bytes and u8 literals UTF-8. The cast is needed because u8
    // literals have the type char8_t in C++20.
    EXPECT_EQ(gbktoutf8("读入 ok"), std::string(reinterpret_cast<const char*>(u8"读入 ok")));
    EXPECT_EQ(utf8togbk(reinterpret_cast<const char*>(u8"复制，A")), std::string("复制，A"));
    // A lone lead byte at the end, and one before a byte that cannot follow it.
    EXPECT_EQ(gbktoutf8(std::string("A\xD6")), "A?");
    // '0' cannot be a second byte, so only the lead byte is replaced and the digit is kept.
    EXPECT_EQ(gbktoutf8(std::string("\xD6" "0")), "?0");
    EXPECT_EQ(utf8togbk(reinterpret_cast<const char*>(u8"a\U0001F600b\u0E01")), "a?b?");
    EXPECT_EQ(utf8togbk(std::string("a\xFF" "b")), "a?b");
    EXPECT_EQ(utf8togbk(std::string("\xE4\xB8")), "??");   // cut short: two stray bytes
    // The length is given so that the string really contains the zero byte; built from the literal
    // alone it would end at "a".
    EXPECT_EQ(gbktoutf8(std::string("a\0b", 3)), std::string("a\0b", 3));
    std::string big;
    // 10000 bytes in GBK and 15000 in UTF-8. The round trip would show a character lost or split
    // if the conversion worked through a smaller buffer.
    for (int i = 0; i < 5000; i++) big += "中";
    EXPECT_EQ(utf8togbk(gbktoutf8(big)), big);
}

TEST(textconvtest, FiltersAndDefaultExtensions) {
    // Names and pattern lists alternate between the bars, and the empty parts at the end must not
    // add a third filter.
    std::vector<filefilter> f = parsefilter("文本文件(*.txt)|*.txt|所有文件(*.*)|*.*||");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].name, "文本文件(*.txt)");
    EXPECT_EQ(f[0].patterns, std::vector<std::string>{"*.txt"});
    EXPECT_EQ(f[1].name, "所有文件(*.*)");
    EXPECT_EQ(f[1].patterns, std::vector<std::string>{"*.*"});
    // Patterns are split at semicolons and the blank after one is dropped. A name with no patterns
    // behind it gives no filter, so "broken" disappears.
    f = parsefilter("C(*.c;*.h)|*.c; *.h|broken");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].patterns, (std::vector<std::string>{"*.c", "*.h"}));
    EXPECT_TRUE(parsefilter("").empty());
    // A null pointer counts as an empty filter string.
    EXPECT_TRUE(parsefilter(nullptr).empty());

    // Only a dot in the last part of the path counts as an extension, so the one in a.d does not
    // stop "txt" from being added. A path that ends in a slash has no file name and stays
    // unchanged, as does any path when the extension is empty or null.
    EXPECT_EQ(withdefaultext("/tmp/notes", "txt"), "/tmp/notes.txt");
    EXPECT_EQ(withdefaultext("/tmp/notes.md", "txt"), "/tmp/notes.md");
    EXPECT_EQ(withdefaultext("/tmp/a.d/notes", "txt"), "/tmp/a.d/notes.txt");
    EXPECT_EQ(withdefaultext("/tmp/notes", ""), "/tmp/notes");
    EXPECT_EQ(withdefaultext("/tmp/notes", nullptr), "/tmp/notes");
    EXPECT_EQ(withdefaultext("/tmp/", "txt"), "/tmp/");
}
} // namespace
