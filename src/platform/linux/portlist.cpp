// The serial ports of a Linux machine from sysfs, the way udev sees them,
// and the identity of the device behind an open port.
//
// sysfs, as far as it matters here:
//   /sys/class/tty/<name>            a link to the tty's own folder
//     dev                            "MAJOR:MINOR"
//     type                           8250-style ports: the UART type, 0 when none was found
//     device                         a link to the device the tty belongs to:
//                                    the usb-serial port (ttyUSB), the USB interface
//                                    (ttyACM), the platform or PNP device (ttyS), or,
//                                    since Linux 6.5, a serial-base port device whose
//                                    parents lead to that hardware
//     device/driver                  a link whose last part is the driver's name
//   the USB device above the interface holds idVendor, idProduct,
//   manufacturer, product and serial; the interface bInterfaceNumber.
//   /dev/serial/by-id/*              udev's links, relative ("../../ttyUSB0")
#include "base/naturalorder.h"
#include "base/portlist.h"
#include "base/serialport.h"
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr size_t pathmax = PATH_MAX;   // a device path, NUL included

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The first line of a sysfs attribute, without its line end; "" when there
// is none. Attributes are short: a USB string is at most 126 characters.
std::string attribute(const std::string& path) {
    std::ifstream f(path);
    std::string line;
    if (!std::getline(f, line)) return "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// The last part of where a link points ("ftdi_sio" for .../drivers/ftdi_sio);
// "" when path is no link.
std::string linkleaf(const std::string& path) {
    char target[PATH_MAX];
    ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) return "";
    target[n] = 0;
    const char* slash = std::strrchr(target, '/');
    return slash ? slash + 1 : target;
}

std::string realpathof(const std::string& path) {
    char* r = realpath(path.c_str(), nullptr);
    if (!r) return "";
    std::string s = r;
    std::free(r);
    return s;
}

std::string parentof(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? "" : path.substr(0, slash);
}

// The device that does the work: since Linux 6.5 a tty's device is a
// serial-base port below a serial-base controller, both with drivers of
// their own ("port", "ctrl"); the hardware and its driver are above them.
std::string hardwareof(std::string dir, const std::string& devices) {
    while (dir.size() > devices.size() && dir.compare(0, devices.size(), devices) == 0 &&
           linkleaf(dir + "/subsystem") == "serial-base")
        dir = parentof(dir);
    return dir;
}

uint16_t hexid(const std::string& s) {
    unsigned long v = std::strtoul(s.c_str(), nullptr, 16);
    return v <= 0xffff ? uint16_t(v) : 0;
}

// What sysfs tells about the tty <name> under sysroot (<root>/sys).
portentry describe(const std::string& sysroot, const std::string& name) {
    portentry p;
    p.name = "/dev/" + name;
    const std::string entry = sysroot + "/class/tty/" + name;
    const std::string devices = realpathof(sysroot + "/devices");
    std::string device = realpathof(entry + "/device");
    if (!device.empty() && !devices.empty()) device = hardwareof(device, devices);
    if (!device.empty()) p.driver = linkleaf(device + "/driver");
    // The USB device is the first folder above with idVendor; the one just
    // below it is the interface the tty hangs on.
    std::string usb, usbinterface;
    auto within = [&devices](const std::string& d) {
        return !devices.empty() && d.size() > devices.size() && d.compare(0, devices.size(), devices) == 0;
    };
    for (std::string d = device, below; within(d); below = d, d = parentof(d)) {
        if (exists(d + "/idVendor")) {
            usb = d;
            usbinterface = below;
            break;
        }
    }
    if (!usb.empty()) {
        p.vendorid = hexid(attribute(usb + "/idVendor"));
        p.productid = hexid(attribute(usb + "/idProduct"));
        p.manufacturer = attribute(usb + "/manufacturer");
        p.product = attribute(usb + "/product");
        p.serial = attribute(usb + "/serial");
        char id[16];
        std::snprintf(id, sizeof id, "%04x:%04x", unsigned(p.vendorid), unsigned(p.productid));
        // A dual-port chip has one serial number for both halves: the
        // interface tells them apart.
        std::string key = id;
        if (!p.serial.empty()) key += " serial " + p.serial;
        else key += " at " + usb.substr(usb.rfind('/') + 1);
        std::string number = usbinterface.empty() ? "" : attribute(usbinterface + "/bInterfaceNumber");
        if (!number.empty()) key += " if " + number;
        p.identity = {"usb", key};
    } else {
        std::string dev = attribute(entry + "/dev");
        if (!dev.empty()) p.identity = {"tty", dev};
    }
    return p;
}

// Whether the by-id link at link (under root) points at the node <root>/dev/<name>.
bool pointsat(const std::string& root, const std::string& link, const std::string& name) {
    char target[PATH_MAX];
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = 0;
    fs::path to = target[0] == '/' ? fs::path(root + target) : fs::path(link).parent_path() / target;
    return to.lexically_normal() == fs::path(root + "/dev/" + name).lexically_normal();
}

} // namespace

std::vector<portentry> listports(const char* rootarg) {
    const std::string root = rootarg ? rootarg : "";
    const std::string sysroot = root + "/sys";
    std::vector<std::string> names;
    for (const std::string& name : entries(sysroot + "/class/tty")) {
        const std::string entry = sysroot + "/class/tty/" + name;
        // Virtual consoles, pseudo-terminals and the like have no device.
        if (!exists(entry + "/device")) continue;
        // The 8250 driver registers a fixed number of slots whether a UART is
        // fitted or not (serial8250 placeholders, ttyS1-ttyS31); the empty
        // ones read type 0 and answer an open with EIO.
        if (attribute(entry + "/type") == "0") continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(), naturalless);
    const std::string byid = root + "/dev/serial/by-id";
    std::vector<std::string> links = entries(byid);
    std::sort(links.begin(), links.end());
    std::vector<portentry> ports;
    for (const std::string& name : names) {
        portentry p = describe(sysroot, name);
        for (const std::string& l : links)
            if (pointsat(root, byid + "/" + l, name)) {
                p.stable = "/dev/serial/by-id/" + l;
                break;
            }
        ports.push_back(p);
    }
    return ports;
}

namespace {

deviceidentity identityof(const struct stat& st) {
    if (!S_ISCHR(st.st_mode)) return {};
    unsigned maj = major(st.st_rdev), min = minor(st.st_rdev);
    // A pseudo-terminal's slave node: the kernel gives a new pair the lowest
    // free number, so /dev/pts/N soon stands for another pair. Its node is
    // made anew for each pair, with the time of making as ctime (inode and
    // device numbers repeat); chmod and chown would move it too, which
    // nothing does to a pair once lumi has it open.
    if (maj >= 136 && maj <= 143) {
        char key[64];
        std::snprintf(key, sizeof key, "%u:%u since %lld.%09ld", maj, min, (long long)st.st_ctim.tv_sec,
                      long(st.st_ctim.tv_nsec));
        return {"pty", key};
    }
    char number[32];
    std::snprintf(number, sizeof number, "%u:%u", maj, min);
    // /sys/dev/char/M:N links to the tty's own folder, whose name is the tty's.
    std::string name = linkleaf(std::string("/sys/dev/char/") + number);
    if (!name.empty()) {
        portentry p = describe("/sys", name);
        if (!p.identity.kind.empty()) return p.identity;
    }
    return {"tty", number};
}

} // namespace

deviceidentity portidentity(int fd) {
    struct stat st;
    if (fstat(fd, &st) < 0) return {};
    return identityof(st);
}

deviceidentity pathidentity(const char* path) {
    struct stat st;
    if (!path || stat(path, &st) < 0) return {};
    return identityof(st);
}

bool portpresent(const char* name) {
    char path[pathmax];
    if (!portpath(name, path, sizeof path)) return false;
    struct stat st;
    return stat(path, &st) == 0 && S_ISCHR(st.st_mode);
}
