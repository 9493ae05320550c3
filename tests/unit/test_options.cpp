// The receive and send options: what the editor is given for received bytes
// with stamps and hex display (however the bytes were cut into reads), typed
// hex read into bytes with its faults, lumi.txt's extra words, the command
// line's options, the capture log on real files, and the options working
// through the editor's Enter and the receive tap.
#include "app/cmdline.h"
#include "app/liveoptions.h"
#include "options/capturelog.h"
#include "options/hexsend.h"
#include "options/optionset.h"
#include "options/rxformat.h"
#include "serial/connection.h"
#include "serial/rxtap.h"
#include "test_editor_fixture.h"
#include "testfiles.h"
#include "views/events.h"
#include "base/clock.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const clock = "12:34:56.789";

std::string formatted(rxformat& f, const std::string& in, int64_t ms = 0) {
    std::vector<char> out(in.size() * rxformatgrowth + 1);
    int32_t n = f.format(reinterpret_cast<const uint8_t*>(in.data()), int32_t(in.size()), clock, out.data(), ms);
    EXPECT_LE(size_t(n), in.size() * rxformatgrowth);
    return std::string(out.data(), size_t(n));
}

struct formatcase {
    bool hex, stamps;
    std::string in, want;
    stampform form = stampform::time;
    int64_t connect = 0, now = 0;   // ms: the connect, the reads
};

TEST(ReceivedFormat, SameResultHoweverTheReadsCut) {
    const std::string s = "[12:34:56.789] ";
    const formatcase cases[] = {
        {true, false, "AB\r\n", "41 42 0D 0A \r\n"},
        {true, false, std::string("\x00\xff\x7f", 3), "00 FF 7F "},
        {true, false, "\n\n", "0A \r\n0A \r\n"},
        {false, true, "one\r\ntwo", s + "one\r\n" + s + "two"},
        {false, true, "\n\nx", s + "\n" + s + "\n" + s + "x"},
        {false, true, "a\rb", s + "a\rb"},                       // a lone CR begins no line
        {false, true, "\xc4\xe3\n", s + "\xc4\xe3\n"},           // a GBK pair stays whole
        {true, true, "A\nB", s + "41 0A \r\n" + s + "42 "},
        {false, false, "as is\r\n", "as is\r\n"},
        // Since the connect, and since the line before (the first line's
        // line before is the connect); every line of one read has its time.
        {false, true, "one\r\ntwo", "[12.345] one\r\n[12.345] two", stampform::elapsed, 1000, 13345},
        {false, true, "one\r\ntwo", "[+0.012] one\r\n[+0.000] two", stampform::delta, 1000, 1012},
        {false, true, "x", "[0.000] x", stampform::elapsed, 5000, 5000},
        {false, true, "x", "[+61.007] x", stampform::delta, 0, 61007},
        {false, true, "\n\n", "[+1.000] \n[+0.000] \n", stampform::delta, 0, 1000},
        {true, true, "A\nB", "[3.000] 41 0A \r\n[3.000] 42 ", stampform::elapsed, 0, 3000},
        // 115 days and more keep the stamp's room.
        {false, true, "x", "[9999999.999] x", stampform::elapsed, 0, stampmaxms + 5000},
        {false, true, "x", "[+9999999.999] x", stampform::delta, 0, int64_t(1) << 50},
    };
    auto fresh = [](const formatcase& c) {
        rxformat f{c.hex, c.stamps};
        f.form = c.form;
        f.connected(c.connect);
        return f;
    };
    for (const formatcase& c : cases) {
        rxformat whole = fresh(c);
        EXPECT_EQ(formatted(whole, c.in, c.now), c.want) << c.in;
        // Every cut into two reads, and one byte per read.
        for (size_t cut = 0; cut <= c.in.size(); cut++) {
            rxformat f = fresh(c);
            std::string got = formatted(f, c.in.substr(0, cut), c.now);
            got += formatted(f, c.in.substr(cut), c.now);
            EXPECT_EQ(got, c.want) << c.in << " cut at " << cut;
        }
        rxformat bytewise = fresh(c);
        std::string got;
        for (char b : c.in) got += formatted(bytewise, std::string(1, b), c.now);
        EXPECT_EQ(got, c.want) << c.in << " byte by byte";
    }
}

TEST(ReceivedFormat, DeltaIsTheTimeSinceTheLineBefore) {
    // Reads at 1.012 s, 1.500 s and 4 s after a connect at 1 s: a line's
    // stamp is the time of the read that brought its first byte.
    struct timedread {
        int64_t ms;
        std::string bytes, want;
    } reads[] = {
        {1012, "boot\r\nI (1", "[+0.012] boot\r\n[+0.000] I (1"},
        {1500, "2) ok\r\n", "2) ok\r\n"},
        {4000, "W\r\n\r\n", "[+2.988] W\r\n[+0.000] \r\n"},
    };
    rxformat d{false, true};
    d.form = stampform::delta;
    d.connected(1000);
    rxformat e{false, true};
    e.form = stampform::elapsed;
    e.connected(1000);
    const char* elapsed[] = {"[0.012] boot\r\n[0.012] I (1", "2) ok\r\n", "[3.000] W\r\n[3.000] \r\n"};
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(formatted(d, reads[i].bytes, reads[i].ms), reads[i].want) << i;
        EXPECT_EQ(formatted(e, reads[i].bytes, reads[i].ms), elapsed[i]) << i;
    }
    // A typed line begins the next received line, and delta counts from
    // the last stamp.
    d.typedsend();
    EXPECT_EQ(formatted(d, "OK", 4250), "[+0.250] OK");
}

TEST(ReceivedFormat, FormNames) {
    stampform f = stampform::time;
    EXPECT_TRUE(stampformnamed("delta", &f));
    EXPECT_EQ(f, stampform::delta);
    EXPECT_TRUE(stampformnamed("elapsed", &f));
    EXPECT_EQ(f, stampform::elapsed);
    EXPECT_TRUE(stampformnamed("time", &f));
    EXPECT_EQ(f, stampform::time);
    for (const char* bad : {"", "Delta", "delta ", "relative", "times"}) {
        EXPECT_FALSE(stampformnamed(bad, &f)) << bad;
        EXPECT_EQ(f, stampform::time);
    }
}

TEST(ReceivedFormat, TypedSendBeginsALine) {
    rxformat f{false, true};
    EXPECT_EQ(formatted(f, "prompt> "), "[12:34:56.789] prompt> ");
    EXPECT_EQ(formatted(f, "more"), "more");
    f.typedsend();
    EXPECT_EQ(formatted(f, "OK"), "[12:34:56.789] OK");
}

struct hexcase {
    const char* in;
    hexfault fault;
    int32_t at;            // for a fault
    std::string bytes;     // for none
};

TEST(HexSend, ReadsPairsAndSaysWhereTheyAreWrong) {
    const hexcase cases[] = {
        {"01 02 ff", hexfault::none, 0, "\x01\x02\xff"},
        {"0x01,0x02,0xFF", hexfault::none, 0, "\x01\x02\xff"},
        {"0102FF", hexfault::none, 0, "\x01\x02\xff"},
        {" 0X0a ,\t 0B\r\n", hexfault::none, 0, "\x0a\x0b"},
        {"", hexfault::none, 0, ""},
        {" , ", hexfault::none, 0, ""},
        {"00", hexfault::none, 0, std::string(1, '\0')},
        {"01 0g", hexfault::notdigit, 4, ""},
        {"zz", hexfault::notdigit, 0, ""},
        {"01 2", hexfault::odd, 3, ""},
        {"123", hexfault::odd, 2, ""},
        {"0x", hexfault::emptyprefix, 0, ""},
        {"01 0x ff", hexfault::emptyprefix, 3, ""},
        {"0x0x01", hexfault::notdigit, 3, ""},
        {"01-02", hexfault::notdigit, 2, ""},
    };
    for (const hexcase& c : cases) {
        int32_t n = int32_t(std::strlen(c.in));
        std::vector<uint8_t> out(size_t(n) / 2 + 1);
        hexline r = parsehexline(c.in, n, out.data());
        EXPECT_EQ(int(r.fault), int(c.fault)) << c.in;
        if (c.fault == hexfault::none) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), size_t(r.count)), c.bytes) << c.in;
        } else {
            EXPECT_EQ(r.at, c.at) << c.in;
        }
    }
}

TEST(HexSend, FaultTextCountsCharactersAndShowsTheOne) {
    struct textcase {
        const char* in;
        const char* want;
    } cases[] = {
        {"01 0g", "第5个字符“g”不是十六进制数字"},
        {"你好", "第1个字符“你”不是十六进制数字"},
        {"01 你", "第4个字符“你”不是十六进制数字"},
        {"ab 1", "第4个字符“1”缺少配对的数字"},
        {"ff 0x", "第4个字符起的0x后面没有数字"},
    };
    for (const textcase& c : cases) {
        int32_t n = int32_t(std::strlen(c.in));
        std::vector<uint8_t> out(size_t(n) + 1);
        hexline r = parsehexline(c.in, n, out.data());
        char text[160];
        hexfaulttext(r, c.in, n, text, sizeof text);
        EXPECT_NE(std::string(text).find(c.want), std::string::npos) << text;
    }
}

TEST(OptionWords, WordsAfterThePortAndTheRate) {
    struct wordcase {
        const char* file;
        optionset want;
    } cases[] = {
        {"COM3 115200", {}},
        {"COM3 115200 log=capture.bin timestamps hex", {"capture.bin", true, true, false}},
        {"/dev/ttyUSB0\t9600\r\nhex-send\n", {"", false, false, true}},
        {"COM3 115200 log= verbose HEX", {}},            // empty path, unknown and wrong-case words
        {"hex timestamps", {}},                           // the port and the rate are no options
        {"COM3 115200 log=a log=b", {"b", false, false, false}},
        {"", {}},
        {"COM3 115200 raw", {"", false, false, false, true}},
        {"COM3 115200 timestamps=delta", {"", true, false, false, false, stampform::delta}},
        {"COM3 115200 timestamps=elapsed raw", {"", true, false, false, true, stampform::elapsed}},
        {"COM3 115200 timestamps=later RAW timestamps=", {}},   // an unknown form, wrong case: passed over
    };
    for (const wordcase& c : cases) {
        optionset o;
        readoptionwords(c.file, &o);
        EXPECT_EQ(o.logpath, c.want.logpath) << c.file;
        EXPECT_EQ(o.timestamps, c.want.timestamps) << c.file;
        EXPECT_EQ(o.hex, c.want.hex) << c.file;
        EXPECT_EQ(o.hexsend, c.want.hexsend) << c.file;
        EXPECT_EQ(o.raw, c.want.raw) << c.file;
        EXPECT_EQ(o.timestampform, c.want.timestampform) << c.file;
    }
}

TEST(OptionWords, CommandLineOptions) {
    struct linecase {
        std::vector<const char*> args;
        commandline::action what;
        optionset want;
        std::string port;
    } cases[] = {
        {{"--hex", "--timestamps", "--hex-send"}, commandline::run, {"", true, true, true}, ""},
        {{"--log", "cap.bin", "/dev/ttyUSB0", "9600"}, commandline::run, {"cap.bin", false, false, false}, "/dev/ttyUSB0"},
        {{"/dev/ttyUSB0", "--log=x y.bin", "--hex"}, commandline::run, {"x y.bin", false, true, false}, "/dev/ttyUSB0"},
        {{"--", "--hex"}, commandline::run, {}, "--hex"},
        {{"--log"}, commandline::bad, {}, ""},
        {{"--log="}, commandline::bad, {}, ""},
        {{"--hexsend"}, commandline::bad, {}, ""},
        {{"--hex", "a", "1", "b"}, commandline::bad, {}, ""},
        {{"--raw", "COM3"}, commandline::run, {"", false, false, false, true}, "COM3"},
        {{"--timestamp-format", "delta"}, commandline::run, {"", true, false, false, false, stampform::delta}, ""},
        {{"--timestamp-format=elapsed", "--timestamps"},
         commandline::run,
         {"", true, false, false, false, stampform::elapsed},
         ""},
        {{"--timestamp-format"}, commandline::bad, {}, ""},
        {{"--timestamp-format", "--raw"}, commandline::bad, {}, ""},
        {{"--timestamp-format=iso"}, commandline::bad, {}, ""},
    };
    for (const linecase& c : cases) {
        commandline got = parsecommandline(int(c.args.size()), c.args.data());
        std::string shown;
        for (const char* a : c.args) shown += std::string("[") + a + "]";
        ASSERT_EQ(int(got.what), int(c.what)) << shown;
        if (c.what != commandline::run) continue;
        EXPECT_EQ(got.port, c.port) << shown;
        EXPECT_EQ(got.options.logpath, c.want.logpath) << shown;
        EXPECT_EQ(got.options.timestamps, c.want.timestamps) << shown;
        EXPECT_EQ(got.options.hex, c.want.hex) << shown;
        EXPECT_EQ(got.options.hexsend, c.want.hexsend) << shown;
        EXPECT_EQ(got.options.raw, c.want.raw) << shown;
        EXPECT_EQ(got.options.timestampform, c.want.timestampform) << shown;
    }
}

struct scratchdir {
    std::string path;
    scratchdir() {
        char t[] = "/tmp/lumi-options-XXXXXX";
        path = mkdtemp(t);
    }
    ~scratchdir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

TEST(CaptureLog, AppendsEveryByteAndFlushesOnTimeAndOnClose) {
    scratchdir d;
    std::string path = d.path + "/cap.bin";
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs("old", f);
        std::fclose(f);
    }
    capturelog log;
    std::string why;
    ASSERT_TRUE(log.open(path.c_str(), &why)) << why;
    std::string frame(300, '\xf7');
    log.take("AB\r\n", 4);
    log.take(frame.data(), int32_t(frame.size()));
    log.take(std::string("\0\xff", 2).data(), 2);
    // Not a second since the first tick (the clock starts at 0): still buffered.
    EXPECT_TRUE(log.tick(0 + logflushms - 1, &why));
    EXPECT_EQ(bytesof(path), "old");
    EXPECT_TRUE(log.tick(logflushms, &why));
    std::string want = "oldAB\r\n" + frame + std::string("\0\xff", 2);
    EXPECT_EQ(bytesof(path), want);
    log.take("tail", 4);
    EXPECT_TRUE(log.flush(&why));
    EXPECT_EQ(bytesof(path), want + "tail");
    log.take("end", 3);
    EXPECT_TRUE(log.close(&why));
    EXPECT_FALSE(log.isopen());
    EXPECT_EQ(bytesof(path), want + "tailend");
    log.take("lost", 4);   // closed: nothing, and nothing breaks
    EXPECT_EQ(bytesof(path), want + "tailend");
}

TEST(CaptureLog, WhatCannotBeOpenedSaysWhy) {
    scratchdir d;
    std::string fifo = d.path + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct opencase {
        std::string path;
        const char* cause;
    } cases[] = {
        {d.path, "不是普通文件"},
        {fifo, "不是普通文件"},
        {d.path + "/missing/cap.bin", "文件不存在"},
        {"/dev/null", "不是普通文件"},
        {std::string(5000, 'x'), "文件名太长"},
    };
    for (const opencase& c : cases) {
        capturelog log;
        std::string why;
        EXPECT_FALSE(log.open(c.path.c_str(), &why)) << c.path;
        EXPECT_NE(why.find(c.cause), std::string::npos) << why;
        EXPECT_NE(why.find("打开接收记录"), std::string::npos) << why;
        EXPECT_FALSE(log.isopen());
    }
}

// A folder removed under the log (rm -rf of a test run's output): the system
// keeps writing into a file without a name. The next look, within a
// flush period, closes the log and says why.
TEST(CaptureLog, AFileRemovedUnderTheLogIsNoticed) {
    for (bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "the folder" : "the file");
        scratchdir d;
        const std::string sub = d.path + "/run";
        ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
        const std::string path = sub + "/cap.bin";
        capturelog log;
        std::string why;
        ASSERT_TRUE(log.open(path.c_str(), &why)) << why;
        log.take("first", 5);
        EXPECT_TRUE(log.tick(logflushms, &why));
        EXPECT_EQ(bytesof(path), "first");
        std::system(("rm -rf '" + (folder ? sub : path) + "'").c_str());
        log.take("into nothing", 12);
        EXPECT_TRUE(log.tick(logflushms + 1, &why));   // not looked at again yet
        EXPECT_FALSE(log.tick(2 * logflushms, &why));
        EXPECT_EQ(why, "写接收记录" + path + "失败：文件或它所在的文件夹已被删除");
        EXPECT_FALSE(log.isopen());
    }
}

// lumi 2>lumi.log, then the capture log into the same file: refused, since
// the message lines would land among the captured bytes.
TEST(CaptureLog, TheFileOfStandardErrorIsRefused) {
    scratchdir d;
    const std::string path = d.path + "/lumi.log";
    std::fflush(stderr);
    int saved = dup(2);
    ASSERT_GE(saved, 0);
    int f = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_GE(f, 0);
    ASSERT_EQ(dup2(f, 2), 2);
    close(f);
    capturelog log;
    std::string why;
    bool opened = log.open(path.c_str(), &why);
    std::string other = d.path + "/other.log";
    bool otheropened = log.open(other.c_str(), &why);
    dup2(saved, 2);
    close(saved);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(otheropened) << why;
    log.open(path.c_str(), &why);
    EXPECT_TRUE(log.isopen());   // standard error is elsewhere again
    std::string refused;
    int again = ::open(path.c_str(), O_WRONLY | O_APPEND);
    saved = dup(2);
    dup2(again, 2);
    close(again);
    capturelog second;
    EXPECT_FALSE(second.open(path.c_str(), &refused));
    dup2(saved, 2);
    close(saved);
    EXPECT_EQ(refused, "打开接收记录" + path + "失败：消息记录（标准错误输出）正写入这个文件");
}

// The menu's log when none was named: the time it began, never lumi.log.
TEST(CaptureLog, AnUnnamedLogIsNamedByItsTime) {
    const int64_t t = 1797416100;   // some second of December 2026
    std::string digits;
    for (char c : localdatetime(t))
        if (c >= '0' && c <= '9') digits += c;
    ASSERT_EQ(digits.size(), 14u);
    EXPECT_EQ(timedlogname(t), "lumi-" + digits.substr(0, 8) + "-" + digits.substr(8) + ".log");
    EXPECT_NE(timedlogname(t), timedlogname(t + 1));
}

// The options at work in the editor, as the menu turns them on and off.
struct optionstest : editortest {
    void TearDown() override {
        for (optionkind k : {optionkind::log, optionkind::timestamps, optionkind::hex, optionkind::hexsend, optionkind::raw})
            setoption(k, false);
        editortest::TearDown();
    }
    void setoption(optionkind k, bool on) { start->ctx.options.set(k, on); }
    receivetap* currenttap() { return start->ctx.line.tap.load(); }
    // Received text as the serial thread hands it on, ui lock held.
    void received(const char* bytes, int32_t n) {
        uiguard guard(uilock());
        start->ctx.links.serial.text(bytes, n);
    }
};

TEST_F(optionstest, HexSendPutsTheBytesOnTheLineOrKeepsTheLine) {
    e->sendfunc = &editortest::capture;
    setoption(optionkind::hexsend, true);
    type("01 02 ff");
    key(vkreturn);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "\x01\x02\xff");
    EXPECT_EQ(buffer(), "01 02 ff\r\n");
    EXPECT_EQ(e->sendfrom, e->length);

    type("01 0g");
    key(vkreturn);
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(buffer(), "01 02 ff\r\n01 0g");   // stays being typed
    EXPECT_EQ(e->sendfrom, 10);
    EXPECT_NE(std::string(e->message(0)).find("第5个字符"), std::string::npos) << e->message(0);
    chr(charbackspace);
    type("a");
    key(vkreturn);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], "\x01\x0a");

    setoption(optionkind::hexsend, false);
    type("01");
    key(vkreturn);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2], "01\r\n");
}

TEST_F(optionstest, ReceivedTextThroughTheTap) {
    // The colours of escape sequences are on from the start: the tap is in
    // place. With them off too, nothing is on: the receive path is untouched.
    EXPECT_NE(currenttap(), nullptr);
    setoption(optionkind::raw, true);
    EXPECT_EQ(currenttap(), nullptr);
    setoption(optionkind::hex, true);
    receivetap* t = currenttap();
    ASSERT_NE(t, nullptr);
    received("AB\r\n", 4);
    EXPECT_EQ(buffer(), "41 42 0D 0A \r\n");
    EXPECT_EQ(std::count(e->rxmarks, e->rxmarks + e->length, 1), e->length);
    setoption(optionkind::hex, false);
    EXPECT_EQ(currenttap(), nullptr);

    // Stamps after a typed line: the answer begins a line of its own.
    e->sendfunc = &editortest::capture;
    setoption(optionkind::timestamps, true);
    type("at");
    key(vkreturn);
    t = currenttap();
    ASSERT_NE(t, nullptr);
    t->read("OK\r\n", 4);   // the read sets the time
    received("OK\r\n", 4);
    std::string b = buffer();
    ASSERT_EQ(b.size(), 14u + 4 + 15 + 4);
    EXPECT_EQ(b.substr(14, 4), "at\r\n");
    EXPECT_EQ(b[18], '[');
    EXPECT_EQ(b.substr(31), "] OK\r\n");
}

// The text from position from on with its colours written in as the
// escape filter's tests write them: "{2}" where green begins, "{d}" where
// received text's own colour does, "{b3}" bold yellow, "{d/4}" on blue.
std::string colouredtext(const editor* e, int32_t from = 0) {
    std::string s;
    uint16_t last = 0;
    for (int32_t q = from; q < e->length; q++) {
        uint16_t m = e->rxmarks[q] == 1 ? e->colours[q] : 0;
        if (m != last) {
            s += "{";
            if (m & colourmark::bold) s += "b";
            int32_t f = m & colourmark::foremask, b = (m & colourmark::backmask) >> colourmark::backshift;
            s += f ? std::to_string(f - 1) : "d";
            if (b) s += "/" + std::to_string(b - 1);
            s += "}";
            last = m;
        }
        s += e->text[q];
    }
    return s;
}

const std::string espidf =
    "\x1b[0;32mI (312) cpu_start: Starting scheduler on PRO CPU.\x1b[0m\n"
    "D (318) heap_init: At 3FFAE6E0 len 00001920 (6 KiB): DRAM\n"
    "\x1b[0;33mW (1045) wifi: Haven't to connect\x1b[0m\n"
    "\x1b[1;37;41mALERT\x1b[0m \x1b[1;31m<err> \xce\xc2\xb6\xc8\x1b[m\r\n";
const std::string espidfshown =
    "{2}I (312) cpu_start: Starting scheduler on PRO CPU.{d}\n"
    "D (318) heap_init: At 3FFAE6E0 len 00001920 (6 KiB): DRAM\n"
    "{3}W (1045) wifi: Haven't to connect{d}\n"
    "{b7/1}ALERT{d} {b1}<err> \xce\xc2\xb6\xc8{d}\r\n";

TEST_F(optionstest, ColouredTextHoweverTheReadsCut) {
    // In one piece, in two cut anywhere, a byte at a time: the same text
    // without its sequences, in the same colours.
    received(espidf.data(), int32_t(espidf.size()));
    EXPECT_EQ(colouredtext(e), espidfshown);
    EXPECT_EQ(std::count(e->rxmarks, e->rxmarks + e->length, 1), e->length);
    for (size_t cut = 0; cut <= espidf.size(); cut++) {
        int32_t from = e->length;
        received(espidf.data(), int32_t(cut));
        received(espidf.data() + cut, int32_t(espidf.size() - cut));
        ASSERT_EQ(colouredtext(e, from), espidfshown) << "cut at " << cut;
    }
    int32_t from = e->length;
    for (char b : espidf) received(&b, 1);
    EXPECT_EQ(colouredtext(e, from), espidfshown);
    // Typed text has no colour of its own, and received text arriving
    // meanwhile goes in front of it in its colours.
    type("AT");
    received("\x1b[32mOK", 7);
    std::string tail = colouredtext(e, e->length - 4);
    EXPECT_EQ(tail, "{2}OK{d}AT");
    EXPECT_EQ(e->rxmarks[e->length - 1], 0);
}

TEST_F(optionstest, RawHexAndStampsShowColoursTheirOwnWay) {
    const std::string line = "\x1b[0;32mI ok\x1b[0m\n";
    // raw: the sequences are text.
    setoption(optionkind::raw, true);
    received(line.data(), int32_t(line.size()));
    EXPECT_EQ(buffer(), line);
    EXPECT_EQ(colouredtext(e), line);
    // Hex display shows every byte, the sequences' too.
    setoption(optionkind::raw, false);
    setoption(optionkind::hex, true);
    received("\x1b[m", 3);
    EXPECT_EQ(buffer().substr(line.size()), "1B 5B 6D ");
    setoption(optionkind::hex, false);
    put("");
    // Stamps: the stamp in the received colour, the line in its own.
    setoption(optionkind::timestamps, true);
    received(line.data(), int32_t(line.size()));
    std::string b = colouredtext(e);
    ASSERT_EQ(b.size(), 15u + 3 + 4 + 3 + 1);
    EXPECT_EQ(b[0], '[');
    EXPECT_EQ(b.substr(15), "{2}I ok{d}\n");
    // A colour running over a line end: the stamp of the next line stays
    // in the received colour.
    put("");
    received("\x1b[31ma\nb\x1b[m\n", 12);
    b = colouredtext(e);
    ASSERT_EQ(b.size(), 15u + 3 + 2 + 3 + 15 + 3 + 1 + 3 + 1) << b;
    EXPECT_EQ(b.substr(15, 5), "{1}a\n");
    EXPECT_EQ(b.substr(20, 3), "{d}");
    EXPECT_EQ(b.substr(20 + 3 + 15), "{1}b{d}\n");
}

TEST_F(optionstest, HeldBytesGoOnAsText) {
    receivetap* t = currenttap();
    ASSERT_NE(t, nullptr);
    // A sequence cut off by the port's closing.
    received("ok\x1b[3", 5);
    EXPECT_EQ(buffer(), "ok");
    {
        uiguard guard(uilock());
        t->closed();
    }
    EXPECT_EQ(buffer(), "ok\x1b[3");
    // One cut off by a silent line: the connection thread's idle look shows
    // it once it has waited its time.
    received("\x1b[32mx\x1b[", 8);
    EXPECT_EQ(colouredtext(e), "ok\x1b[3{2}x");
    const int64_t limit = steadyms() + 10000;
    while (buffer().size() < 7 && steadyms() < limit) {
        t->idle();
        usleep(20000);
    }
    EXPECT_EQ(colouredtext(e), "ok\x1b[3{2}x\x1b[");
    // A new connection starts without colour.
    received("\x1b[33m", 5);
    {
        uiguard guard(uilock());
        start->ctx.options.connected();
    }
    received("y", 1);
    EXPECT_EQ(colouredtext(e), "ok\x1b[3{2}x\x1b[{d}y");
}

TEST_F(optionstest, FloodOfColoursCostsOneMarkAByte) {
    // A colour for every byte, 300,000 of them: the text is the bytes, each
    // with its own colour, in the marks kept beside it.
    std::string flood;
    for (int i = 0; i < 300000; i++) flood += i % 2 ? "\x1b[31mx" : "\x1b[1;32my";
    for (size_t at = 0; at < flood.size(); at += 4096)
        received(flood.data() + at, int32_t(std::min<size_t>(4096, flood.size() - at)));
    ASSERT_EQ(e->length, 300000);
    for (int32_t q = 0; q < e->length; q += 997) {
        uint16_t want = q % 2 ? colourmark::make(1, -1, true) : colourmark::make(2, -1, true);
        ASSERT_EQ(e->colours[q], want) << q;
        ASSERT_EQ(e->text[q], q % 2 ? 'x' : 'y');
    }
}

} // namespace
