// Why a serial port did not open, and which serial ports the machine has.
// The core turns both into the text shown after a failed connect.
#pragma once
#include <string>
#include <vector>

// What stood in the way of an open, as far as the user can act on it.
enum class portfault {
    other,      // nothing more specific to say
    missing,    // no such device (never there, unplugged, no hardware behind the node)
    denied,     // no right to open it
    busy,       // another program holds it (exclusive open or lock refused)
    notserial,  // opens, but its line settings cannot be read: no terminal
    badrate,    // the driver refuses the rate
};

// The kind of failure behind an errno-style code left by serialopen or
// serialsetbaud (serialerrno()).
portfault serialfault(int err);

// The serial ports there are, as device paths, found the way udev does it
// rather than by guessing names: every entry of <sysroot>/class/tty that
// has a device behind it (a legacy 8250 slot whose type reads 0 holds no
// UART and is left out), as <devroot>/<name>, in natural order; then the
// stable links in <devroot>/serial/by-id, by name. Empty when there are
// none or the trees cannot be read.
std::vector<std::string> listserialports(const char* sysroot = "/sys", const char* devroot = "/dev");
