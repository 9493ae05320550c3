// lumi's command line: `lumi [OPTIONS] [PORT [BAUD]]`, --help and --version.
#pragma once
#include "options/optionset.h"
#include <cstdint>
#include <string>

struct commandline {
    enum action { run, help, version, bad };
    action what = run;
    std::string port;       // empty: lumi.txt at each connect
    int32_t baud = 0;       // with a port: its rate, 115200 when none was given
    std::string problem;    // for bad: what was wrong (GBK)
    optionset options;      // --log PATH (or --log=PATH), --timestamps, --timestamp-format FORM, --hex, --hex-send, --raw
};

// Reads the arguments after the program's name. --help (or -h) and
// --version (or -V) anywhere before "--" win over everything else, so that
// they can be looked for before the toolkit has taken its own options out.
// Otherwise: any other argument that begins with '-' (but "-" alone, and
// anything after "--") is an unknown option; a third argument is one too
// many; BAUD must be a decimal number from 1 to 2147483647. --log needs a
// path that is not empty; --timestamp-format (or --timestamp-format=FORM)
// one of time, delta, elapsed, and turns the stamps on.
commandline parsecommandline(int argc, const char* const* argv);

// The usage text (GBK, ending in a newline).
std::string usagetext();
