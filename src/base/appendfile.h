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
constexpr int filegone = -2;                        // *err: the file, or its folder, was removed while open

struct appendfile;

// Opens path for appending; nullptr with *err on failure (notregularfile,
// or ENAMETOOLONG for a path longer than the system takes).
appendfile* openappend(const char* path, int* err);
// Adds n bytes. False with *err when they could not be written.
bool appendbytes(appendfile* f, const void* p, size_t n, int* err);
// Puts what is buffered on disk. False with *err when that failed.
bool flushappend(appendfile* f, int* err);
// Whether the file still has a name in the file system. False once it, or
// the folder it was in, has been removed: the system keeps the open file,
// and what is written to it is gone when it closes. (Windows does not let
// an open file or its folder be removed: always true there.)
bool appendnamed(appendfile* f);
// Flushes and closes; f is gone either way. False with *err when the last
// bytes could not be written.
bool closeappend(appendfile* f, int* err);
