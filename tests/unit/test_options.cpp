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

std::string formatted(rxformat& f, const std::string& in) {
    std::vector<char> out(in.size() * rxformatgrowth + 1);
    int32_t n = f.format(reinterpret_cast<const uint8_t*>(in.data()), int32_t(in.size()), clock, out.data());
    return std::string(out.data(), size_t(n));
}

struct formatcase {
    bool hex, stamps;
    std::string in, want;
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
    };
    for (const formatcase& c : cases) {
        rxformat whole{c.hex, c.stamps};
        EXPECT_EQ(formatted(whole, c.in), c.want) << c.in;
        // Every cut into two reads, and one byte per read.
        for (size_t cut = 0; cut <= c.in.size(); cut++) {
            rxformat f{c.hex, c.stamps};
            std::string got = formatted(f, c.in.substr(0, cut));
            got += formatted(f, c.in.substr(cut));
            EXPECT_EQ(got, c.want) << c.in << " cut at " << cut;
        }
        rxformat bytewise{c.hex, c.stamps};
        std::string got;
        for (char b : c.in) got += formatted(bytewise, std::string(1, b));
        EXPECT_EQ(got, c.want) << c.in << " byte by byte";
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
    };
    for (const wordcase& c : cases) {
        optionset o;
        readoptionwords(c.file, &o);
        EXPECT_EQ(o.logpath, c.want.logpath) << c.file;
        EXPECT_EQ(o.timestamps, c.want.timestamps) << c.file;
        EXPECT_EQ(o.hex, c.want.hex) << c.file;
        EXPECT_EQ(o.hexsend, c.want.hexsend) << c.file;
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
        for (optionkind k : {optionkind::log, optionkind::timestamps, optionkind::hex, optionkind::hexsend})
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
    EXPECT_EQ(currenttap(), nullptr);   // nothing on: the receive path is untouched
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

} // namespace
