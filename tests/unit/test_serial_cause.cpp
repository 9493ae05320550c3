// Why a port did not open: the failure kinds of the open's error codes, the
// texts shown for them, and the port listing read from a sysfs-like tree.
#include "base/portcause.h"
#include "serial/opencause.h"
#include <gtest/gtest.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(SerialCause, ErrorCodesToKinds) {
    const std::pair<int, portfault> cases[] = {
        {ENOENT, portfault::missing},   // never there, or the node went with the device
        {ENXIO, portfault::missing},    // node without a driver behind it
        {ENODEV, portfault::missing},
        {EIO, portfault::missing},      // 8250 slot without a UART, pty without master
        {EACCES, portfault::denied},
        {EPERM, portfault::denied},
        {EROFS, portfault::denied},
        {EBUSY, portfault::busy},        // exclusive claim or another program's lock
        {EWOULDBLOCK, portfault::busy},
        {ENOTTY, portfault::notserial},
        {EINVAL, portfault::badrate},
        {ENOMEM, portfault::other},
        {EMFILE, portfault::other},
        {0, portfault::other},
    };
    for (const auto& [err, kind] : cases) EXPECT_EQ(int(serialfault(err)), int(kind)) << err;
}

TEST(SerialCause, Texts) {
    const std::vector<std::string> two = {"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"};
    struct textcase {
        portfault fault;
        int baud;
        std::vector<std::string> ports;
        std::string want;
    };
    const textcase cases[] = {
        {portfault::missing, 0, two,
         "（设备不存在）可用串口：/dev/ttyUSB0 /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"},
        {portfault::missing, 0, {}, "（设备不存在，没有找到串口设备）"},
        {portfault::denied, 0, two, "（没有权限：把用户加入 dialout 组后重新登录）"},
        {portfault::busy, 0, {}, "（串口被其他程序占用）"},
        {portfault::notserial, 0, {}, "（不是串口设备）"},
        {portfault::badrate, 12345, {}, "（不支持波特率12345）"},
        {portfault::badrate, -5, {}, "（不支持波特率-5）"},
        {portfault::other, 9600, two, ""},
    };
    for (const textcase& c : cases) EXPECT_EQ(opencause(c.fault, c.baud, c.ports), c.want) << int(c.fault);
    // The texts are GBK bytes: "设备" is C9 E8 B1 B8.
    EXPECT_EQ(opencause(portfault::missing, 0, {}).substr(2, 4), "\xC9\xE8\xB1\xB8");
    // A file-system name is UTF-8 and is shown as GBK.
    EXPECT_EQ(opencause(portfault::missing, 0, {"/dev/\xE4\xB8\xB2"}), "（设备不存在）可用串口：/dev/\xB4\xAE");
}

struct faketree {
    std::string root;
    faketree() {
        char t[] = "/tmp/lumi-sys-XXXXXX";
        root = mkdtemp(t) ? t : "";
    }
    ~faketree() { std::system(("rm -rf '" + root + "'").c_str()); }
    void dir(const std::string& p) const { std::system(("mkdir -p '" + root + "/" + p + "'").c_str()); }
    void file(const std::string& p, const std::string& content) const {
        std::ofstream(root + "/" + p) << content;
    }
    void link(const std::string& p, const std::string& to) const {
        ASSERT_EQ(symlink(to.c_str(), (root + "/" + p).c_str()), 0) << p;
    }
    // A class/tty entry: with a device behind it or not, with a type or not.
    void tty(const std::string& name, bool device, const char* type = nullptr) const {
        dir("devices/" + name);
        link("sys/class/tty/" + name, "../../../devices/" + name);
        if (device) {
            dir("devices/hw-" + name);
            link("devices/" + name + "/device", "../hw-" + name);
        }
        if (type) file("devices/" + name + "/type", type);
    }
};

TEST(SerialCause, ListsPortsWithADeviceBehindThemAndTheStableNames) {
    faketree t;
    ASSERT_FALSE(t.root.empty());
    t.dir("sys/class/tty");
    t.dir("dev/serial/by-id");
    t.tty("tty0", false);
    t.tty("ptmx", false);
    t.tty("console", false);
    t.tty("ttyS0", true, "4\n");     // a 16550A
    t.tty("ttyS1", true, "0\n");     // an empty 8250 slot
    t.tty("ttyUSB10", true);
    t.tty("ttyUSB2", true);
    t.tty("ttyACM0", true);
    t.link("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "../../ttyUSB2");
    t.link("dev/serial/by-id/usb-Arduino_Uno_7563331-if00", "../../ttyACM0");
    const std::string sys = t.root + "/sys", dev = "/dev";
    const std::vector<std::string> want = {
        "/dev/ttyACM0",
        "/dev/ttyS0",
        "/dev/ttyUSB2",
        "/dev/ttyUSB10",
    };
    std::vector<std::string> got = listserialports(sys.c_str(), dev.c_str());
    EXPECT_EQ(got, want);
    // The stable names come after the devices, as links under devroot.
    const std::string devroot = t.root + "/dev";
    got = listserialports(sys.c_str(), devroot.c_str());
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0], devroot + "/ttyACM0");
    EXPECT_EQ(got[4], devroot + "/serial/by-id/usb-Arduino_Uno_7563331-if00");
    EXPECT_EQ(got[5], devroot + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
}

TEST(SerialCause, NoTreeNoPorts) {
    faketree t;
    const std::string sys = t.root + "/sys", dev = t.root + "/dev";
    EXPECT_TRUE(listserialports(sys.c_str(), dev.c_str()).empty());
    t.dir("sys/class/tty");
    t.tty("tty1", false);
    t.tty("ttyS3", true, "0");
    EXPECT_TRUE(listserialports(sys.c_str(), dev.c_str()).empty());
}

} // namespace
