// The message log: every status-bar message (but the reports that come with
// each read, write or cursor move) as one UTF-8 line "HH:MM:SS.mmm <message>",
// so that a user who started lumi from a terminal has its history. lumi
// writes it to standard error; it is off until a stream is given.
#pragma once
#include <cstdio>

// The stream the log goes to; nullptr turns it off.
void setstatuslog(std::FILE* stream);
// Writes one GBK message as a line. Control characters in it become '?', so
// that one message is always one line. Any thread.
void logstatus(const char* gbk);
