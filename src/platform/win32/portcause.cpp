// The failure kinds of a COM port open and the port listing from the
// registry's SERIALCOMM map, where every serial driver enters its ports.
#include "base/portcause.h"
#include "platform/win32/winerr.h"
#include <algorithm>
#include <cctype>
#include <cerrno>

namespace {

// COM2 before COM10: runs of digits compare by their value.
bool naturalless(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(uint8_t(a[i])) && std::isdigit(uint8_t(b[j]))) {
            size_t ie = i, je = j;
            while (ie < a.size() && std::isdigit(uint8_t(a[ie]))) ie++;
            while (je < b.size() && std::isdigit(uint8_t(b[je]))) je++;
            std::string x = a.substr(i, ie - i), y = b.substr(j, je - j);
            x.erase(0, std::min(x.find_first_not_of('0'), x.size()));
            y.erase(0, std::min(y.find_first_not_of('0'), y.size()));
            if (x.size() != y.size()) return x.size() < y.size();
            if (x != y) return x < y;
            i = ie;
            j = je;
        } else {
            if (a[i] != b[j]) return uint8_t(a[i]) < uint8_t(b[j]);
            i++;
            j++;
        }
    }
    return a.size() - i < b.size() - j;
}

} // namespace

portfault serialfault(int err) {
    switch (err) {
    case ENOENT: case ENXIO: case ENODEV: case EIO: return portfault::missing;
    case EACCES: case EPERM: case EROFS: return portfault::denied;
    // Windows answers an open of a port another program holds with "access
    // denied"; serialopen reports that as EBUSY.
    case EBUSY: return portfault::busy;
    case ENOTTY: return portfault::notserial;
    case EINVAL: return portfault::badrate;
    default: return portfault::other;
    }
}

// The folders of the Linux form mean nothing here: the registry is the list.
std::vector<std::string> listserialports(const char*, const char*) {
    std::vector<std::string> ports;
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return ports;
    for (DWORD i = 0;; i++) {
        wchar_t name[256], data[256];
        DWORD namelen = 256, datalen = sizeof data - sizeof(wchar_t), type = 0;
        LONG r = RegEnumValueW(key, i, name, &namelen, nullptr, &type,
                               reinterpret_cast<BYTE*>(data), &datalen);
        if (r == ERROR_NO_MORE_ITEMS) break;
        if (r != ERROR_SUCCESS || type != REG_SZ) continue;
        data[datalen / sizeof(wchar_t)] = 0;
        std::string port = narrow(data);
        if (!port.empty()) ports.push_back(port);
    }
    RegCloseKey(key);
    std::sort(ports.begin(), ports.end(), naturalless);
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}
