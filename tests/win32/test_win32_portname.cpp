// Port names on Windows: COMn (any n, any case) and full "\\.\" device names
// go to the system as they are, so COM10 and above open and lumi.txt's
// "COM3 115200" means COM3; other names keep lumi's mapping, which finds
// no device on Windows (the failure then lists the ports there are).
#include "base/serialport.h"
#include "serial/rs232.h"
#include <gtest/gtest.h>
#include <string>

TEST(winportname, mapping) {
    struct {
        const char* name;
        const char* device;
    } cases[] = {
        {"COM3", "COM3"},
        {"com12", "com12"},
        {"COM256", "COM256"},
        {"\\\\.\\COM7", "\\\\.\\COM7"},
        {"\\\\.\\CNCA0", "\\\\.\\CNCA0"},
        {"COM", "/dev/COM"},
        {"COM1x", "/dev/COM1x"},
        {"ttyUSB0", "/dev/ttyUSB0"},
    };
    for (const auto& c : cases) {
        char path[300];
        ASSERT_TRUE(portpath(c.name, path, sizeof path)) << c.name;
        EXPECT_EQ(std::string(path), c.device) << c.name;
    }
}
