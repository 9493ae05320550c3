// The line settings, control lines, break, identity and port list on
// Windows, against COM7 as tests/win32/ptypeer.py sets it up (a
// pseudo-terminal under Wine; without the script the port cases are
// skipped). Under Wine a DCB becomes the pty's termios and is read back from
// it, so what the Linux kernel keeps on a pty is what GetCommState shows:
// Linux 6.x keeps a pty at 8 data bits without parity, and a frame with
// parity is then refused whole, the previous one kept. Wine 8 answers
// EscapeCommFunction and GetCommModemStatus on a pty with
// ERROR_NOT_SUPPORTED, which lumi reports as ENOTSUP.
#include "base/portlist.h"
#include "base/serialport.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

const char* testport() { return std::getenv("LUMI_TEST_PORT"); }

class winline : public ::testing::Test {
protected:
    int fd = -1;
    void SetUp() override {
        if (!testport()) GTEST_SKIP() << "no test port (run through ptypeer.py)";
        fd = serialopen(testport(), 115200);
        ASSERT_GE(fd, 0) << serialerror();
    }
    void TearDown() override {
        if (fd >= 0) {
            EXPECT_EQ(serialclose(fd), 0);
        }
    }
};

std::string shown(const linesettings& s) {
    return frameword(s) + " " + std::to_string(s.baudrate) + " flow " + std::to_string(int(s.flow));
}

// What any pty keeps reads back through GetCommState exactly.
TEST_F(winline, whatthelinekeepsreadsback) {
    const linesettings cases[] = {
        {115200, 8, paritykind::none, 1, flowkind::none},
        {9600, 8, paritykind::none, 2, flowkind::xonxoff},
        {57600, 8, paritykind::none, 1, flowkind::rtscts},
        {230400, 8, paritykind::none, 2, flowkind::none},
    };
    for (const linesettings& s : cases) {
        SCOPED_TRACE(shown(s));
        ASSERT_EQ(serialsetline(fd, s), 0) << serialerror();
        linesettings got;
        ASSERT_EQ(serialgetline(fd, &got), 0) << serialerror();
        EXPECT_TRUE(sameline(got, s)) << shown(got);
    }
}

// 8E1 and the other frames with parity or fewer bits, and a rate Linux has
// no code for: set exactly, or refused with EINVAL and the line as it was. Which of the two depends on
// the system under the port; both are printed.
TEST_F(winline, parityframesaresetorrefusedwhole) {
    const linesettings before = {4800, 8, paritykind::none, 2, flowkind::none};
    const linesettings cases[] = {
        {115200, 8, paritykind::even, 1, flowkind::none},
        {9600, 7, paritykind::odd, 2, flowkind::none},
        {19200, 8, paritykind::mark, 1, flowkind::none},
        {19200, 8, paritykind::space, 1, flowkind::none},
        {300, 5, paritykind::none, 2, flowkind::none},
        // Not a Bnnn rate of Linux: Wine sets it only through the serial
        // driver's custom divisor, which a pty has not.
        {250000, 8, paritykind::none, 1, flowkind::none},
    };
    for (const linesettings& s : cases) {
        SCOPED_TRACE(shown(s));
        ASSERT_EQ(serialsetline(fd, before), 0) << serialerror();
        int r = serialsetline(fd, s);
        linesettings got;
        ASSERT_EQ(serialgetline(fd, &got), 0) << serialerror();
        std::printf("%s: %s, reads back %s\n", shown(s).c_str(), r == 0 ? "set" : serialerror(), shown(got).c_str());
        if (r == 0) {
            EXPECT_TRUE(sameline(got, s)) << shown(got);
        } else {
            EXPECT_EQ(serialerrno(), EINVAL);
            EXPECT_TRUE(sameline(got, before)) << shown(got);
        }
    }
    // What cannot be a line never reaches the driver.
    EXPECT_EQ(serialsetline(fd, {9600, 9, paritykind::none, 1, flowkind::none}), -1);
    EXPECT_EQ(serialerrno(), EINVAL);
    EXPECT_EQ(serialsetline(fd, {0, 8, paritykind::none, 1, flowkind::none}), -1);
    EXPECT_EQ(serialerrno(), EINVAL);
}

// Bytes go both ways after the settings (the peer sends them back).
TEST_F(winline, bytespassafterthesettings) {
    ASSERT_EQ(serialsetline(fd, {9600, 8, paritykind::none, 2, flowkind::none}), 0) << serialerror();
    ASSERT_EQ(serialwrite(fd, "line", 4, 5000, nullptr), 0) << serialerror();
    std::string got;
    char buf[16];
    while (got.size() < 4) {
        long k = serialread(fd, buf, sizeof buf, 20000, -1);
        if (k <= 0) break;
        got.append(buf, size_t(k));
    }
    EXPECT_EQ(got, "line");
}

// A pty has no control lines: EscapeCommFunction fails under Wine, and the
// failure says "not supported"; a real port takes the levels and reads
// them back. Break: Wine passes it to the pty, which accepts it.
TEST_F(winline, controllinesandbreak) {
    for (controlline line : {controlline::dtr, controlline::rts})
        for (bool on : {false, true}) {
            int r = serialsetcontrol(fd, line, on);
            std::printf("%s %s: %s\n", line == controlline::dtr ? "DTR" : "RTS", on ? "on" : "off",
                        r == 0 ? "set" : serialerror());
            if (r != 0) {
                EXPECT_EQ(serialerrno(), ENOTSUP) << serialerror();
            }
        }
    controllines m;
    int r = serialgetcontrol(fd, &m);
    std::printf("modem status: %s\n", r == 0 ? "read" : serialerror());
    if (r != 0) {
        EXPECT_EQ(serialerrno(), ENOTSUP) << serialerror();
    }
    r = serialbreak(fd, 20);
    std::printf("break: %s\n", r == 0 ? "sent" : serialerror());
    if (r != 0) {
        EXPECT_EQ(serialerrno(), ENOTSUP) << serialerror();
    }
    EXPECT_EQ(serialbreak(fd, 0), -1);
    EXPECT_EQ(serialerrno(), EINVAL);
    // The line works on.
    ASSERT_EQ(serialwrite(fd, "ok", 2, 5000, nullptr), 0) << serialerror();
    char buf[4];
    EXPECT_EQ(serialread(fd, buf, sizeof buf, 20000, -1), 2);
}

// The port has an identity; under Wine only its name.
TEST_F(winline, identity) {
    deviceidentity id = portidentity(fd);
    std::printf("identity: %s %s\n", id.kind.c_str(), id.key.c_str());
    EXPECT_FALSE(id.kind.empty());
    if (id.kind == "com") {
        EXPECT_EQ(id.key, "COM7");
    }
    EXPECT_TRUE(portidentity(-1).kind.empty());
    // The same told by the name, without opening it.
    deviceidentity byname = pathidentity("\\\\.\\COM7");
    EXPECT_EQ(byname.kind, id.kind);
    EXPECT_EQ(byname.key, id.key);
    if (id.kind == "com") {
        EXPECT_EQ(pathidentity("com7").key, "COM7");   // the name alone, as the port had
    }
}

// The list: whatever SetupAPI and the registry give, as lumi --list shows it.
TEST(winportlist, listsandformats) {
    std::vector<portentry> ports = listports();
    std::string text;
    int status = portlisttext(ports, &text);
    EXPECT_EQ(status, ports.empty() ? 1 : 0);
    for (const portentry& p : ports) {
        EXPECT_EQ(p.name.compare(0, 3, "COM"), 0) << p.name;
    }
    std::printf("%u ports:\n%s", unsigned(ports.size()), text.c_str());
}

} // namespace
