// The command line: a port and a rate, --help and --version, and what is
// refused with the usage.
#include "app/cmdline.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One row of the table: the arguments given and the result expected. port and baud count only in
// rows that expect run; elsewhere they are fillers.
struct linecase {
    std::vector<const char*> args;   // after the program's name
    commandline::action what;
    std::string port;
    int32_t baud;
};

TEST(CommandLine, Table) {
    // Kept in a variable because its row stores a bare pointer to the characters, which must stay
    // valid until the loop is done.
    const std::string longname = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    const linecase cases[] = {
        {{}, commandline::run, "", 0},
        {{"/dev/ttyUSB0"}, commandline::run, "/dev/ttyUSB0", 115200},
        {{"COM3", "9600"}, commandline::run, "COM3", 9600},
        {{longname.c_str(), "2000000"}, commandline::run, longname, 2000000},
        {{"ttyACM0", "2147483647"}, commandline::run, "ttyACM0", 2147483647},
        {{"-", "1200"}, commandline::run, "-", 1200},                 // "-" alone is a name
        {{"--", "-odd-name"}, commandline::run, "-odd-name", 115200},  // after "--" nothing is an option
        {{"--help"}, commandline::help, "", 0},
        {{"-h"}, commandline::help, "", 0},
        {{"/dev/ttyS0", "--help"}, commandline::help, "", 0},
        {{"--bogus", "--help"}, commandline::help, "", 0},            // help wins wherever it stands
        {{"--version", "--help"}, commandline::help, "", 0},
        {{"--version"}, commandline::version, "", 0},
        {{"-V", "x", "y", "z"}, commandline::version, "", 0},
        {{"--", "--help"}, commandline::run, "--help", 115200},
        {{"--bogus"}, commandline::bad, "", 0},
        {{"-x", "/dev/ttyS0"}, commandline::bad, "", 0},
        {{"/dev/ttyS0", "fast"}, commandline::bad, "", 0},
        {{"/dev/ttyS0", "9600x"}, commandline::bad, "", 0},
        {{"/dev/ttyS0", "0"}, commandline::bad, "", 0},
        {{"/dev/ttyS0", "-9600"}, commandline::bad, "", 0},           // an unknown option, too
        {{"/dev/ttyS0", "2147483648"}, commandline::bad, "", 0},
        {{"/dev/ttyS0", ""}, commandline::bad, "", 0},
        {{"a", "1", "b"}, commandline::bad, "", 0},
        {{""}, commandline::bad, "", 0},
    };
    // Rows with a port alone expect 115200. The largest rate taken is 2147483647, the top of
    // int32_t, and one more is refused.
    for (const linecase& c : cases) {
        std::string shown;
        // Brackets keep an empty argument visible in a failure message: a port followed by an
        // empty rate shows as [/dev/ttyS0][].
        for (const char* a : c.args) shown += std::string("[") + a + "]";
        // The count leaves out the program's name, so no arguments at all means a count of 0.
        commandline got = parsecommandline(int(c.args.size()), c.args.data());
        EXPECT_EQ(int(got.what), int(c.what)) << shown;
        if (c.what == commandline::run) {
            EXPECT_EQ(got.port, c.port) << shown;
            EXPECT_EQ(got.baud, c.baud) << shown;
        }
        // A refusal must come with some explanation; its wording is left open here.
        if (c.what == commandline::bad) {
            EXPECT_FALSE(got.problem.empty()) << shown;
        }
    }
}

TEST(CommandLine, UsageNamesBothForms) {
    std::string u = usagetext();
    // The nested brackets state that a rate can only follow a port, as the table's rows have it.
    EXPECT_NE(u.find("lumi [串口 [波特率]]"), std::string::npos);
    EXPECT_NE(u.find("--version"), std::string::npos);
    EXPECT_EQ(u.back(), '\n');
}

} // namespace
