// The failure kinds of a Linux tty open and the port listing from sysfs.
#include "base/portcause.h"
#include "base/naturalorder.h"
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>

namespace {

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

} // namespace

portfault serialfault(int err) {
    switch (err) {
    // ENXIO/ENODEV: the node is there but no driver or hardware answers
    // (an unplugged adapter whose node lingers); EIO: an 8250 slot without
    // a UART, or a pty whose master has gone.
    case ENOENT: case ENXIO: case ENODEV: case EIO: return portfault::missing;
    case EACCES: case EPERM: case EROFS: return portfault::denied;
    // EBUSY: the kernel's exclusive claim; EWOULDBLOCK: another program's lock.
    case EBUSY: case EWOULDBLOCK: return portfault::busy;
    case ENOTTY: return portfault::notserial;
    // The line settings themselves are never refused; the rate is.
    case EINVAL: return portfault::badrate;
    default: return portfault::other;
    }
}

std::vector<std::string> listserialports(const char* sysroot, const char* devroot) {
    const std::string classdir = std::string(sysroot) + "/class/tty";
    std::vector<std::string> ttys;
    for (const std::string& name : entries(classdir)) {
        const std::string entry = classdir + "/" + name;
        // Virtual consoles, pseudo-terminals and the like have no device.
        if (!exists(entry + "/device")) continue;
        // The 8250 driver registers a fixed number of slots whether a UART
        // is fitted or not; the empty ones report type 0 (unknown).
        std::ifstream type(entry + "/type");
        int t = -1;
        if (type >> t && t == 0) continue;
        ttys.push_back(name);
    }
    std::sort(ttys.begin(), ttys.end(), naturalless);
    std::vector<std::string> ports;
    for (const std::string& name : ttys) ports.push_back(std::string(devroot) + "/" + name);
    const std::string byid = std::string(devroot) + "/serial/by-id";
    std::vector<std::string> links = entries(byid);
    std::sort(links.begin(), links.end());
    for (const std::string& name : links) ports.push_back(byid + "/" + name);
    return ports;
}
