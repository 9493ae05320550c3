// The system-free half of an appendfile: once the system has opened the
// file and handed over a stdio stream, writing, flushing and closing are the
// same everywhere.
#pragma once
#include "base/appendfile.h"
#include <cstdio>

// Takes over s (opened for appending), buffered by appendbuffer bytes.
appendfile* appendonstream(std::FILE* s);
// The stream f writes to.
std::FILE* appendstreamof(appendfile* f);
