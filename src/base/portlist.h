// The serial ports of the machine, each with what it is, for `lumi --list`;
// and a device's identity, so that a reconnect can tell the adapter that came
// back from another one that took its name.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What tells one device apart from another of its kind. Two identities of
// the same kind with different keys are two devices.
//   kind "usb":  key "VVVV:PPPP serial S if I" (vendor, product, the
//                adapter's serial number, the interface: a dual-port chip's
//                two halves share one serial number), or "VVVV:PPPP at B if I"
//                (B the USB port path, "1-1.2", when it has no serial number)
//   kind "pty":  key "136:N since T": the pseudo-terminal's device number
//                and the time its node was made, so that a new pair that
//                reuses /dev/pts/N is not taken for the old one
//   kind "tty":  key "MAJOR:MINOR", any other character device (on-board
//                UARTs: the same number is the same port)
//   kind "win":  key the device's instance ID ("USB\VID_1A86&PID_7523\5&2E3A...")
//   kind "com":  key the COM name, when Windows tells nothing more
//   kind "":     nothing known
struct deviceidentity {
    std::string kind;
    std::string key;
};

// Whether b can be the device a was. Unknown on either side: true (nothing
// to refuse on). Different kinds: false. Same kind: the keys decide.
bool samedevice(const deviceidentity& a, const deviceidentity& b);

// One port. Text fields are UTF-8 as the system gives them (sysfs strings,
// or converted from UTF-16 on Windows); an empty field is unknown.
struct portentry {
    std::string name;           // what to give lumi: "/dev/ttyUSB0", "COM5"
    std::string description;    // the system's own name for it ("USB-SERIAL CH340 (COM5)")
    std::string manufacturer;   // USB: the adapter's manufacturer string
    std::string product;        // USB: its product string
    std::string serial;         // USB: its serial number
    uint16_t vendorid = 0;      // USB: idVendor (0: not USB or unknown)
    uint16_t productid = 0;     // USB: idProduct
    std::string driver;         // ftdi_sio, cp210x, cdc_acm, serial8250, usbser ...
    std::string stable;         // a name that stays with the adapter: /dev/serial/by-id/...
    deviceidentity identity;
};

// The ports there are, in natural order of their names (ttyS2 before
// ttyUSB0, COM2 before COM10). Implemented by the platform.
// Linux: every tty under <root>/sys/class/tty with a device behind it,
// except those whose type reads 0 (8250-style slots where no UART was
// found: the serial8250 placeholders, which answer an open with EIO); the
// driver of the hardware (past the serial-base layer of Linux 6.5); USB
// descriptors from the USB device above the tty;
// the /dev/serial/by-id link (under <root>/dev) that points at it. root ""
// is the running system; a test passes a folder with a made-up tree. Names
// are given as on the running system ("/dev/ttyUSB0", never under root).
// Windows: root is not used; SetupAPI's serial ports with their friendly
// names, then any COM name of the registry's SERIALCOMM list not found
// that way (with nothing more than its name).
std::vector<portentry> listports(const char* root = "");

// The identity of the device behind an open port (a descriptor from
// serialopen). Implemented by the platform; an empty identity when the
// system tells nothing.
deviceidentity portidentity(int fd);

// The identity of the device a port's path names (what portpath gives),
// told without opening it: opening another program's terminal would already
// change its settings. Implemented by the platform; for a device that is
// there, the same identity portidentity gives once it is open. Linux: an
// empty identity when nothing is there. Windows: a COM name SetupAPI does
// not know is its name alone, there or not (Wine's ports, links to Unix
// devices, are not found by name without opening them).
deviceidentity pathidentity(const char* path);

// Whether a port named as lumi.txt names it (a path, COMn, a name under
// /dev) is there now as a device, whether or not listports finds it (a
// pseudo-terminal, a link lumi-peer made). Implemented by the platform.
bool portpresent(const char* name);

// What is known of a port, as `lumi --list` says it after the name (GBK):
// the description (or the manufacturer and the product), "VVVV:PPPP",
// "序列号 S", "驱动 D" and the stable name, two spaces between the parts.
std::string portdescription(const portentry& p);

// The text of `lumi --list` (GBK, one line per port, each ending in '\n'):
// the name, padded so the descriptions line up, then what is known of it,
// two spaces between the parts: the description (or the manufacturer and
// the product), "VVVV:PPPP", "序列号 S", "驱动 D", and the stable name.
// Answers 0. With no port, the text is "没有找到串口设备\n" and the answer 1,
// the exit status lumi gives.
int portlisttext(const std::vector<portentry>& ports, std::string* text);
