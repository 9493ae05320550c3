// What the port chooser (the desktop's dialog behind `platform`) shows and
// answers, and the checks both desktops' dialogs make before their OK
// counts. Pure: texts are GBK.
#pragma once
#include "base/linesettings.h"
#include "base/portlist.h"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The rates the chooser offers to pick; any other number can be typed.
constexpr int32_t commonrates[] = {1200,   2400,   4800,   9600,    19200,   38400,   57600,  115200,
                                   230400, 460800, 921600, 1000000, 1500000, 2000000, 3000000};
constexpr int chooserrelistms = 2000;   // the list is asked for again this often while the chooser is open

// The choice: the port as lumi.txt names it, the rate, and the line
// options. The chooser shows and changes the frame, the flow and the
// levels of DTR and RTS at connect; the other fields (eol, reset) come back
// as they went in.
struct portchoice {
    std::string port;
    int32_t baud = 115200;
    lineoptions line;
};

// One row of the chooser's list.
struct portrow {
    std::string name;          // what the choice takes: "/dev/ttyUSB0", "COM5"
    std::string description;   // what the port is (GBK), as `lumi --list` says it
    bool present = true;       // false: the current port, which is not there now
};
bool operator==(const portrow& a, const portrow& b);

// The rows for the ports there are, in their order; current (the port of the
// choice the chooser opens with, "" for none) selects a row by its name or
// by its stable name (the row then carries current as its name, so that a
// choice made on /dev/serial/by-id/... keeps it). A current port that
// matches no port comes first: when currentthere (portpresent) it is a
// device the list does not know (a pseudo-terminal), described as such;
// otherwise it is marked absent ("（设备不存在）").
std::vector<portrow> portrows(const std::vector<portentry>& ports, const std::string& current, bool currentthere);

// The rows, asked for again while the chooser is open.
using portlister = std::function<std::vector<portrow>()>;

// What stands in the way of an OK with this port (the selected row's name,
// "" for none), the typed rate and these line options: "" when nothing,
// with *baud the rate read; else the reason to show in the dialog.
std::string chooserproblem(const std::string& port, const char* rate, const lineoptions& line, int32_t* baud);
