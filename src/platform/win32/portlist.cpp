// The serial ports of a Windows machine: SetupAPI's devices with their
// friendly names ("USB-SERIAL CH340 (COM5)"), then the registry's SERIALCOMM
// list for ports no device announces (virtual port drivers, Wine).
//
// [X] friendly name, maker, driver (the service), VID:PID
// [X] USB serial number: from the instance ID (USB\VID_x&PID_y\SERIAL, the
//     parent's for a composite device's interface, FTDIBUS\VID_x+PID_y+SERIALA\0000)
// [ ] a stable name: Windows keeps the COM number with the adapter itself
#include "base/naturalorder.h"
#include "base/portcause.h"
#include "platform/win32/comdevices.h"
#include "platform/win32/winerr.h"
#include <algorithm>
#include <cfgmgr32.h>
#include <cstdlib>
#include <cstring>
#include <setupapi.h>

namespace {

// {4D36E978-E325-11CE-BFC1-08002BE10318}: the Ports (COM & LPT) class.
const GUID portsclass = {0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
// {86E0D1E0-8089-11D0-9CE4-08003E301F73}: the COM port interface.
const GUID comportinterface = {0x86e0d1e0, 0x8089, 0x11d0, {0x9c, 0xe4, 0x08, 0x00, 0x3e, 0x30, 0x1f, 0x73}};

constexpr DWORD textcapacity = 512;   // wide characters of one property

// A string property of a device (the first string of a multi-string), UTF-8.
std::string property(HDEVINFO set, SP_DEVINFO_DATA& d, DWORD which) {
    wchar_t text[textcapacity + 2] = {};
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(set, &d, which, &type, reinterpret_cast<BYTE*>(text),
                                           textcapacity * sizeof(wchar_t), nullptr))
        return "";
    if (type != REG_SZ && type != REG_MULTI_SZ) return "";
    return narrow(text);
}

// The COM name the port driver gave the device ("PortName" in its key).
std::string portname(HDEVINFO set, SP_DEVINFO_DATA& d) {
    HKEY key = SetupDiOpenDevRegKey(set, &d, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) return "";
    wchar_t text[64] = {};
    DWORD type = 0, size = sizeof text - sizeof(wchar_t);
    LONG r = RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_SZ) return "";
    return narrow(text);
}

std::string instanceid(DEVINST inst) {
    wchar_t text[MAX_DEVICE_ID_LEN + 1] = {};
    if (CM_Get_Device_IDW(inst, text, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS) return "";
    return narrow(text);
}

bool comname(const std::string& name) {
    return name.size() > 3 && _strnicmp(name.c_str(), "COM", 3) == 0 &&
           name.find_first_not_of("0123456789", 3) == std::string::npos;
}

// "VID_0403" -> 0x0403, looked for anywhere in id.
uint16_t idafter(const std::string& id, const char* tag) {
    size_t at = id.find(tag);
    if (at == std::string::npos) return 0;
    return uint16_t(std::strtoul(id.substr(at + std::strlen(tag), 4).c_str(), nullptr, 16));
}

// The serial number an instance ID carries: USB\VID_x&PID_y\SERIAL (Windows
// makes up an ID with '&' in it when the device has none), or
// FTDIBUS\VID_x+PID_y+SERIALA\0000 (the FTDI driver's own bus; the letter
// after the number is the port of a multi-port chip).
std::string serialfrom(const std::string& id) {
    if (_strnicmp(id.c_str(), "USB\\", 4) == 0) {
        size_t slash = id.rfind('\\');
        std::string last = id.substr(slash + 1);
        return slash > 4 && last.find('&') == std::string::npos ? last : "";
    }
    if (_strnicmp(id.c_str(), "FTDIBUS\\", 8) == 0) {
        size_t plus = id.find('+', id.find('+') + 1);
        size_t slash = id.find('\\', 8);
        if (plus == std::string::npos || slash == std::string::npos || slash <= plus + 2) return "";
        return id.substr(plus + 1, slash - plus - 2);
    }
    return "";
}

void addfrom(HDEVINFO set, std::vector<portentry>& out) {
    SP_DEVINFO_DATA d;
    d.cbSize = sizeof d;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &d); i++) {
        std::string name = portname(set, d);
        if (!comname(name)) continue;   // LPT1 and the like share the class
        bool known = false;
        for (const portentry& p : out) known = known || _stricmp(p.name.c_str(), name.c_str()) == 0;
        if (known) continue;
        portentry p;
        p.name = name;
        p.description = property(set, d, SPDRP_FRIENDLYNAME);
        p.manufacturer = property(set, d, SPDRP_MFG);
        p.driver = property(set, d, SPDRP_SERVICE);
        std::string hardware = property(set, d, SPDRP_HARDWAREID);
        p.vendorid = idafter(hardware, "VID_");
        p.productid = idafter(hardware, "PID_");
        std::string id = instanceid(d.DevInst);
        // A composite device's interface (&MI_nn): the number is the parent's.
        std::string numbered = id;
        DEVINST parent;
        if (id.find("&MI_") != std::string::npos && CM_Get_Parent(&parent, d.DevInst, 0) == CR_SUCCESS)
            numbered = instanceid(parent);
        p.serial = serialfrom(numbered);
        if (!id.empty()) p.identity = {"win", id};
        out.push_back(p);
    }
}

} // namespace

std::vector<portentry> setupapiports() {
    std::vector<portentry> out;
    HDEVINFO set = SetupDiGetClassDevsW(&portsclass, nullptr, nullptr, DIGCF_PRESENT);
    if (set != INVALID_HANDLE_VALUE) {
        addfrom(set, out);
        SetupDiDestroyDeviceInfoList(set);
    }
    set = SetupDiGetClassDevsW(&comportinterface, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set != INVALID_HANDLE_VALUE) {
        addfrom(set, out);
        SetupDiDestroyDeviceInfoList(set);
    }
    return out;
}

std::vector<portentry> listports(const char*) {
    std::vector<portentry> ports = setupapiports();
    for (const std::string& name : listserialports()) {
        bool known = false;
        for (const portentry& p : ports) known = known || _stricmp(p.name.c_str(), name.c_str()) == 0;
        if (known) continue;
        portentry p;
        p.name = name;
        p.identity = {"com", name};
        ports.push_back(p);
    }
    std::sort(ports.begin(), ports.end(),
              [](const portentry& a, const portentry& b) { return naturalless(a.name, b.name); });
    return ports;
}

bool portpresent(const char* name) {
    std::string dos = name;
    if (dos.compare(0, 4, "\\\\.\\") == 0) dos.erase(0, 4);
    for (const std::string& listed : listserialports())
        if (_stricmp(listed.c_str(), dos.c_str()) == 0) return true;
    // A port no driver entered in SERIALCOMM may still be a DOS device.
    std::wstring w = widen(dos.c_str());
    wchar_t target[1024];
    return !w.empty() && QueryDosDeviceW(w.c_str(), target, 1024) != 0;
}
