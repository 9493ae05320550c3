// lumi.txt: the port and the rate the connect button opens, followed by the
// option words (options/optionset.h), the line words (base/linesettings.h)
// and anything else, which is passed over.
#pragma once
#include "base/linesettings.h"
#include <cstddef>
#include <cstdint>
#include <string>

constexpr const char* configfile = "lumi.txt";
constexpr const char* defaultconfig = "COM3 115200";
constexpr size_t configmax = 4096;   // bytes of lumi.txt looked at

// lumi.txt as "%s %d": the port name (any length; see connection::connect)
// and the rate. Falls back to "COM3 115200" when the file is missing or does
// not yield both. name receives at most namecap - 1 bytes. False, with
// nothing read, when something stands at path that is not a regular file (a
// pipe would hold the caller until a writer came).
bool readconfig(const char* path, char* name, size_t namecap, int32_t* baud);

// The line words of lumi.txt at path (its first configmax bytes) into *o,
// as readlinewords reads them, *problem the first wrong one ("" when none).
// A missing file sets nothing. False, with nothing read, when something
// stands at path that is not a regular file.
bool readlineconfig(const char* path, lineoptions* o, std::string* problem);

// lumi.txt as the port chooser writes it, from the file's text (NUL-
// terminated; "" when there was none): the port and the rate, then the
// chosen frame word, the flow word (none for no flow control) and dtr= /
// rts= (none for a level left as the driver has it), then every word of
// text after its first two that the chooser does not show, in their order
// (the options, eol=, reset=, words of other versions, even wrong ones).
// One line, ending in CR LF when text had a CR, else in LF.
std::string chosenconfig(const char* text, const std::string& port, int32_t baud, const lineoptions& line);
