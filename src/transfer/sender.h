// File transfer: the sending side. The send-file button puts the chosen path
// in sendpath and starts a worker thread on sendfilethread, which sends the
// question-mark lines, the header, the data frames, pauses, and closes with
// question-mark lines unless the stop button was pressed. One send at a time.
#pragma once
#include <atomic>
#include <cstdint>
#include "base/plainfile.h"

constexpr int sendpathcapacity = int(pathcapacity);   // bytes, NUL included: the longest path the system takes
constexpr int sendpausems = 10000;      // wait after the last data frame

extern char sendpath[sendpathcapacity];
// A send is running (set by the button before the worker starts, cleared by
// the worker when it ends).
extern std::atomic<bool> sendbusy;

// The worker's entry: runs sendfile on path with the 10-second pause, then
// clears sendbusy. Returns 0.
int sendfilethread(const char* path);

// Sends one file through transferio, reporting through its status hook.
// pausems is the wait after the last data frame; the program always uses
// sendpausems, tests may shorten it. Returns when the send has ended: true
// when it ran to its closing lines, false when it failed or was stopped.
bool sendfile(const char* path, int pausems = sendpausems);

// Whether path names a regular file within the system's path length; when it
// does not, says why through the status hook ("%s不是普通文件" or that the
// path is too long) and answers false.
bool sendable(const char* path);
