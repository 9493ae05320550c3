// The start-up both window editions share: what the command line asks for
// before and after the window exists.
#pragma once
#include "app/cmdline.h"
#include <string>

// The problem and the usage on stderr; the exit status for a wrong command line.
int usageerror(const std::string& problem);
// Answers --help and --version on stdout (they need no window): true then,
// and the process ends with status 0.
bool answeredearly(const commandline& line);
// Keeps the port and options of a good command line for atstart, and makes
// the port the one the window starts with.
void takecommandline(const commandline& line);
// Once the window is there: the command line's options, and with a port on
// it, a connect as "连接" would make.
void atstart();
