// lumi.txt and the port names: how the configuration is read and which device
// a name stands for.
#include "base/serialport.h"
#include "serial/connection.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// One table row: what the file holds and the pair readconfig must leave behind. A null content
// differs from "", which still creates an empty file.
struct configcase {
    const char* what;
    const char* content;   // nullptr: no file at all
    const char* name;
    int32_t baud;
};

TEST(SerialConfig, ReadsNameAndRateOrFallsBack) {
    // A writable array, because mkdtemp replaces the six X's in place.
    char dir[] = "/tmp/lumi-config-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/lumi.txt";
    const configcase cases[] = {
        {"missing file", nullptr, "COM3", 115200},
        {"plain", "ttyUSB0 9600\n", "ttyUSB0", 9600},
        {"a path and more after the rate", "/dev/pts/7 256000 extra words\n", "/dev/pts/7", 256000},
        {"spread over lines", "\n  COM12\n\n 9600", "COM12", 9600},
        {"only a name: both values from the default", "ttyACM0\n", "COM3", 115200},
        {"rate not a number", "ttyACM0 fast\n", "COM3", 115200},
        {"empty file", "", "COM3", 115200},
        {"negative rate is still a rate", "ttyS1 -5", "ttyS1", -5},
        {"a long name is read whole", "abcdefghijklmnopqrstuvwxyz0123456789 1200",
         "abcdefghijklmnopqrstuvwxyz0123456789", 1200},
    };
    for (const auto& c : cases) {
        // Without this, a row with null content would read the file the row before it left.
        std::remove(path.c_str());
        if (c.content) {
            FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fputs(c.content, f);
            std::fclose(f);
        }
        char name[256];
        // Cleared for each row, so a rate left over from the row before cannot pass for a default.
        int32_t baud = 0;
        readconfig(path.c_str(), name, sizeof name, &baud);
        EXPECT_STREQ(name, c.name) << c.what;
        EXPECT_EQ(baud, c.baud) << c.what;
    }
    std::remove(path.c_str());
    // rmdir takes only an empty directory, so the file has to go first.
    rmdir(dir);
}

TEST(SerialConfig, PortNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"COM1", "/dev/ttyS0"},
        {"COM3", "/dev/ttyS2"},
        {"COM12", "/dev/ttyS11"},
        {"com2", "/dev/ttyS1"},
        {"COM0", "/dev/COM0"},
        {"COM", "/dev/COM"},
        {"COM1x", "/dev/COM1x"},
        {"ttyUSB0", "/dev/ttyUSB0"},
        {"serial/by-id/usb-x", "/dev/serial/by-id/usb-x"},
        {"/dev/pts/3", "/dev/pts/3"},
        {"/tmp/link", "/tmp/link"},
    };
    // COMn stands for ttyS(n-1), in either letter case: COM12 gives /dev/ttyS11. COM0, COM and
    // COM1x do not fit that form and just get /dev/ in front, while a name that starts with a
    // slash stays as it is.
    for (const auto& [name, want] : cases) {
        char path[64];
        ASSERT_TRUE(portpath(name, path, sizeof path)) << name;
        EXPECT_STREQ(path, want) << name;
    }
    // "/dev/ttyUSB0" takes 12 characters and a terminator, so 8 bytes cannot hold it; portpath has
    // to report that by returning false.
    char small[8];
    EXPECT_FALSE(portpath("ttyUSB0", small, sizeof small));
}

} // namespace
