// The pure parts around the line settings that the window uses: what the
// port chooser writes into lumi.txt, the rows it lists, what stops its OK,
// the rates typed, and the line end a typed line goes out with.
#include "base/portchoice.h"
#include "serial/config.h"
#include "test_editor_fixture.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

lineoptions chosen(int bytesize, paritykind parity, int stopbits, flowkind flow, linelevel dtr = linelevel::keep,
                   linelevel rts = linelevel::keep) {
    lineoptions o;
    o.line.bytesize = uint8_t(bytesize);
    o.line.parity = parity;
    o.line.stopbits = uint8_t(stopbits);
    o.line.flow = flow;
    o.dtr = dtr;
    o.rts = rts;
    return o;
}

// The chooser's rewrite of lumi.txt: the port, the rate and what it shows
// first; every other word after them kept, in order, wrong ones too; the
// line end the file had.
TEST(chosenconfig, keepsthewordsthechooserdoesnotshow) {
    const linelevel keep = linelevel::keep, on = linelevel::on, off = linelevel::off;
    struct rewrite {
        const char* before;
        const char* port;
        int32_t baud;
        lineoptions line;
        const char* after;
    } cases[] = {
        {"", "COM1", 9600, chosen(8, paritykind::none, 1, flowkind::none), "COM1 9600 8N1\n"},
        {"COM3 115200\n", "/dev/ttyUSB0", 9600, chosen(8, paritykind::even, 1, flowkind::none),
         "/dev/ttyUSB0 9600 8E1\n"},
        {"COM3 115200 7O2 xonxoff dtr=on rts=off eol=lf reset=esp32 hex log=a.bin future=1\r\n", "COM5", 115200,
         chosen(8, paritykind::none, 1, flowkind::rtscts, off, keep),
         "COM5 115200 8N1 rtscts dtr=off eol=lf reset=esp32 hex log=a.bin future=1\r\n"},
        // Wrong words of what the chooser shows go; a wrong eol= stays for
        // the connect to name.
        {"/dev/ttyS0 9600 9N1 dtr=yes rts=maybe 8N1.5 eol=bad rtscts", "/dev/ttyS0", 19200,
         chosen(7, paritykind::mark, 2, flowkind::xonxoff, on, on), "/dev/ttyS0 19200 7M2 xonxoff dtr=on rts=on eol=bad\n"},
        // A file over several lines becomes one.
        {"COM3 115200\nhex\ntimestamps\n\n", "COM4", 57600, chosen(8, paritykind::space, 1, flowkind::none),
         "COM4 57600 8S1 hex timestamps\n"},
        // A file with a port alone, or nothing readable after it.
        {"onlyport", "COM2", 4800, chosen(5, paritykind::odd, 2, flowkind::none), "COM2 4800 5O2\n"},
        {"COM3 fast 8E1 hex", "COM2", 4800, chosen(8, paritykind::none, 1, flowkind::none), "COM2 4800 8N1 hex\n"},
        // Numbers and words that only look like line words are no line words.
        {"COM3 9600 1234 8N dtr reset=2 x=1", "COM3", 9600, chosen(8, paritykind::none, 1, flowkind::none),
         "COM3 9600 8N1 1234 8N dtr reset=2 x=1\n"},
    };
    for (const rewrite& c : cases) {
        SCOPED_TRACE(c.before);
        std::string out = chosenconfig(c.before, c.port, c.baud, c.line);
        EXPECT_EQ(out, c.after);
        // Written twice, the same file.
        EXPECT_EQ(chosenconfig(out.c_str(), c.port, c.baud, c.line), out);
        // Read back: the choice.
        lineoptions back;
        std::string problem;
        readlinewords(out.c_str(), &back, &problem);
        EXPECT_TRUE(sameline(back.line, c.line.line));
        EXPECT_EQ(back.dtr, c.line.dtr);
        EXPECT_EQ(back.rts, c.line.rts);
    }
}

// The rows: the ports there are, the current one selected by its name or
// its stable name, a current one that is not listed first, marked absent
// unless the device is there all the same.
TEST(portrows, showthecurrentportevenwhengone) {
    portentry uart;
    uart.name = "/dev/ttyS0";
    uart.driver = "serial8250";
    portentry usb;
    usb.name = "/dev/ttyUSB0";
    usb.manufacturer = "FTDI";
    usb.product = "FT232R USB UART";
    usb.serial = "A10K1ABC";
    usb.vendorid = 0x0403;
    usb.productid = 0x6001;
    usb.driver = "ftdi_sio";
    usb.stable = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1ABC-if00-port0";
    const std::vector<portentry> ports = {uart, usb};
    struct rowcase {
        std::string current;
        bool there;
        std::vector<std::string> names;
        std::vector<bool> present;
    } cases[] = {
        {"", false, {"/dev/ttyS0", "/dev/ttyUSB0"}, {true, true}},
        {"/dev/ttyUSB0", true, {"/dev/ttyS0", "/dev/ttyUSB0"}, {true, true}},
        {usb.stable, true, {"/dev/ttyS0", usb.stable}, {true, true}},
        {"/dev/ttyACM3", false, {"/dev/ttyACM3", "/dev/ttyS0", "/dev/ttyUSB0"}, {false, true, true}},
        {"/dev/pts/4", true, {"/dev/pts/4", "/dev/ttyS0", "/dev/ttyUSB0"}, {true, true, true}},
    };
    for (const rowcase& c : cases) {
        SCOPED_TRACE(c.current);
        std::vector<portrow> rows = portrows(ports, c.current, c.there);
        ASSERT_EQ(rows.size(), c.names.size());
        for (size_t i = 0; i < rows.size(); i++) {
            EXPECT_EQ(rows[i].name, c.names[i]) << i;
            EXPECT_EQ(rows[i].present, c.present[i]) << i;
        }
    }
    std::vector<portrow> rows = portrows(ports, "/dev/ttyACM3", false);
    EXPECT_EQ(rows[0].description, "（设备不存在）");
    EXPECT_EQ(rows[2].description, "FTDI FT232R USB UART  0403:6001  序列号 A10K1ABC  驱动 ftdi_sio  " + usb.stable);
    EXPECT_EQ(portrows(ports, "/dev/pts/4", true)[0].description, "（不在设备列表中）");
    EXPECT_TRUE(portrows({}, "", false).empty());
}

TEST(chooserproblem, saysfirstwhatstopstheok) {
    const lineoptions plain = chosen(8, paritykind::none, 1, flowkind::none);
    lineoptions rtsbyhand = chosen(8, paritykind::none, 1, flowkind::rtscts, linelevel::keep, linelevel::off);
    lineoptions resetonrts = chosen(8, paritykind::none, 1, flowkind::rtscts);
    resetonrts.reset = {resetkind::rts, 100};
    struct okcase {
        std::string port;
        const char* rate;
        lineoptions line;
        std::string problem;
        int32_t baud;
    } cases[] = {
        {"COM5", "9600", plain, "", 9600},
        {"COM5", "2147483647", plain, "", 2147483647},
        {"", "9600", plain, "请选择一个串口", 0},
        {"COM5", "", plain, "波特率应为 1 到 2147483647 的整数", 0},
        {"COM5", "0", plain, "波特率应为 1 到 2147483647 的整数", 0},
        {"COM5", "-9600", plain, "波特率应为 1 到 2147483647 的整数", 0},
        {"COM5", "96 00", plain, "波特率应为 1 到 2147483647 的整数", 0},
        {"COM5", "2147483648", plain, "波特率应为 1 到 2147483647 的整数", 0},
        {"COM5", "9600", rtsbyhand, "rtscts 流控时 RTS 由驱动控制，不能再设 rts", 9600},
        // The chooser shows no reset: one on RTS is the connect's to drop.
        {"COM5", "9600", resetonrts, "", 9600},
    };
    for (const okcase& c : cases) {
        SCOPED_TRACE(c.port + " " + c.rate);
        int32_t baud = 0;
        EXPECT_EQ(chooserproblem(c.port, c.rate, c.line, &baud), c.problem);
        if (c.problem.empty() || c.baud) {
            EXPECT_EQ(baud, c.baud);
        }
    }
}

TEST(readrate, takesdecimalratesonly) {
    const std::pair<const char*, int32_t> good[] = {{"1", 1}, {"9600", 9600}, {"0115200", 115200}, {"2147483647", 2147483647}};
    for (const auto& [text, want] : good) {
        int32_t baud = -1;
        EXPECT_TRUE(readrate(text, &baud)) << text;
        EXPECT_EQ(baud, want) << text;
    }
    for (const char* text : {"", "0", "00", "+9600", "-1", " 9600", "9600 ", "9.6k", "99999999999999999999", "2147483648"}) {
        int32_t baud = 7;
        EXPECT_FALSE(readrate(text, &baud)) << text;
        EXPECT_EQ(baud, 7) << text;
    }
    EXPECT_FALSE(readrate(nullptr, nullptr));
}

// A typed line goes out with the line end the connect chose, every CR LF
// of it (pasted lines too); the editor's own text keeps CR LF.
TEST_F(editortest, TypedLinesGoOutWithTheirLineEnd) {
    e->sendfunc = &editortest::capture;
    struct endcase {
        lineend end;
        const char* typed;   // before Enter
        const char* pasted;  // put in before the typing, as a paste
        std::string sent;
    } cases[] = {
        {lineend::crlf, "at", "", "at\r\n"},
        {lineend::cr, "at", "", "at\r"},
        {lineend::lf, "at", "", "at\n"},
        {lineend::none, "at", "", "at"},
        {lineend::lf, "c", "a\r\nb\r\n", "a\nb\nc\n"},
        {lineend::cr, "", "a\r\n", "a\r\r"},
        {lineend::none, "", "a\r\nb", "ab"},
    };
    for (const endcase& c : cases) {
        SCOPED_TRACE(c.sent);
        sent.clear();
        e->lineend = lineendbytes(c.end);
        if (*c.pasted) {
            hp->clipboard = c.pasted;
            button(buttonpaste);
        }
        type(c.typed);
        int32_t before = e->length;
        key(vkreturn);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], c.sent);
        EXPECT_EQ(buffer().substr(size_t(before)), "\r\n");
    }
    // Enter alone with no line end sends nothing at all.
    sent.clear();
    e->lineend = lineendbytes(lineend::none);
    key(vkreturn);
    EXPECT_TRUE(sent.empty());
}

} // namespace
