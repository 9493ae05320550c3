// lumi's command line: `lumi [OPTIONS] [PORT [BAUD]]`, --help, --version
// and --list.
#pragma once
#include "base/linesettings.h"
#include "options/optionset.h"
#include <cstdint>
#include <string>

struct commandline {
    enum action { run, help, version, list, bad };
    action what = run;
    std::string port;       // empty: lumi.txt at each connect
    int32_t baud = 0;       // with a port: its rate, 115200 when none was given
    std::string problem;    // for bad: what was wrong (GBK)
    optionset options;      // --log PATH (or --log=PATH), --timestamps, --hex, --hex-send
    lineoptions line;       // --databits, --parity, --stopbits, --flow, --dtr, --rts, --eol,
                            // --reset (each also as --flag=VALUE; base/linesettings.h)
};

// Reads the arguments after the program's name. --help (or -h), then
// --version (or -V), then --list anywhere before "--" win over everything
// else, so that they can be looked for before the toolkit has taken its own
// options out. Otherwise: any other argument that begins with '-' (but "-"
// alone, and anything after "--") is an unknown option; a third argument is
// one too many; BAUD must be a decimal number from 1 to 2147483647. --log
// needs a path that is not empty. A line flag needs one of its values; --rts,
// or a --reset that uses RTS, together with --flow rtscts is refused.
commandline parsecommandline(int argc, const char* const* argv);

// The usage text (GBK, ending in a newline).
std::string usagetext();
