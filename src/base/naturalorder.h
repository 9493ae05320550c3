// The order people expect of numbered names: ttyUSB2 before ttyUSB10, COM2
// before COM10.
#pragma once
#include <string>

// Runs of digits compare by their value (leading zeros ignored); everything
// else byte by byte.
bool naturalless(const std::string& a, const std::string& b);
