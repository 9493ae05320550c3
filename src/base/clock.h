// The local clock: the time of day for the message log, a file time as
// the transfer identity covers it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t clocktextsize = 13;   // "HH:MM:SS.mmm" and its NUL

// Writes the local wall-clock time of day as "HH:MM:SS.mmm" into out
// (clocktextsize bytes). Any thread.
void clocktext(char* out);

// "%Y-%m-%d %H:%M:%S" of t (seconds since 1970 UTC) in local time; "" when
// the time cannot be shown. Any thread.
std::string localdatetime(int64_t t);

// A steady clock in milliseconds (not the time of day: it never steps back).
int64_t steadyms();
