// The port list from sysfs: made-up device trees in a scratch folder, laid
// out as the kernel and udev lay them out (USB adapters through usb-serial
// and cdc_acm, on-board UARTs with and without the serial-base layer of
// Linux 6.5, the 8250 driver's empty slots, udev's by-id links), a tree with
// no port at all, and this machine's own.
#include "base/portlist.h"
#include "scratchdir.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>   // Linux only: the trees are sysfs and /dev

namespace {

namespace fs = std::filesystem;

// A folder of made-up sysfs and /dev under root.
struct faketree {
    std::string root;

    void file(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(root + path).parent_path());
        std::ofstream(root + path) << text << "\n";
    }
    void link(const std::string& path, const std::string& target) {
        fs::create_directories(fs::path(root + path).parent_path());
        fs::create_symlink(target, root + path);
    }
    // A tty's own folder at devdir/tty/<name>, its class link, its number.
    void tty(const std::string& devdir, const std::string& name, const std::string& number) {
        std::string own = devdir + "/tty/" + name;
        file(own + "/dev", number);
        // class/tty/<name> -> ../../devices/...; device -> the device folder.
        link("/sys/class/tty/" + name, "../.." + own.substr(4));
        link(own + "/device", "../../../" + devdir.substr(devdir.rfind('/') + 1));
    }
    void driver(const std::string& devdir, const std::string& bus, const std::string& name) {
        fs::create_directories(root + "/sys/bus/" + bus + "/drivers/" + name);
        link(devdir + "/driver", fs::relative(root + "/sys/bus/" + bus + "/drivers/" + name, root + devdir).string());
    }
    void subsystem(const std::string& devdir, const std::string& bus) {
        fs::create_directories(root + "/sys/bus/" + bus);
        link(devdir + "/subsystem", fs::relative(root + "/sys/bus/" + bus, root + devdir).string());
    }
    void usbdevice(const std::string& dir, const char* vendor, const char* product, const char* maker,
                   const char* name, const char* serial) {
        file(dir + "/idVendor", vendor);
        file(dir + "/idProduct", product);
        if (maker) file(dir + "/manufacturer", maker);
        if (name) file(dir + "/product", name);
        if (serial) file(dir + "/serial", serial);
    }
    void devnode(const std::string& name) { file("/dev/" + name, ""); }
};

const std::string usbbus = "/sys/devices/pci0000:00/0000:00:14.0/usb1";

// The tree of a desk with a few adapters and a PC's own ports.
void buildmachine(faketree& t) {
    // An FT232R on usb-serial: tty -> usb-serial port -> interface -> device.
    std::string ftdi = usbbus + "/1-1";
    t.usbdevice(ftdi, "0403", "6001", "FTDI", "FT232R USB UART", "A50285BI");
    t.file(ftdi + "/1-1:1.0/bInterfaceNumber", "00");
    t.file(ftdi + "/1-1:1.0/ttyUSB0/port_number", "0");
    t.driver(ftdi + "/1-1:1.0/ttyUSB0", "usb-serial", "ftdi_sio");
    t.tty(ftdi + "/1-1:1.0/ttyUSB0", "ttyUSB0", "188:0");
    t.devnode("ttyUSB0");
    t.link("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "../../ttyUSB0");
    // A Pico on cdc_acm, behind a hub, without a serial number: the tty
    // hangs on the interface itself.
    std::string pico = usbbus + "/1-2/1-2.3";
    t.usbdevice(pico, "2e8a", "000a", "Raspberry Pi", "Pico", nullptr);
    t.file(pico + "/1-2.3:1.0/bInterfaceNumber", "00");
    t.driver(pico + "/1-2.3:1.0", "usb", "cdc_acm");
    t.tty(pico + "/1-2.3:1.0", "ttyACM0", "166:0");
    t.devnode("ttyACM0");
    // A link someone made by hand, pointing the absolute way.
    t.link("/dev/serial/by-id/usb-Raspberry_Pi_Pico-if00", "/dev/ttyACM0");
    // An FT2232: two ttys, one serial number, two interfaces.
    std::string dual = usbbus + "/1-4";
    t.usbdevice(dual, "0403", "6010", "FTDI", "Dual RS232", "FT2XYZ");
    for (int i = 0; i < 2; i++) {
        std::string iface = dual + "/1-4:1." + std::to_string(i);
        std::string name = "ttyUSB" + std::to_string(i + 1);
        t.file(iface + "/bInterfaceNumber", "0" + std::to_string(i));
        t.driver(iface + "/" + name, "usb-serial", "ftdi_sio");
        t.tty(iface + "/" + name, name, "188:" + std::to_string(i + 1));
    }
    // The PC's COM1 as Linux 6.5 and later show it: the tty's device is a
    // serial-base port below a serial-base controller below the PNP device.
    std::string com1 = "/sys/devices/pnp0/00:05";
    t.driver(com1, "pnp", "serial");
    t.subsystem(com1, "pnp");
    t.subsystem(com1 + "/00:05:0", "serial-base");
    t.driver(com1 + "/00:05:0", "serial-base", "ctrl");
    t.subsystem(com1 + "/00:05:0/00:05:0.0", "serial-base");
    t.driver(com1 + "/00:05:0/00:05:0.0", "serial-base", "port");
    t.tty(com1 + "/00:05:0/00:05:0.0", "ttyS0", "4:64");
    t.file("/sys/devices/pnp0/00:05/00:05:0/00:05:0.0/tty/ttyS0/type", "4");
    // The 8250 driver's empty slots: type 0. One with a UART behind it.
    std::string legacy = "/sys/devices/platform/serial8250";
    t.driver(legacy, "platform", "serial8250");
    t.subsystem(legacy + "/serial8250:0", "serial-base");
    for (int i = 1; i <= 3; i++) {
        std::string port = legacy + "/serial8250:0/serial8250:0." + std::to_string(i);
        std::string name = "ttyS" + std::to_string(i);
        t.subsystem(port, "serial-base");
        t.tty(port, name, "4:" + std::to_string(64 + i));
        t.file(port + "/tty/" + name + "/type", i == 3 ? "4" : "0");
    }
    // A virtual console: in class/tty, but no device.
    t.file("/sys/devices/virtual/tty/tty0/dev", "4:0");
    t.link("/sys/class/tty/tty0", "../../devices/virtual/tty/tty0");
    // A stale by-id link to an adapter that is gone.
    t.link("/dev/serial/by-id/usb-Prolific_gone-if00-port0", "../../ttyUSB9");
}

class portlist : public ::testing::Test {
protected:
    scratchdir dir;
    faketree tree;
    void SetUp() override {
        ASSERT_TRUE(dir.enter("ports"));
        tree.root = dir.path.string();
    }
    void TearDown() override { EXPECT_TRUE(dir.leave()); }
};

TEST_F(portlist, madeupmachine) {
    buildmachine(tree);
    std::vector<portentry> ports = listports(tree.root.c_str());
    struct want {
        const char* name;
        const char* driver;
        uint16_t vendor, product;
        const char* maker;
        const char* serial;
        const char* stable;
        const char* kind;
        const char* key;
    } wants[] = {
        {"/dev/ttyACM0", "cdc_acm", 0x2e8a, 0x000a, "Raspberry Pi", "",
         "/dev/serial/by-id/usb-Raspberry_Pi_Pico-if00", "usb", "2e8a:000a at 1-2.3 if 00"},
        {"/dev/ttyS0", "serial", 0, 0, "", "", "", "tty", "4:64"},
        {"/dev/ttyS3", "serial8250", 0, 0, "", "", "", "tty", "4:67"},
        {"/dev/ttyUSB0", "ftdi_sio", 0x0403, 0x6001, "FTDI", "A50285BI",
         "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "usb", "0403:6001 serial A50285BI if 00"},
        {"/dev/ttyUSB1", "ftdi_sio", 0x0403, 0x6010, "FTDI", "FT2XYZ", "", "usb", "0403:6010 serial FT2XYZ if 00"},
        {"/dev/ttyUSB2", "ftdi_sio", 0x0403, 0x6010, "FTDI", "FT2XYZ", "", "usb", "0403:6010 serial FT2XYZ if 01"},
    };
    ASSERT_EQ(ports.size(), sizeof wants / sizeof wants[0]);
    for (size_t i = 0; i < ports.size(); i++) {
        const portentry& p = ports[i];
        const want& w = wants[i];
        EXPECT_EQ(p.name, w.name);
        EXPECT_EQ(p.driver, w.driver) << w.name;
        EXPECT_EQ(p.vendorid, w.vendor) << w.name;
        EXPECT_EQ(p.productid, w.product) << w.name;
        EXPECT_EQ(p.manufacturer, w.maker) << w.name;
        EXPECT_EQ(p.serial, w.serial) << w.name;
        EXPECT_EQ(p.stable, w.stable) << w.name;
        EXPECT_EQ(p.identity.kind, w.kind) << w.name;
        EXPECT_EQ(p.identity.key, w.key) << w.name;
    }
    EXPECT_EQ(ports[3].product, "FT232R USB UART");
    std::string text;
    EXPECT_EQ(portlisttext(ports, &text), 0);
    EXPECT_NE(text.find("/dev/ttyUSB0  FTDI FT232R USB UART  0403:6001"), std::string::npos) << text;
}

// Nothing under class/tty, or no sysfs at all: no port, and --list says so.
TEST_F(portlist, noports) {
    std::string text;
    EXPECT_TRUE(listports(tree.root.c_str()).empty());
    EXPECT_EQ(portlisttext(listports(tree.root.c_str()), &text), 1);
    tree.file("/sys/devices/virtual/tty/tty0/dev", "4:0");
    tree.link("/sys/class/tty/tty0", "../../devices/virtual/tty/tty0");
    tree.link("/dev/serial/by-id/usb-gone", "../../ttyUSB0");
    EXPECT_TRUE(listports(tree.root.c_str()).empty());
}

// This machine: whatever it has, each port is a /dev name, and the text
// and the status agree with the list.
TEST(portlisthere, thismachine) {
    std::vector<portentry> ports = listports();
    std::string text;
    int status = portlisttext(ports, &text);
    EXPECT_EQ(status, ports.empty() ? 1 : 0);
    for (const portentry& p : ports) {
        EXPECT_EQ(p.name.compare(0, 5, "/dev/"), 0) << p.name;
        EXPECT_FALSE(p.identity.kind.empty()) << p.name;
    }
    std::printf("%s", text.c_str());   // GBK; for the log
}

} // namespace
