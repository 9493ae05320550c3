// The failure kinds of a COM port open and the port listing from the
// registry's SERIALCOMM map, where every serial driver enters its ports.
#include "base/portcause.h"
#include "base/naturalorder.h"
#include "platform/win32/winerr.h"
#include <algorithm>
#include <cerrno>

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
