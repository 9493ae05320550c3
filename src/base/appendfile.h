// A file that lumi only ever adds to (the capture log). Opened for appending
// and created when missing; what was there stays. Like every file lumi
// writes for the user it must be a regular file: a pipe or a device standing
// at the path is refused without ever waiting on it.
//
// Writes go through a buffer of appendbuffer bytes; flushappend puts the
// buffer on disk. Errors are errno-style codes for oserrortext.
#pragma once
#include <cstddef>

constexpr size_t appendbuffer = size_t(64) << 10;   // bytes held before they go to the file
constexpr int notregularfile = -1;                  // *err for something that is not a regular file

struct appendfile;

// Opens path for appending; nullptr with *err on failure (notregularfile,
// or ENAMETOOLONG for a path longer than the system takes).
appendfile* openappend(const char* path, int* err);
// Adds n bytes. False with *err when they could not be written.
bool appendbytes(appendfile* f, const void* p, size_t n, int* err);
// Puts what is buffered on disk. False with *err when that failed.
bool flushappend(appendfile* f, int* err);
// Flushes and closes; f is gone either way. False with *err when the last
// bytes could not be written.
bool closeappend(appendfile* f, int* err);
