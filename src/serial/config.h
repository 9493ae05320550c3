// lumi.txt: the port and the rate the connect button opens, followed by the
// option words (options/optionset.h) and anything else, which is passed over.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr const char* configfile = "lumi.txt";
constexpr const char* defaultconfig = "COM3 115200";
constexpr size_t configmax = 4096;   // bytes of lumi.txt looked at

// lumi.txt as "%s %d": the port name (any length; see connection::connect)
// and the rate. Falls back to "COM3 115200" when the file is missing or does
// not yield both. name receives at most namecap - 1 bytes. False, with
// nothing read, when something stands at path that is not a regular file (a
// pipe would hold the caller until a writer came).
bool readconfig(const char* path, char* name, size_t namecap, int32_t* baud);
