// The start-up both window editions share: what the command line asks for
// before and after the window exists.
#pragma once
#include "app/cmdline.h"
#include "options/optionset.h"
#include <string>

struct context;

// The problem and the usage on stderr; the exit status for a wrong command line.
int usageerror(const std::string& problem);
// Answers --help, --version and --list (they need no window): true then,
// and the process ends with *status: 0, or 1 when --list found no port (its
// "没有找到串口设备" goes to stderr, everything else to stdout).
bool answeredearly(const commandline& line, int* status);

// What the command line asks for once the window is there.
struct startplan {
    optionset options;
    bool connect = false;   // a port was named: connect as "连接" would
};

// Takes a good command line into the context (the message log on standard
// error, the port the window starts with) and answers what is left for
// atstart.
startplan takecommandline(context& ctx, const commandline& line);
// Once the window is there: the command line's options, and with a port on
// it, a connect as "连接" would make.
void atstart(context& ctx, const startplan& plan);
