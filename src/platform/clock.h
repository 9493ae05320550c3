// The local time of day, for the message log.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t clocktextsize = 13;   // "HH:MM:SS.mmm" and its NUL

// Writes the local wall-clock time of day as "HH:MM:SS.mmm" into out
// (clocktextsize bytes). Any thread.
void clocktext(char* out);

// A steady clock in milliseconds (not the time of day: it never steps back).
int64_t steadyms();
