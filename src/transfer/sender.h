// File transfer: the sending side. The send-file button puts the chosen path
// in the record's sendpath and starts a worker thread on sendfilethread, which sends the
// question-mark lines, the header, the data frames, pauses, and closes with
// question-mark lines unless the stop button was pressed. One send at a time.
#pragma once
#include <atomic>
#include <cstdint>
#include "base/plainfile.h"

constexpr int sendpausems = 10000;      // wait after the last data frame

struct transferrecord;

// The worker's entry: runs sendfile on the record's sendpath with the
// 10-second pause, then clears its sendbusy. Returns 0.
int sendfilethread(transferrecord* s);

// Sends one file through the record's link, reporting through its status.
// pausems is the wait after the last data frame; the program always uses
// sendpausems, tests may shorten it. Returns when the send has ended: true
// when it ran to its closing lines, false when it failed or was stopped.
bool sendfile(transferrecord& s, const char* path, int pausems = sendpausems);

// Whether path names a regular file within the system's path length; when it
// does not, says why through the status hook ("%s不是普通文件" or that the
// path is too long) and answers false.
bool sendable(transferrecord& s, const char* path);
