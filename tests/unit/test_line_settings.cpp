// The line words and flags (frame, flow, DTR/RTS, line end, reset), the reset
// pulses they stand for, and the text of `lumi --list`: pure parts, tables
// of cases, the wrong values beside the right ones.
#include "app/cmdline.h"
#include "base/linesettings.h"
#include "base/oserror.h"
#include "base/portlist.h"
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Joins the arguments into one string for failure messages, each in its own brackets, so {"--eol",
// "x"} shows as [--eol][x]. An empty argument still shows as [], and a space inside an argument
// can't be taken for a gap between two.
std::string shownargs(const std::vector<const char*>& args) {
    std::string s;
    for (const char* a : args) s += std::string("[") + a + "]";
    return s;
}

// ---- the frame word ------------------------------------------------------

TEST(LineWords, FrameWord) {
    // bits, parity and stop are compared only when result is taken. In the wrong and notmine rows
    // they are fillers, and those rows are checked against the untouched defaults instead.
    struct framecase {
        const char* word;
        wordresult result;
        int bits;
        paritykind parity;
        int stop;
    } cases[] = {
        {"8N1", wordresult::taken, 8, paritykind::none, 1},
        {"8n1", wordresult::taken, 8, paritykind::none, 1},
        {"8E1", wordresult::taken, 8, paritykind::even, 1},
        {"7O2", wordresult::taken, 7, paritykind::odd, 2},
        {"7o2", wordresult::taken, 7, paritykind::odd, 2},
        {"8M1", wordresult::taken, 8, paritykind::mark, 1},
        {"8s1", wordresult::taken, 8, paritykind::space, 1},
        {"5N2", wordresult::taken, 5, paritykind::none, 2},
        {"6e1", wordresult::taken, 6, paritykind::even, 1},
        {"9N1", wordresult::wrong, 0, {}, 0},      // data bits out of range
        {"4N1", wordresult::wrong, 0, {}, 0},
        {"0N1", wordresult::wrong, 0, {}, 0},
        {"8X1", wordresult::wrong, 0, {}, 0},      // no such parity letter
        {"8N3", wordresult::wrong, 0, {}, 0},      // stop bits
        {"8N0", wordresult::wrong, 0, {}, 0},
        {"8N1.5", wordresult::wrong, 0, {}, 0},    // 1.5 stop bits: not offered
        {"8N11", wordresult::wrong, 0, {}, 0},
        {"8N", wordresult::notmine, 0, {}, 0},     // not the shape of a frame word
        {"N81", wordresult::notmine, 0, {}, 0},
        {"8N1x", wordresult::notmine, 0, {}, 0},
        {"88N1", wordresult::notmine, 0, {}, 0},
        {"8-1", wordresult::notmine, 0, {}, 0},
    };
    for (const framecase& c : cases) {
        // Fresh options for each word: given must hold this word's bits alone, and a refused word
        // must show the defaults, not what an earlier row left.
        lineoptions o;
        std::string why;
        wordresult r = readlineword(c.word, std::strlen(c.word), &o, &why);
        // An assertion rather than an expectation, because the checks below branch on r and would
        // judge the word by the wrong rules after a mismatch. The first bad row therefore ends the
        // test.
        ASSERT_EQ(int(r), int(c.result)) << c.word;
        if (r == wordresult::taken) {
            EXPECT_EQ(o.line.bytesize, c.bits) << c.word;
            EXPECT_EQ(o.line.parity, c.parity) << c.word;
            EXPECT_EQ(o.line.stopbits, c.stop) << c.word;
            // A frame word gives its three fields together, so the bits must match exactly. A
            // missing bit would let a later merge skip that field, and an extra one would make it
            // overwrite a setting nobody named.
            EXPECT_EQ(o.given, givendatabits | givenparity | givenstopbits) << c.word;
            EXPECT_TRUE(why.empty()) << c.word;
        } else {
            // Wrong or not a line word: nothing changed.
            EXPECT_EQ(o.given, 0u) << c.word;
            // 8 is the default data bits. Words such as 9N1, 4N1 or 88N1 would show here if a
            // digit were stored before the whole word had been accepted.
            EXPECT_EQ(o.line.bytesize, 8) << c.word;
            // The reason is filled for wrong and for nothing else. A notmine word stays silent,
            // which lets a file hold words meant for other readers without a problem being
            // reported.
            EXPECT_EQ(r == wordresult::wrong, !why.empty()) << c.word;
        }
    }
}

// Every frame the words can name prints as the word it was read from (in
// upper case) and is valid at any rate.
TEST(LineWords, EveryFramePrintsBack) {
    // One letter for each parity kind. The bound of the p loop must stay equal to the count of
    // letters: with 4 data-bit values, 5 letters and 2 stop values the loops try 40 frames.
    const char* letters = "NOEMS";
    for (int bits = 5; bits <= 8; bits++)
        for (int p = 0; p < 5; p++)
            for (int stop = 1; stop <= 2; stop++) {
                // The digits are made by offset from '0', so bits 7, p 2 and stop 1 give "7E1".
                // The char() casts are needed because braces refuse to narrow an int that isn't
                // constant, and the closing 0 lets the array be compared and printed as a string.
                char word[4] = {char('0' + bits), letters[p], char('0' + stop), 0};
                lineoptions o;
                std::string why;
                ASSERT_EQ(int(readlineword(word, 3, &o, &why)), int(wordresult::taken)) << word;
                EXPECT_EQ(frameword(o.line), word);
                // A frame word carries no rate, and linevalid refuses a rate of 0 or less, so a
                // rate has to be set before the frame can be judged.
                o.line.baudrate = 9600;
                EXPECT_TRUE(linevalid(o.line)) << word;
            }
}

// ---- the other words -------------------------------------------------------

TEST(LineWords, WordsWithValues) {
    // after is a null pointer in the rows that aren't taken and must be read only for taken ones;
    // given is compared in every row, with 0 meaning that the word left no mark.
    struct wordcase {
        const char* word;
        wordresult result;
        uint32_t given;          // for taken
        const char* after;       // linewordstext of the result, for taken
    } cases[] = {
        {"rtscts", wordresult::taken, givenflow, "rtscts"},
        {"xonxoff", wordresult::taken, givenflow, "xonxoff"},
        {"dtr=on", wordresult::taken, givendtr, "dtr=on"},
        {"dtr=off", wordresult::taken, givendtr, "dtr=off"},
        {"rts=off", wordresult::taken, givenrts, "rts=off"},
        {"eol=crlf", wordresult::taken, giveneol, "eol=crlf"},
        {"eol=cr", wordresult::taken, giveneol, "eol=cr"},
        {"eol=lf", wordresult::taken, giveneol, "eol=lf"},
        {"eol=none", wordresult::taken, giveneol, "eol=none"},
        {"reset=dtr", wordresult::taken, givenreset, "reset=dtr:100"},
        {"reset=rts:50", wordresult::taken, givenreset, "reset=rts:50"},
        {"reset=dtr-rts:1", wordresult::taken, givenreset, "reset=dtr-rts:1"},
        {"reset=esp32", wordresult::taken, givenreset, "reset=esp32:100"},
        {"reset=esp32-boot:250", wordresult::taken, givenreset, "reset=esp32-boot:250"},
        {"reset=300", wordresult::taken, givenreset, "reset=dtr:300"},     // a time alone pulses DTR
        {"reset=10000", wordresult::taken, givenreset, "reset=dtr:10000"},
        {"dtr=yes", wordresult::wrong, 0, nullptr},
        {"dtr=ON", wordresult::wrong, 0, nullptr},       // values are lowercase
        {"dtr=", wordresult::wrong, 0, nullptr},
        {"rts=1", wordresult::wrong, 0, nullptr},
        {"eol=crlf2", wordresult::wrong, 0, nullptr},
        {"eol=\\n", wordresult::wrong, 0, nullptr},
        {"reset=", wordresult::wrong, 0, nullptr},
        {"reset=dtr:", wordresult::wrong, 0, nullptr},
        {"reset=dtr:0", wordresult::wrong, 0, nullptr},
        {"reset=dtr:10001", wordresult::wrong, 0, nullptr},
        {"reset=dtr:-5", wordresult::wrong, 0, nullptr},
        {"reset=dtr:99999999999", wordresult::wrong, 0, nullptr},
        {"reset=esp8266", wordresult::wrong, 0, nullptr},
        {"reset=0", wordresult::wrong, 0, nullptr},
        {"reset=:100", wordresult::wrong, 0, nullptr},
        {"reset=dtr:100:5", wordresult::wrong, 0, nullptr},
        // Words that are not the line's: passed over, as older files have them.
        {"flow=rtscts", wordresult::notmine, 0, nullptr},    // the flow has its own words
        {"parity=even", wordresult::notmine, 0, nullptr},
        {"databits=7", wordresult::notmine, 0, nullptr},
        {"none", wordresult::notmine, 0, nullptr},
        {"RTSCTS", wordresult::notmine, 0, nullptr},
        {"DTR=on", wordresult::notmine, 0, nullptr},
        {"reset", wordresult::notmine, 0, nullptr},
        {"verbose", wordresult::notmine, 0, nullptr},
        {"=on", wordresult::notmine, 0, nullptr},
    };
    for (const wordcase& c : cases) {
        lineoptions o;
        std::string why;
        wordresult r = readlineword(c.word, std::strlen(c.word), &o, &why);
        ASSERT_EQ(int(r), int(c.result)) << c.word;
        EXPECT_EQ(r == wordresult::wrong, !why.empty()) << c.word;
        // Checked for refused words too: dtr=yes must not set givendtr, or the setting would count
        // as chosen while its value is still the default.
        EXPECT_EQ(o.given, c.given) << c.word;
        if (r == wordresult::taken) {
            // The text follows the given bits, not a comparison with the defaults: eol=crlf prints
            // although CR LF is the default line end, and dtr=on prints without an 8N1 before it.
            // A reset is printed with its kind and time filled in, so reset=dtr comes back as
            // reset=dtr:100 and reset=300 as reset=dtr:300.
            EXPECT_EQ(linewordstext(o), c.after) << c.word;
        }
    }
}

// A word is read from its n bytes only: the file is not cut into strings.
TEST(LineWords, ReadsOnlyTheWordsBytes) {
    // One options object takes all three words in turn. Each word writes its own fields, so the
    // later calls don't disturb the frame read first.
    lineoptions o;
    std::string why;
    EXPECT_EQ(int(readlineword("7E2 rest", 3, &o, &why)), int(wordresult::taken));
    EXPECT_EQ(frameword(o.line), "7E2");
    // The length 7 ends the word after "off". Reading on to the terminating zero would see the
    // value "offxyz" and refuse it.
    EXPECT_EQ(int(readlineword("dtr=offxyz", 7, &o, &why)), int(wordresult::taken));
    EXPECT_EQ(o.dtr, linelevel::off);
    // With the seventh byte included this would be an unknown word and give notmine, so the name
    // has to be matched against exactly 6 bytes.
    EXPECT_EQ(int(readlineword("rtsctsX", 6, &o, &why)), int(wordresult::taken));
    EXPECT_EQ(o.line.flow, flowkind::rtscts);
}

// Whatever the words set prints back as words that read to the same values.
TEST(LineWords, TextReadsBackToTheSameValues) {
    // The words stand in the order linewordstext prints them: frame, flow, dtr, rts, eol, reset.
    // Each reset has its time written out, since the output is compared with the input as plain
    // text; a set with "reset=esp32" would come back as "reset=esp32:100" and fail.
    const char* sets[] = {
        "7E2 xonxoff dtr=off eol=lf reset=esp32:100",
        "8N1",
        "5S2 rtscts dtr=on eol=none",
        "8M1 rts=on reset=esp32-boot:50",
        "",
    };
    for (const char* words : sets) {
        // a is read from the words in the table, b from the text printed out of a. Comparing the
        // two catches a value that prints plausibly but reads back as something else.
        lineoptions a, b;
        std::string problem;
        // The first two words of the file are the places of the port and the rate and aren't read
        // as line words. Without this prefix, "7E2 xonxoff" would be swallowed whole. The empty
        // set leaves just the prefix, which must read without a problem.
        readlinewords((std::string("COM1 9600 ") + words).c_str(), &a, &problem);
        EXPECT_EQ(problem, "") << words;
        EXPECT_EQ(linewordstext(a), words);
        readlinewords(("COM1 9600 " + linewordstext(a)).c_str(), &b, &problem);
        // sameline is given the line settings alone, so the DTR and RTS levels, the line end and
        // the reset need their own comparisons below.
        EXPECT_TRUE(sameline(a.line, b.line)) << words;
        EXPECT_EQ(a.dtr, b.dtr) << words;
        EXPECT_EQ(a.rts, b.rts) << words;
        EXPECT_EQ(a.eol, b.eol) << words;
        EXPECT_EQ(a.reset.kind, b.reset.kind) << words;
        EXPECT_EQ(a.reset.ms, b.reset.ms) << words;
    }
}

// ---- lumi.txt ----------------------------------------------------------

TEST(LineWords, InLumiTxt) {
    // words lists what survives the read in linewordstext's order, so a refused word, or one that
    // gave way to rtscts, shows by its absence. problem says only whether something was named; the
    // wording is checked after the loop.
    struct filecase {
        const char* file;
        const char* words;        // linewordstext of what was read
        bool problem;             // a problem named
    } cases[] = {
        {"COM3 115200", "", false},
        {"", "", false},
        {"COM3 115200 hex 7e1 log=x.bin rtscts", "7E1 rtscts", false},  // beside the other words
        {"/dev/ttyUSB0 9600\r\n8N1\r\ndtr=off\trts=off\r\n", "8N1 dtr=off rts=off", false},
        {"COM3 115200 verbose HEX 8N 9600", "", false},     // not line words: passed over
        {"8E1 115200 8N1", "8N1", false},                   // the port's place holds no option
        {"COM3 8E1 xonxoff", "xonxoff", false},             // nor the rate's
        {"COM3 115200 9N1 hex", "", true},                  // wrong: nothing set, the rest read
        {"COM3 115200 8E1 dtr=maybe 7O1", "7O1", true},     // later words still count
        {"COM3 115200 8N1 8E2", "8E2", false},              // the last one wins
        // rtscts drives RTS itself: the RTS words give way and are named.
        {"COM3 115200 rtscts rts=on", "rtscts", true},
        {"COM3 115200 rtscts reset=esp32", "rtscts", true},
        {"COM3 115200 rtscts rts=off reset=dtr:20", "rtscts reset=dtr:20", true},
        {"COM3 115200 rtscts reset=dtr:20", "rtscts reset=dtr:20", false},
        {"COM3 115200 xonxoff rts=on reset=rts", "xonxoff rts=on reset=rts:100", false},
    };
    for (const filecase& c : cases) {
        lineoptions o;
        // The string starts filled so that a read without trouble has to clear it. If
        // readlinewords wrote to it only on failure, the rows that expect no problem would fail
        // here.
        std::string problem = "left from before";
        readlinewords(c.file, &o, &problem);
        EXPECT_EQ(linewordstext(o), c.words) << c.file;
        EXPECT_EQ(!problem.empty(), c.problem) << c.file << ": " << problem;
    }
    // The problem names the first word that was wrong, then why.
    lineoptions o;
    std::string problem;
    // Both words are wrong, but only the first is reported. The message is the word as written, a
    // full-width colon, then the reason.
    readlinewords("COM3 115200 dtr=maybe eol=tab", &o, &problem);
    EXPECT_EQ(problem, "dtr=maybe：DTR 应为 on 或 off");
    // A wrong word before a conflict: the wrong word is named.
    readlinewords("COM3 115200 9N1 rtscts rts=on", &o, &problem);
    // rfind with position 0 can match only at the start, so this is a prefix test: the message
    // must open with 9N1, and the rest of its wording is left free. The rtscts conflict that
    // follows in the same file must not replace it.
    EXPECT_EQ(problem.rfind("9N1：", 0), 0u) << problem;
}

// ---- the command line --------------------------------------------------

TEST(LineWords, CommandLineFlags) {
    // words and port are null for every row that isn't a run and may be read only for run. The
    // conflict rows differ from the file's rule: rtscts together with an RTS level or an RTS reset
    // is refused outright here, in either order, while lumi.txt drops the RTS word and carries on.
    struct flagcase {
        std::vector<const char*> args;
        commandline::action what;
        const char* words;         // linewordstext, for run
        const char* port;
    } cases[] = {
        {{"--databits", "7", "--parity", "even", "--stopbits", "2"}, commandline::run, "7E2", ""},
        {{"--databits=5", "--parity=mark"}, commandline::run, "5M1", ""},
        {{"--parity", "space"}, commandline::run, "8S1", ""},
        {{"--parity", "odd", "/dev/ttyUSB0", "9600"}, commandline::run, "8O1", "/dev/ttyUSB0"},
        {{"/dev/ttyUSB0", "--flow", "rtscts"}, commandline::run, "rtscts", "/dev/ttyUSB0"},
        {{"--flow", "xonxoff"}, commandline::run, "xonxoff", ""},
        {{"--flow", "none"}, commandline::run, "", ""},
        {{"--dtr", "off", "--rts=on"}, commandline::run, "dtr=off rts=on", ""},
        {{"--eol", "lf"}, commandline::run, "eol=lf", ""},
        {{"--eol=none"}, commandline::run, "eol=none", ""},
        {{"--reset", "esp32:250"}, commandline::run, "reset=esp32:250", ""},
        {{"--reset=dtr"}, commandline::run, "reset=dtr:100", ""},
        {{"--flow", "rtscts", "--reset", "dtr"}, commandline::run, "rtscts reset=dtr:100", ""},
        {{"--", "--parity"}, commandline::run, "", "--parity"},   // after "--" a name
        {{"--databits", "9"}, commandline::bad, nullptr, nullptr},
        {{"--databits", "4"}, commandline::bad, nullptr, nullptr},
        {{"--databits", "8bit"}, commandline::bad, nullptr, nullptr},
        {{"--databits"}, commandline::bad, nullptr, nullptr},
        {{"--databits="}, commandline::bad, nullptr, nullptr},
        {{"--parity", "E"}, commandline::bad, nullptr, nullptr},
        {{"--parity", "Even"}, commandline::bad, nullptr, nullptr},
        {{"--stopbits", "1.5"}, commandline::bad, nullptr, nullptr},
        {{"--stopbits", "0"}, commandline::bad, nullptr, nullptr},
        {{"--flow", "hardware"}, commandline::bad, nullptr, nullptr},
        {{"--dtr", "1"}, commandline::bad, nullptr, nullptr},
        {{"--rts", "high"}, commandline::bad, nullptr, nullptr},
        {{"--eol", "\\r\\n"}, commandline::bad, nullptr, nullptr},
        {{"--reset", "dtr:0"}, commandline::bad, nullptr, nullptr},
        {{"--reset", "esp8266"}, commandline::bad, nullptr, nullptr},
        {{"--parity", "--hex"}, commandline::bad, nullptr, nullptr},        // a flag is no value
        {{"--flow", "rtscts", "--rts", "on"}, commandline::bad, nullptr, nullptr},
        {{"--rts", "off", "--flow=rtscts"}, commandline::bad, nullptr, nullptr},
        {{"--flow", "rtscts", "--reset", "esp32"}, commandline::bad, nullptr, nullptr},
        {{"--paritys", "even"}, commandline::bad, nullptr, nullptr},        // an unknown option
        {{"--list"}, commandline::list, nullptr, nullptr},
        {{"/dev/ttyS0", "--list", "--bogus"}, commandline::list, nullptr, nullptr},
        {{"--list", "--help"}, commandline::help, nullptr, nullptr},
        {{"--list", "-V"}, commandline::version, nullptr, nullptr},
        {{"--", "--list"}, commandline::run, "", "--list"},
    };
    for (const flagcase& c : cases) {
        // The list holds the arguments alone, with no program name in front, so the first entry is
        // already parsed as a flag or a port.
        commandline got = parsecommandline(int(c.args.size()), c.args.data());
        ASSERT_EQ(int(got.what), int(c.what)) << shownargs(c.args) << " " << got.problem;
        // The guard keeps the null words and port of the other rows out of the string comparisons.
        if (c.what == commandline::run) {
            // A flag for one frame field brings out the whole frame word, with the defaults in the
            // other places: --parity space alone prints as 8S1. --flow none prints nothing,
            // because no flow has no word of its own.
            EXPECT_EQ(linewordstext(got.line), c.words) << shownargs(c.args);
            EXPECT_EQ(got.port, c.port) << shownargs(c.args);
        }
        if (c.what == commandline::bad) {
            EXPECT_FALSE(got.problem.empty()) << shownargs(c.args);
        }
    }
}

// The reason names the flag and the value, and says what it should be.
TEST(LineWords, CommandLineReasons) {
    // has is a part of the message, so a row can pin the full text, as for evn, or just the phrase
    // that matters.
    struct reasoncase {
        std::vector<const char*> args;
        const char* has;
    } cases[] = {
        {{"--parity", "evn"}, "--parity 的值不对：evn（校验应为 none、odd、even、mark 或 space）"},
        {{"--databits=9"}, "--databits 的值不对：9（数据位应为 5、6、7 或 8）"},
        {{"--stopbits", "3"}, "停止位应为 1 或 2"},
        {{"--flow", "cts"}, "流控应为 none、rtscts 或 xonxoff"},
        {{"--dtr", "1"}, "DTR 应为 on 或 off"},
        {{"--eol", "x"}, "行尾应为 crlf、cr、lf 或 none"},
        {{"--reset", "x"}, "复位应为"},
        {{"--eol"}, "--eol 后面缺少值"},
        {{"--flow", "rtscts", "--rts", "on"}, "RTS 由驱动控制"},
    };
    for (const reasoncase& c : cases) {
        commandline got = parsecommandline(int(c.args.size()), c.args.data());
        EXPECT_NE(got.problem.find(c.has), std::string::npos) << shownargs(c.args);
    }
}

// The command line wins over lumi.txt, field by field.
TEST(LineWords, CommandLineOverTheFile) {
    // The count passed below must match this array: two flags with their values make 4.
    const char* args[] = {"--parity", "odd", "--eol", "cr"};
    commandline line = parsecommandline(4, args);
    lineoptions used;
    std::string problem;
    // The file has to be read before the merge, since the merge lays the given fields of the
    // command line over what is already in used.
    readlinewords("COM3 9600 7E2 xonxoff eol=lf dtr=off", &used, &problem);
    // Only fields whose given bit is set are copied. --parity odd sets the parity bit alone, so
    // 7E2 keeps its 7 data bits and 2 stop bits and becomes 7O2. eol=lf turns into cr, while
    // xonxoff and dtr=off have no rival and stay.
    mergelineoptions(line.line, &used);
    EXPECT_EQ(linewordstext(used), "7O2 xonxoff dtr=off eol=cr");
}

TEST(LineWords, UsageNamesTheFlags) {
    // The help text is searched for each name, so a flag dropped from it is noticed here. 8N1 is
    // in the list as well, though it isn't a flag: the help has to show a frame word too.
    std::string u = usagetext();
    for (const char* flag : {"--databits", "--parity", "--stopbits", "--flow", "--dtr", "--rts", "--eol", "--reset",
                             "--list", "8N1"})
        EXPECT_NE(u.find(flag), std::string::npos) << flag;
}

// ---- what the settings mean ------------------------------------------------

TEST(LineSettings, Validity) {
    // The settings are written as rate, data bits, parity, stop bits, flow. Each invalid row
    // breaks one field and keeps the others good, so a failure points to a single check. The casts
    // build enum values outside the accepted kinds, which the type itself doesn't prevent.
    struct validcase {
        linesettings s;
        bool valid;
    } cases[] = {
        {{115200, 8, paritykind::none, 1, flowkind::none}, true},
        {{1, 5, paritykind::mark, 2, flowkind::xonxoff}, true},
        {{0, 8, paritykind::none, 1, flowkind::none}, false},
        {{-9600, 8, paritykind::none, 1, flowkind::none}, false},
        {{9600, 4, paritykind::none, 1, flowkind::none}, false},
        {{9600, 9, paritykind::none, 1, flowkind::none}, false},
        {{9600, 8, paritykind::none, 0, flowkind::none}, false},
        {{9600, 8, paritykind::none, 3, flowkind::none}, false},
        {{9600, 8, paritykind(5), 1, flowkind::none}, false},
        {{9600, 8, paritykind::none, 1, flowkind(3)}, false},
    };
    for (const validcase& c : cases) EXPECT_EQ(linevalid(c.s), c.valid) << frameword(c.s) << " " << c.s.baudrate;
}

// A port without control lines answers ENOTSUP; the user reads why.
TEST(LineSettings, NotSupportedHasAText) {
    // On Linux ENOTSUP and EOPNOTSUPP are the same number, so this one text answers for both names
    // there.
    EXPECT_STREQ(oserrortext(ENOTSUP), "该串口不支持这项操作");
}

TEST(LineSettings, LineEnds) {
    EXPECT_STREQ(lineendbytes(lineend::crlf), "\r\n");
    EXPECT_STREQ(lineendbytes(lineend::cr), "\r");
    EXPECT_STREQ(lineendbytes(lineend::lf), "\n");
    // No line end is an empty string, not a null pointer: EXPECT_STREQ tells the two apart.
    EXPECT_STREQ(lineendbytes(lineend::none), "");
    EXPECT_STREQ(lineendbytes(lineoptions().eol), "\r\n");   // what lumi has always sent
}

TEST(LineSettings, ResetSteps) {
    // K marks a line that the step leaves as it is. A pulse on DTR alone must not move RTS, and
    // the other way round.
    const linelevel K = linelevel::keep, on = linelevel::on, off = linelevel::off;
    struct resetcase {
        resetchoice r;
        // A step is the DTR level, the RTS level and the milliseconds to wait once they are set.
        // {resetkind::rts, 20} thus means RTS on, 20 ms, RTS off. The last step waits 0, as
        // nothing follows it.
        std::vector<resetstep> steps;
    } cases[] = {
        {{resetkind::none, 100}, {}},
        {{resetkind::dtr, 100}, {{on, K, 100}, {off, K, 0}}},
        {{resetkind::rts, 20}, {{K, on, 20}, {K, off, 0}}},
        {{resetkind::dtrrts, 5}, {{on, on, 5}, {off, off, 0}}},
        // EN low (RTS on, DTR off) for the time, then both off: the program runs.
        {{resetkind::esp32, 100}, {{off, on, 100}, {off, off, 0}}},
        // As EN rises IO0 is held low (DTR on, RTS off): the ROM's download mode.
        {{resetkind::esp32boot, 100}, {{off, on, 100}, {on, off, espbootholdms}, {off, off, 0}}},
    };
    for (const resetcase& c : cases) {
        // The caller supplies the array, and resetsteps fills it and returns how many entries it
        // used. resetstepsmax must cover the longest sequence, which is the three steps of
        // esp32boot here; entries from n on aren't to be read.
        resetstep got[resetstepsmax];
        int n = resetsteps(c.r, got);
        // This has to stop the test on a mismatch, because the loop below uses n to index the
        // expected steps. For resetkind::none n is 0 and the loop doesn't run.
        ASSERT_EQ(n, int(c.steps.size())) << int(c.r.kind);
        for (int i = 0; i < n; i++) {
            EXPECT_EQ(got[i].dtr, c.steps[size_t(i)].dtr) << int(c.r.kind) << " step " << i;
            EXPECT_EQ(got[i].rts, c.steps[size_t(i)].rts) << int(c.r.kind) << " step " << i;
            EXPECT_EQ(got[i].waitms, c.steps[size_t(i)].waitms) << int(c.r.kind) << " step " << i;
        }
    }
}

// ---- the port list ---------------------------------------------------------

TEST(PortList, Text) {
    // Has every column except a description, so its row shows the full order: name, maker and
    // product, ids, serial number, driver, stable name.
    portentry ftdi;
    ftdi.name = "/dev/ttyUSB0";
    ftdi.manufacturer = "FTDI";
    ftdi.product = "FT232R USB UART";
    ftdi.serial = "A50285BI";
    ftdi.vendorid = 0x0403;
    ftdi.productid = 0x6001;
    ftdi.driver = "ftdi_sio";
    ftdi.stable = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    // A port with no USB ids, serial number or product: the row leaves those columns out instead
    // of showing zeros or gaps.
    portentry onboard;
    onboard.name = "/dev/ttyS0";
    onboard.driver = "serial";
    // A name with nothing else to say about it. Its row must end right after the name, without
    // padding.
    portentry bare;
    bare.name = "/dev/ttyAMA10";
    portentry pico;
    pico.name = "/dev/ttyACM0";
    pico.manufacturer = "Raspberry Pi";
    pico.product = "Pico";
    pico.vendorid = 0x2e8a;
    // A small id checks the padding: 0x000a must print as 000a, four lowercase hex digits, not as
    // a.
    pico.productid = 0x000a;
    pico.driver = "cdc_acm";
    portentry windows;
    windows.name = "COM5";
    // With a description present and no maker or product, the description fills the column where
    // those two would stand.
    windows.description = "USB-SERIAL CH340 (COM5)";
    windows.vendorid = 0x1a86;
    windows.productid = 0x7523;
    windows.driver = "CH341SER_A64";
    portentry chinese;    // friendly names are Chinese on a Chinese Windows
    chinese.name = "COM3";
    // A hex escape takes in every hex digit that follows it, so the space after \x87 is what ends
    // the last one.
    chinese.description = "USB \xe4\xb8\xb2\xe8\xa1\x8c\xe8\xae\xbe\xe5\xa4\x87 (COM3)";   // UTF-8 "USB 串行设备 (COM3)"
    portentry hostile;    // a device's own strings reach the terminal: no control bytes
    hostile.name = "/dev/ttyUSB1";
    hostile.product = "evil\x1b[2Jname\r\n";
    portentry makerinproduct;
    makerinproduct.name = "/dev/ttyUSB2";
    makerinproduct.manufacturer = "Silicon Labs";
    // The product already begins with the maker's name, so the row must not put the maker in front
    // a second time.
    makerinproduct.product = "Silicon Labs CP2102 USB to UART Bridge Controller";
    // Without a product the maker stands alone in the column, with no trailing space.
    portentry onlymaker;
    onlymaker.name = "/dev/ttyUSB3";
    onlymaker.manufacturer = "WCH";

    // status is the value portlisttext returns: 1 when there are no ports, 0 otherwise. Names are
    // padded to the longest one in the list plus two spaces, so beside the 12 characters of
    // /dev/ttyUSB0 the 10 of /dev/ttyS0 get four spaces. Rows keep the order of the list, so COM5
    // stays ahead of COM3.
    struct listcase {
        std::vector<portentry> ports;
        std::string text;
        int status;
    } cases[] = {
        {{}, "没有找到串口设备\n", 1},
        {{bare}, "/dev/ttyAMA10\n", 0},
        {{onboard, ftdi},
         "/dev/ttyS0    驱动 serial\n"
         "/dev/ttyUSB0  FTDI FT232R USB UART  0403:6001  序列号 A50285BI  驱动 ftdi_sio  "
         "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\n",
         0},
        {{pico, bare}, "/dev/ttyACM0   Raspberry Pi Pico  2e8a:000a  驱动 cdc_acm\n/dev/ttyAMA10\n", 0},
        {{windows, chinese},
         "COM5  USB-SERIAL CH340 (COM5)  1a86:7523  驱动 CH341SER_A64\nCOM3  USB 串行设备 (COM3)\n", 0},
        {{hostile}, "/dev/ttyUSB1  evil?[2Jname??\n", 0},
        {{makerinproduct, onlymaker},
         "/dev/ttyUSB2  Silicon Labs CP2102 USB to UART Bridge Controller\n/dev/ttyUSB3  WCH\n", 0},
    };
    for (const listcase& c : cases) {
        std::string text;
        EXPECT_EQ(portlisttext(c.ports, &text), c.status);
        EXPECT_EQ(text, c.text);
    }
}

TEST(PortList, SameDevice) {
    // An identity is a kind and a key, and both must agree. The port name isn't part of the tty,
    // pty or usb rows, so a device that comes back under a known name can still be told apart: pty
    // 136:3 differs by its since part, and two interfaces of one USB device by their if number.
    struct samecase {
        deviceidentity a, b;
        bool same;
    } cases[] = {
        {{"usb", "0403:6001 serial A5 if 00"}, {"usb", "0403:6001 serial A5 if 00"}, true},
        {{"usb", "0403:6001 serial A5 if 00"}, {"usb", "0403:6001 serial B7 if 00"}, false},
        {{"usb", "0403:6010 serial F1 if 00"}, {"usb", "0403:6010 serial F1 if 01"}, false},
        {{"pty", "136:3 since 1.5"}, {"pty", "136:3 since 2.5"}, false},
        {{"usb", "0403:6001 serial A5 if 00"}, {"tty", "188:0"}, false},
        {{"", ""}, {"usb", "x"}, true},      // nothing known: nothing to refuse on
        {{"tty", "4:64"}, {"", ""}, true},
        {{"com", "COM7"}, {"com", "COM7"}, true},
    };
    // Each pair is tried in the order written, so the table has an empty identity once on the left
    // and once on the right. Either one alone must be enough to answer true.
    for (const samecase& c : cases) EXPECT_EQ(samedevice(c.a, c.b), c.same) << c.a.key << " / " << c.b.key;
}

} // namespace
